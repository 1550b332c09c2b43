/*
 * Converts a notice to and from three 32-bit integers, written and read in the order unit, mode,
 * event, and passes notices to a single replaceable handler, or logs the unit when none is set.
 */
#include "Net/SecuringNotice.h"

#include "qzlib/ByteImage.h"
#include "qzlib/error.h"

namespace {
void (*g_handler)(const SecuringNotice&) = nullptr;
}  // namespace

std::vector<uint8_t> PackSecuringNotice(const SecuringNotice& notice) {
  qz::ByteWriter w;
  w.I32(notice.unit);
  w.I32(notice.mode);
  w.I32(notice.event);
  const std::string& out = w.Out();
  return std::vector<uint8_t>(out.begin(), out.end());
}

std::optional<SecuringNotice> ReadSecuringNotice(const uint8_t* data, size_t size) {
  // The size must match exactly, so truncated and overlong messages are both refused.
  if (size != kSecuringNoticeSize) return std::nullopt;
  qz::ByteReader r(data, size);
  SecuringNotice n;
  n.unit = r.I32();
  n.mode = r.I32();
  n.event = r.I32();
  if (!r.ok()) return std::nullopt;
  return n;
}

void SetSecuringNoticeHandler(void (*handler)(const SecuringNotice& notice)) { g_handler = handler; }

void HandleSecuringNotice(const SecuringNotice& notice) {
  if (g_handler)
    g_handler(notice);
  else
    LogError("Вопрос о закреплении состава %d не показан: нет окна для него", notice.unit);
}
