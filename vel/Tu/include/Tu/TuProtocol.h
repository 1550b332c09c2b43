#pragma once
// The telecontrol protocol "tu.pro" in the protocols folder: a ring of
// 15-byte records of the commands sent to field equipment behind a 4-byte
// header that holds the offset of the next record (vel/Tu/README.md).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#pragma pack(push, 1)
struct TuProtocolRecord {
  int32_t time;  // game clock, seconds since 1970
  int16_t station;
  uint8_t kind;
  uint8_t code[8];
};
#pragma pack(pop)
static_assert(sizeof(TuProtocolRecord) == 15);

inline constexpr int32_t kTuProtocolFirst = 4;
// A record that ends beyond this offset sends the next one back to the first.
inline constexpr int32_t kTuProtocolLimit = 900000;

// [пути] "Протоколы" (with its trailing '/') and "tu.pro".
std::string TuProtocolPath();

// Whether a header read from disk can be written at: 0 (the first record),
// or 4 to 900000 on a record boundary.
bool TuProtocolHeaderValid(int32_t header);

// Appends a record of the game clock's time at the header's offset (a
// header that is not valid is taken for 4 and logged once per game);
// 1 written, 0 not (station 0, no code, or a file error).
int TuProtocolWrite(int32_t station, int kind, const uint8_t code[8]);
int TuProtocolWrite(const std::string& path, int32_t time, int32_t station, int kind, const uint8_t code[8]);

// The whole records of a protocol file's bytes, newest first: from the
// header's slot backwards, then from the end of the file down to the
// header (the older records behind a wrap). A header that is not valid
// lists the file from its end. Fewer than 15 bytes: no records.
std::vector<TuProtocolRecord> TuProtocolRecords(std::string_view fileBytes);

// One line per record of the station within [from, to], newest first, then
// 0x0A 0x0D; none when the file cannot be read or is shorter than 15 bytes.
std::optional<std::string> LoadTuProtocol(int32_t from, int32_t to, int32_t station);
std::optional<std::string> LoadTuProtocol(const std::string& path, int32_t from, int32_t to, int32_t station);

// The text line of one record, ending "\n".
std::string TuProtocolLine(const TuProtocolRecord& record);

// The trace of an unattended run's end: for each telecontrol station that
// has records in the protocol, "Протокол ТУ: " and each of its lines.
void TraceTuProtocol();
