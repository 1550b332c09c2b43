/*
 * Packs a fault notice into bytes, reads it back and shows it. The message is two 32-bit numbers,
 * two fixed-width text fields and a zero-ended text of free length. Showing goes to the installed
 * viewer, or to a timed message box when there is none.
 */
#include "Net/FaultEventNotice.h"

#include <algorithm>
#include <cstring>

#include "qzlib/ByteImage.h"
#include "wl/timedbox.h"

namespace {

void PutField(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  // One byte of the field is kept for the ending zero, so width must be at least 1: in a field of
  // 8, a text of 10 bytes keeps its first 7.
  const size_t n = std::min(text.size(), width - 1);
  const size_t at = out.size();
  out.resize(at + width, 0);
  if (n != 0) std::memcpy(out.data() + at, text.data(), n);
}

std::string FieldText(const uint8_t* field, size_t width) {
  const auto* begin = reinterpret_cast<const char*>(field);
  // The length is bounded by the field, so a field filled without a zero gives its full width and
  // does not run into the next one.
  return std::string(begin, strnlen(begin, width));
}

}  // namespace

std::vector<uint8_t> PackFaultEventNotice(const FaultEventNotice& notice) {
  std::vector<uint8_t> out(8, 0);
  std::memcpy(out.data(), &notice.fault, 4);
  std::memcpy(out.data() + 4, &notice.kind, 4);
  PutField(out, notice.duty, kFaultNoticeDuty);
  PutField(out, notice.crew, kFaultNoticeCrew);
  out.insert(out.end(), notice.text.begin(), notice.text.end());
  out.push_back(0);
  return out;
}

std::optional<FaultEventNotice> ReadFaultEventNotice(const uint8_t* data, size_t size) {
  if (data == nullptr || size <= kFaultNoticeHead) return std::nullopt;
  qz::ByteReader r(data, size);
  FaultEventNotice n;
  n.fault = r.I32();
  n.kind = r.I32();
  n.duty = FieldText(data + 8, kFaultNoticeDuty);
  n.crew = FieldText(data + 8 + kFaultNoticeDuty, kFaultNoticeCrew);
  const auto* text = reinterpret_cast<const char*>(data + kFaultNoticeHead);
  const size_t room = size - kFaultNoticeHead;
  const size_t length = strnlen(text, room);
  // A length equal to the room means no ending zero was found, and the message is refused as cut
  // short.
  if (!r.ok() || length == room) return std::nullopt;
  n.text.assign(text, length);
  return n;
}

namespace {
// Set once by the start-up, a function of the program rather than a game's.
void (*g_noticeViewer)(const FaultEventNotice&) = nullptr;
}  // namespace

void SetFaultNoticeViewer(void (*viewer)(const FaultEventNotice& notice)) { g_noticeViewer = viewer; }
bool FaultNoticeViewerInstalled() { return g_noticeViewer != nullptr; }

void ShowFaultEventNotice(const FaultEventNotice& notice) {
  if (g_noticeViewer != nullptr) {
    g_noticeViewer(notice);
    return;
  }
  std::string caption = "Сообщение: " + notice.duty;
  if (!notice.crew.empty()) caption += " " + notice.crew;
  TimedMessageBox(wl::kNoHandle, notice.text.c_str(), caption.c_str(), 0x40, -1, 0, 0);
}
