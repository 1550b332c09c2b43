#pragma once
// Telecontrol code words and the channel address settings that the
// telecontrol and the channel layer share: the text of a telesignal word,
// the bit image of a telecontrol code word (the "Нева", multi-station "Нева"
// and "ПЧДЦ" tables), the settings that choose among the tables, the
// line-point and controlled-point addresses of the "Тракт" kind, and the
// per-station telecontrol records of the station composition.
//
// Settings are read from the main settings file (qzlib/profile.h); those read
// "once per run" are read again only when another settings file is set.
// GUI thread only, like the settings layer.
#include <cstdint>
#include <string>

#include "qzlib/ByteImage.h"
#include "qzlib/QZ_TrustMem.h"

// ---- telesignal and telecontrol code words ----

// Appends the telesignal text of a code word: "1" for a set bit, the bullet
// (0x95) for a clear one, bits 0-5, blank, 6-8, then bit 17 and blank for a
// 17-bit word ([управление] "18_бит" off) or blank for an 18-bit word, then
// the rest; " Нева/Чдц" follows in debug mode ([настройка] "отладка").
void TsBitsText(std::string& text, uint32_t bits);

// The mode flags of the code-word tables.
inline constexpr uint32_t kTuModeRaw = 1;       // the caller's flag: the raw word, no bit image
inline constexpr uint32_t kTuModePchdc = 2;     // the station uses "ПЧДЦ" commands
inline constexpr uint32_t kTuModeManyNeva = 4;  // several stations share one "Нева" channel

// A telecontrol code word: station number (from 1), group number (from 1,
// 0 none), first pulse and second pulse (bit numbers from 1, 0 none). Its
// length is the count of bytes before the first zero byte.
using TuWord = uint8_t[4];

// The 32-bit bit image of a code word for a command kind. A four-byte word of
// the kinds 20..80 gets its second pulse rewritten for the kind (in the
// caller's word). A length or kind the tables do not know gives 0; numbers
// outside the tables give no bits for their part.
uint32_t TuCodeWordBits(TuWord& word, int kind, uint32_t modeFlags);
// With kTuModeRaw the raw word (station number * 256 + group number), else
// TuCodeWordBits.
uint32_t TuCodeWord(TuWord& word, int kind, uint32_t modeFlags);

// The tables that a code word is built from and decoded by: the
// additional pulse (the second pulse of a cancel), the station masks and
// the group masks; a station or group index is its position + 1.
struct TuCodeLayout {
  uint8_t additionalPulse;
  const uint8_t* stations;
  uint32_t stationCount;
  const uint32_t* groups;
  uint32_t groupCount;
};
// The layout of the mode flags (kTuModePchdc, kTuModeManyNeva).
TuCodeLayout TuCodeWordLayout(uint32_t modeFlags);

// [управление] "КомандыПЧДЦ" on and the station code in "СтанцииПЧДЦ" (an
// empty list holds every station).
bool IsPchdcCommandStation(int stationCode);
// kTuModeRaw when `flag`, kTuModePchdc for a "ПЧДЦ" station, kTuModeManyNeva
// with [управление] "МногоСтанцийНевы".
uint32_t TuCodeModeFlags(bool flag, int stationCode);

// ---- "Тракт" addresses ----

#pragma pack(push, 1)
// A line point of [Тракт] "Адрес_ЛП_<n>" = "address[,second][ Extra+k]".
struct TraktLpRecord {
  int32_t number;
  int16_t address;
  int32_t second;  // the second number; the line point's number when absent
  int32_t extra;   // k * 2; kTraktNotGiven when absent
};
static_assert(sizeof(TraktLpRecord) == 14);
#pragma pack(pop)

// In a search key: a field not given (the 32-bit fields; the address uses -1).
inline constexpr int32_t kTraktNotGiven = 0xFFFF;

// The record of line point `number` from its settings value (a NUL-terminated
// text): qzlib/README.md.
TraktLpRecord ParseTraktLpValue(int32_t number, const char* value);

// The first line point that matches, tested in this order: the numbers, the
// second numbers, the addresses, each when given on both sides. On a match
// every non-null field is filled and the result is true; otherwise nothing is
// written. The table is read from the settings on the first lookup.
bool LookupTraktLp(int32_t* number, int16_t* address, int32_t* second, int32_t* extra);
bool FindTraktLp(const TraktLpRecord& key, TraktLpRecord* found = nullptr);

// The controlled points of [Тракт] "адресКП_<n>" (n > 0), read anew by Load.
void LoadTraktKpTable();
void ClearTraktKpTable();
int32_t TraktKpAddress(int32_t number, int32_t defaultAddress);
int32_t TraktKpNumber(int32_t address, int32_t defaultNumber);

// ---- per-station telecontrol records ----

#pragma pack(push, 1)
// As the station file holds it (texts in the OEM code page 866).
struct TuStationFileRecord {
  char name[20];
  uint8_t kind;
  int16_t number;
  char stateName[6];
  uint8_t unused[2];
  char commandName[6];
};
static_assert(sizeof(TuStationFileRecord) == 37);

// In memory (texts in 1251). The images are sized heap blocks owned by the
// holder of the record block; a pointer is 8 bytes here, so the record is 51
// bytes (43 with the 4-byte pointers of a 32-bit build).
struct TuStationRecord {
  char name[20];
  uint8_t kind;
  int16_t number;
  char stateName[6];    // "%d_s" with the station number
  HeapBlock stateImage;
  char commandName[6];  // "%d_c" with the station number
  HeapBlock commandImage;
};
static_assert(sizeof(TuStationRecord) == 35 + 2 * sizeof(HeapBlock));
#pragma pack(pop)

// One file record from the reader (short input marks the reader bad).
TuStationFileRecord ReadTuStationFileRecord(qz::ByteReader& reader);
// The memory record of a file record: texts converted to 1251, no images.
TuStationRecord TuStationRecordFromOem(const TuStationFileRecord& file);

// The first record of the block (a heap block of TuStationRecord) with that
// station number, copied; all zeros when none or when the block is null.
TuStationRecord FindTuStationRecord(HeapBlock records, int16_t number);
// Copies the text at `offset` of the station's command image into `output`
// (at most size - 1 bytes, never past the image, NUL-terminated). False when
// the records are absent, the station has no command image longer than one
// byte, or the offset lies outside it.
bool TuStationText(HeapBlock records, uint32_t offset, char* output, int size, int16_t number);
// Both images present and each longer than one byte.
bool HasTuStationImages(const TuStationRecord& record);
