#pragma once
// The notice of a locomotive depot's change (network sub-kind 'l'): the
// depot's name as its 35-byte field holds it and the ESR code of a station
// of its tracks. The server sends it to every pupil that may view that
// station, and hands it to its own depot dialogs the same way.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kDepotNoticeName = 35;
inline constexpr size_t kDepotNoticeSize = kDepotNoticeName + 4;

struct DepotNotice {
  std::string name;  // up to its first zero byte, at most 35 bytes
  int32_t stationCode = 0;
};

// The notice's bytes; a longer name is cut to the field.
std::vector<uint8_t> DepotNoticeBytes(const DepotNotice& notice);

// The notice of a payload of exactly 39 bytes; none for any other.
std::optional<DepotNotice> ReadDepotNotice(const uint8_t* data, size_t size);
