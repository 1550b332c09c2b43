// Telecontrol code words and the "Тракт" address settings.
#include "qzlib/TuCodeWords.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "qzlib/GameSlots.h"

namespace {

// ---- settings read once per settings file ----

// A value read once for the settings file in use; a test (or a tool) that
// sets another settings file gets it read again.
template <typename T>
struct OncePerSettings {
  std::string file;
  bool read = false;
  T value{};

  template <typename Read>
  const T& Get(Read read_value) {
    std::string current = ProfileFilePath();
    if (!read || current != file) {
      value = read_value();
      file = std::move(current);
      read = true;
    }
    return value;
  }
};

bool EighteenBitWords() {
  static OncePerSettings<bool> once;
  return once.Get([] { return ProfileReadBool("управление", "18_бит", false); });
}

// ---- code-word tables ----

struct TuCodeTables {
  uint8_t secondPulse;
  const uint8_t* stations;
  uint32_t stationCount;
  const uint32_t* groups;
  uint32_t groupCount;
};

// Every 6-bit value with three bits set, then (multi-station "Нева") every
// one with two bits set.
constexpr uint8_t kNevaStations[35] = {7,  11, 19, 35, 13, 21, 37, 25, 41, 49, 14, 22, 38, 26, 42, 50, 28, 44,
                                       52, 56, 3,  5,  9,  17, 33, 6,  10, 18, 34, 12, 20, 36, 24, 40, 48};
constexpr uint32_t kNevaGroups[9] = {0xC0, 0x140, 0x180, 0x20040, 0x20080, 0x20100, 0x201C0, 0, 0x200C0};
constexpr uint8_t kPchdcStations[15] = {15, 7, 11, 3, 13, 5, 9, 1, 14, 6, 10, 2, 12, 4, 8};
constexpr uint32_t kPchdcGroups[4] = {0x30, 0x10, 0x20, 0};

TuCodeTables TablesOf(uint32_t flags) {
  if (flags & kTuModePchdc) return {16, kPchdcStations, 15, kPchdcGroups, 4};
  if (flags & kTuModeManyNeva) return {17, kNevaStations, 35, kNevaGroups, 9};
  return {17, kNevaStations, 20, kNevaGroups, 9};
}

// Bit numbers from 1; 0 and numbers past the word give no bit.
uint32_t PulseBit(uint8_t pulse) { return pulse >= 1 && pulse <= 32 ? 1u << (pulse - 1) : 0; }

int WordLength(const TuWord& word) {
  int n = 0;
  while (n < 4 && word[n] != 0) ++n;
  return n;
}

// ---- "Тракт" ----

bool StartsWithAsciiNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    unsigned char a = static_cast<unsigned char>(*text), b = static_cast<unsigned char>(*prefix);
    if (a < 0x80) a = static_cast<unsigned char>(std::tolower(a));
    if (b < 0x80) b = static_cast<unsigned char>(std::tolower(b));
    if (a != b) return false;
  }
  return true;
}

