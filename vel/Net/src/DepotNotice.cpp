/*
 * Turns a depot notice into a fixed-size message, a name field followed by the 32-bit station
 * code, and back. A name longer than its field is cut, and a message of another size is refused.
 */
#include "Net/DepotNotice.h"

#include <algorithm>

#include "qzlib/ByteImage.h"

std::vector<uint8_t> DepotNoticeBytes(const DepotNotice& notice) {
  char name[kDepotNoticeName] = {};
  std::copy_n(notice.name.data(), std::min(notice.name.size(), sizeof name), name);
  qz::ByteWriter out;
  out.Bytes(name, sizeof name);
  out.I32(notice.stationCode);
  return {out.Out().begin(), out.Out().end()};
}

std::optional<DepotNotice> ReadDepotNotice(const uint8_t* data, size_t size) {
  if (data == nullptr || size != kDepotNoticeSize) return std::nullopt;
  qz::ByteReader r(data, size);
  DepotNotice notice;
  notice.name = r.FixedText(kDepotNoticeName);
  notice.stationCode = r.I32();
  if (!r.ok()) return std::nullopt;
  return notice;
}
