#pragma once
// The station headers of a station composition file ("*.mnc"), read through
// the pack reader and then the bounded reader: the storage needs only each
// station's 94-byte header.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vaultkeep {

inline constexpr size_t kStationHeaderSize = 94;

// Offsets of the header fields the storage reads.
struct StationHeader {
  static constexpr size_t kKind = 0;      // 'c'
  static constexpr size_t kName = 27;     // 16 bytes, zero-terminated (866 in the file, 1251 once read)
  static constexpr size_t kEsr = 43;      // int32
  static constexpr size_t kVersion = 47;  // int16
  static constexpr size_t kRoles = 60;    // int32: 1 ДНЦ, 2 ДСП
  static constexpr size_t kFirstObject = 78, kLastObject = 80, kField82 = 82, kField84 = 84;  // int16
  static constexpr size_t kRows = 90, kColumns = 92;                                          // int16

  std::array<uint8_t, kStationHeaderSize> bytes{};

  template <class T>
  T Get(size_t at) const {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
  }
  template <class T>
  void Set(size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  std::string Name() const;
  // At most 15 bytes and a terminating zero.
  void SetName(const std::string& name);
  int32_t Esr() const { return Get<int32_t>(kEsr); }
  int32_t Roles() const { return Get<int32_t>(kRoles); }
};

// The composition's version for the rebuild message.
inline constexpr const char* kCompositionBuilderVersion = "5.2 build 1214";

// Empties `headers` and reads the headers of the file's stations. False when
// the path is empty or the file is missing or unreadable (logged to the
// storage error log); true otherwise, even when no station could be read.
bool ReadComposition(const std::string& path, std::vector<StationHeader>& headers);
// Reads the headers from the file's bytes as unpacked (what ReadComposition
// does after reading the file). A header or table it cannot read ends the
// list, with a message in the storage error log; the headers before stay.
void ReadCompositionHeaders(std::string_view bytes, std::vector<StationHeader>& headers);
// Position (from 0) of the last header with that code, -1 when none.
int FindCompositionStation(const std::vector<StationHeader>& headers, int32_t esr);

}  // namespace vaultkeep