// The C conversion with base 0, clamped to 32 bits.
int32_t CNumber(const char* text, char** end) {
  long long v = std::strtoll(text, end, 0);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The decimal number that ends a key name.
int32_t KeyNumber(const char* text) {
  long long v = std::strtoll(text, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The key names of a section, read with the given limit of the list.
std::vector<std::string> SectionKeys(const char* section, int limit) {
  std::vector<char> list(static_cast<size_t>(limit) + 2, '\0');
  ProfileReadString(section, nullptr, "", list.data(), limit);
  std::vector<std::string> keys;
  for (const char* p = list.data(); *p; p += std::strlen(p) + 1) keys.emplace_back(p);
  return keys;
}

std::vector<TraktLpRecord> LoadTraktLpTable() {
  static const char kPrefix[] = "Адрес_ЛП_";
  std::vector<TraktLpRecord> table;
  for (const std::string& key : SectionKeys("Тракт", 4000)) {
    if (!StartsWithAsciiNoCase(key.c_str(), kPrefix)) continue;
    char value[100];
    ProfileReadString("Тракт", key.c_str(), "?", value, sizeof value);
    table.push_back(ParseTraktLpValue(KeyNumber(key.c_str() + sizeof kPrefix - 1), value));
  }
  return table;
}

const std::vector<TraktLpRecord>& TraktLpTable() {
  static OncePerSettings<std::vector<TraktLpRecord>> once;
  return once.Get(LoadTraktLpTable);
}

struct TraktKp {
  int32_t number;
  int32_t address;
};
// The telecontrol points of the game in hand.
constinit const GameSlot<std::vector<TraktKp>> kTraktKpTableSlot("telecontrol points");

std::vector<TraktKp>& TraktKpTable() { return *kTraktKpTableSlot; }

void CopyOemText(char* target, const char* source, size_t width) {
  std::string_view text(source, strnlen(source, width));
  std::string ansi = plat::FromUtf8(plat::ToUtf8(text, plat::CodePage::Cp866), plat::CodePage::Cp1251);
  std::memset(target, 0, width);
  std::memcpy(target, ansi.data(), std::min(ansi.size(), width));
}

}  // namespace

TraktLpRecord ParseTraktLpValue(int32_t number, const char* value) {
  TraktLpRecord r{};
  r.number = number;
  char* end = nullptr;
  r.address = static_cast<int16_t>(CNumber(value, &end));
  r.second = r.number;
  r.extra = kTraktNotGiven;
  if (*end) {
    const char* p = end + 1;
    r.second = CNumber(p, &end);
    if (*end) {
      p = end + 1;
      if (std::strncmp(p, "Extra+", 6) == 0) {
        int64_t extra = int64_t(CNumber(p + 6, &end)) * 2;
        r.extra = static_cast<int32_t>(std::clamp<int64_t>(extra, INT32_MIN, INT32_MAX));
      }
    }
  }
  return r;
}

void TsBitsText(std::string& text, uint32_t bits) {
  const int n = EighteenBitWords() ? 18 : 17;
  auto mark = [&](int bit) { text += (bits >> bit) & 1 ? '1' : '\x95'; };
  for (int i = 0; i < n; ++i) {
    mark(i);
    if (i == 5) text += ' ';
    if (i == 8) {
      if (n == 17) mark(17);
      text += ' ';
    }
  }
  if (ProfileReadBool("настройка", "отладка", false)) text += " Нева/Чдц";
}

uint32_t TuCodeWordBits(TuWord& word, int kind, uint32_t modeFlags) {
  const TuCodeTables t = TablesOf(modeFlags);
  switch (WordLength(word)) {
    case 1:
    case 3:
      if (kind != 100 && kind != 10) return 0;
      break;
    case 4:
      switch (kind) {
        case 10:
        case 100: break;
        case 20:
        case 30:
        case 50: word[3] = t.secondPulse; break;
        case 40:
        case 70: word[3] = 16; break;
        case 60: word[3] = 15; break;
        case 80: word[3] = 12; break;
        default: return 0;
      }
      break;
    default: return 0;
  }
  uint32_t result = word[0] >= 1 && word[0] <= t.stationCount ? t.stations[word[0] - 1] : 0;
  if (word[1] != 0) {
    result |= (word[1] <= t.groupCount ? t.groups[word[1] - 1] : 0) | PulseBit(word[2]);
    if (word[3] != 0) result |= PulseBit(word[3]);
  }
  return result;
}

TuCodeLayout TuCodeWordLayout(uint32_t modeFlags) {
  const TuCodeTables t = TablesOf(modeFlags);
  return {t.secondPulse, t.stations, t.stationCount, t.groups, t.groupCount};
}

uint32_t TuCodeWord(TuWord& word, int kind, uint32_t modeFlags) {
  if (modeFlags & kTuModeRaw) return uint32_t(word[0]) * 256 + word[1];
  return TuCodeWordBits(word, kind, modeFlags);
}

bool IsPchdcCommandStation(int stationCode) {
  if (!ProfileReadBool("управление", "КомандыПЧДЦ", false)) return false;
  const std::vector<int32_t> list = ProfileReadList("управление", "СтанцииПЧДЦ");
  return list.empty() || std::find(list.begin(), list.end(), stationCode) != list.end();
}

uint32_t TuCodeModeFlags(bool flag, int stationCode) {
  uint32_t flags = flag ? kTuModeRaw : 0;
  if (IsPchdcCommandStation(stationCode)) flags |= kTuModePchdc;
  if (ProfileReadBool("управление", "МногоСтанцийНевы", false)) flags |= kTuModeManyNeva;
  return flags;
}

bool FindTraktLp(const TraktLpRecord& key, TraktLpRecord* found) {
  auto given = [](int32_t v) { return v != kTraktNotGiven; };
  for (const TraktLpRecord& r : TraktLpTable()) {
    if ((given(key.number) && given(r.number) && key.number == r.number) ||
        (given(key.second) && given(r.second) && key.second == r.second) ||
        (key.address != -1 && r.address != -1 && key.address == r.address)) {
      if (found) *found = r;
      return true;
    }
  }
  return false;
}

bool LookupTraktLp(int32_t* number, int16_t* address, int32_t* second, int32_t* extra) {
  TraktLpRecord key{number ? *number : kTraktNotGiven, static_cast<int16_t>(address ? *address : -1),
                    second ? *second : kTraktNotGiven, extra ? *extra : kTraktNotGiven};
  TraktLpRecord r;
  if (!FindTraktLp(key, &r)) return false;
  if (number) *number = r.number;
  if (address) *address = r.address;
  if (second) *second = r.second;
  if (extra) *extra = r.extra;
  return true;
}

void LoadTraktKpTable() {
  static const char kPrefix[] = "адресКП_";
  std::vector<TraktKp>& table = TraktKpTable();
  table.clear();
  for (const std::string& key : SectionKeys("Тракт", 40960)) {
    if (std::strncmp(key.c_str(), kPrefix, sizeof kPrefix - 1) != 0) continue;
    const int32_t number = KeyNumber(key.c_str() + sizeof kPrefix - 1);
    if (number <= 0) continue;
    char value[20];
    ProfileReadString("Тракт", key.c_str(), "-1", value, sizeof value);
    char* end = value;
    table.push_back({number, CNumber(value, &end)});
  }
}

void ClearTraktKpTable() { TraktKpTable().clear(); }

int32_t TraktKpAddress(int32_t number, int32_t defaultAddress) {
  for (const TraktKp& p : TraktKpTable())
    if (p.number == number) return p.address;
  return defaultAddress;
}

int32_t TraktKpNumber(int32_t address, int32_t defaultNumber) {
  for (const TraktKp& p : TraktKpTable())
    if (p.address == address) return p.number;
  return defaultNumber;
}

TuStationFileRecord ReadTuStationFileRecord(qz::ByteReader& reader) { return reader.Record<TuStationFileRecord>(); }

TuStationRecord TuStationRecordFromOem(const TuStationFileRecord& file) {
  TuStationRecord r{};
  CopyOemText(r.name, file.name, sizeof r.name);
  r.kind = file.kind;
  r.number = file.number;
  CopyOemText(r.stateName, file.stateName, sizeof r.stateName);
  CopyOemText(r.commandName, file.commandName, sizeof r.commandName);
  r.stateImage = nullptr;
  r.commandImage = nullptr;
  return r;
}

TuStationRecord FindTuStationRecord(HeapBlock records, int16_t number) {
  int32_t size = 0;
  const auto* data = static_cast<const uint8_t*>(HeapBlockData(records, &size));
  const uint32_t count = data && size > 0 ? uint32_t(size) / sizeof(TuStationRecord) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    TuStationRecord r;
    std::memcpy(&r, data + uint64_t(i) * sizeof r, sizeof r);
    if (r.number == number) return r;
  }
  return TuStationRecord{};
}

namespace {
int32_t ImageSize(HeapBlock image) {
  int32_t size = 0;
  HeapBlockData(image, &size);
  return size;
}
}  // namespace

bool TuStationText(HeapBlock records, uint32_t offset, char* output, int size, int16_t number) {
  if (!records || !output || size <= 0) return false;
  const TuStationRecord r = FindTuStationRecord(records, number);
  const int32_t imageSize = ImageSize(r.commandImage);
  if (imageSize <= 1 || offset >= uint32_t(imageSize)) return false;
  const char* text = static_cast<const char*>(HeapBlockData(r.commandImage)) + offset;
  const size_t n = strnlen(text, std::min<size_t>(size_t(size) - 1, size_t(imageSize) - offset));
  std::memcpy(output, text, n);
  output[n] = '\0';
  return true;
}

bool HasTuStationImages(const TuStationRecord& record) {
  return ImageSize(record.stateImage) > 1 && ImageSize(record.commandImage) > 1;
}
