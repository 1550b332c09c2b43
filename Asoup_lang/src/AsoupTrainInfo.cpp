/*
 * Turns train-operation messages of the ASOUP text format into train records, crew fields and
 * display texts. AsoupToTrainRecord handles one message: its values go through numbered text slots
 * to reach the locomotive numbers, driver and crew time, while station, directions, time and marks
 * are read straight from the message. It also writes the train's index, number and extra keys back
 * into the message, and CollectAsoupTrainInfo matches stored messages by that index and those
 * keys. The RPS functions stand apart and share one process-wide table that maps a code to its
 * names by language.
 */
#include "Asoup_lang/AsoupTrainInfo.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

#include "Asoup_lang/AsoupFields.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

namespace {

// The position in this table is the slot number and the value is the field code read into it, so
// the order must agree with the asoup_slot constants that index AsoupTrainInfo::slots.
constexpr int32_t kSlotCodes[kAsoupInfoSlots] = {5,  6,  42, 54, 55, 50, 46, 44, 45, 48, 49, 34,
                                                 41, 39, 61, 68, 66, 63, 51, 52, 35, 36, 37, 38};

// Train-graph actions the operations give.
constexpr int32_t kActionChanged = 1;
constexpr int32_t kActionFormed = 32;
constexpr int32_t kActionDisform = 33;
constexpr int32_t kActionStop = 34;
constexpr int32_t kActionStart = 35;
constexpr int32_t kActionThrough = 36;

// Kind 24: the operation names another key of the train in its part Ю1.
constexpr int32_t kKindOtherKey = 24;
constexpr int32_t kKindDeparture = 3;

// Cuts the text to width - 1 bytes and zeroes the rest, so the field always ends in a zero. The
// width must be at least 1, since width - 1 is unsigned.
void CopyText(char* to, size_t width, const std::string& from) {
  std::memset(to, 0, width);
  std::memcpy(to, from.data(), std::min(width - 1, from.size()));
}

// The length is bounded by the field, so a field filled to its last byte without a closing zero is
// still read correctly.
std::string FixedText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Compares at most the first 14 characters. A shorter index is compared whole, so "1234 056 5678"
// with its 13 characters matches only an index that is equal within those 14.
bool IndexKeyMatches(const std::string& index, const std::string& key) {
  return index.substr(0, 14) == key.substr(0, 14);
}

}  // namespace

int32_t AsoupInfoSlotCode(int slot) { return slot >= 0 && slot < kAsoupInfoSlots ? kSlotCodes[slot] : 0; }

// Reads blanks, one optional sign and then digits up to the first other character: " 12ab" gives
// 12, and an empty or wordy text gives 0. Values out of range are clamped to the limits of
// int32_t.
int32_t AsoupDecimal(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  int64_t v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    v = v * 10 + (text[p] - '0');
    // Stopping just past 2147483648 keeps v far from the int64_t limit however many digits follow.
    // The extra 1 lets "-2147483648" be read exactly, while the positive value is clamped to
    // 2147483647.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) break;
  }
  if (negative) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Builds the picture of one train from its messages, newest first: a slot takes the newest text
// that is not empty, so older messages only fill gaps. Slots the caller has already marked present
// are kept, and info stays as it was when no message concerns the train.
void CollectAsoupTrainInfo(const AsoupMessageStore& store, const std::string& key, AsoupTrainInfo& info) {
  // A snapshot, newest first: the messages stay alive while it is walked.
  AsoupEntryList train;
  for (const AsoupStoreEntry& e : store.entries) {
    const AsoupMessage& m = *e.message;
    if (!m.valid || m.code != kAsoupTrainOperationType) continue;
    bool ours = IndexKeyMatches(m.trainIndex, key);
    // An operation of kind 24 gives the train a second key, so a message counts as ours under its
    // own index or under one of its added keys.
    for (const AsoupTrainKey& k : m.trainKeys) ours = ours || IndexKeyMatches(k.index, key);
    if (ours) train.push_back(e);
  }
  // The sort is stable, so messages with the same time keep the order they have in the store.
  std::stable_sort(train.begin(), train.end(),
                   [](const AsoupStoreEntry& a, const AsoupStoreEntry& b) { return a.time > b.time; });
  bool first = true;
  for (const AsoupStoreEntry& e : train) {
    const AsoupMessage& m = *e.message;
    for (int s = 0; s < kAsoupInfoSlots; ++s) {
      if (info.present[s]) continue;
      info.slots[s] = m.FieldText(kSlotCodes[s], "");
      // An empty text leaves the slot open for the next older message.
      info.present[s] = info.slots[s].empty() ? 0 : 1;
    }
    // The rolling stock list is taken whole from the newest message that has one; lists of several
    // messages are never mixed.
    if (info.rollingStock.empty()) {
      const int32_t n = m.CountField(asoup_code::kRollingStockCode);
      for (int32_t k = 0; k < n; ++k)
        info.rollingStock.emplace_back(AsoupDecimal(m.NthFieldText(asoup_code::kRollingStockCode, k)),
                                       m.NthFieldText(asoup_code::kWagonCount, k, "."));
    }
    // Operation, time, station and direction describe the latest event, so they come from the
    // newest message alone, even where its fields are empty. The time text has the form "02 09
    // 08:06".
    if (first) {
      info.operation = AsoupDecimal(m.FieldText(asoup_code::kOperation));
      info.dateTime = m.FieldText(asoup_code::kDay) + " " + m.FieldText(asoup_code::kMonth) + "  " +
                      m.FieldText(asoup_code::kHours) + ":" + m.FieldText(asoup_code::kMinutes);
      info.station = AsoupDecimal(m.FieldText(asoup_code::kStation));
      info.direction = AsoupDecimal(m.FieldText(asoup_code::kDirection));
      first = false;
    }
  }
}

// Unlike CollectAsoupTrainInfo, this marks the slots present even when their text is empty. A crew
// filled from the result therefore has its old driver and crew time cleared when the message gives
// none.
AsoupTrainInfo AsoupTrainInfoFromMessage(const AsoupMessage& m) {
  AsoupTrainInfo info;
  for (int s = 0; s < kAsoupInfoSlots; ++s) {
    info.present[s] = 1;
    if (s != asoup_slot::kLocoNumber) {
      info.slots[s] = m.FieldText(kSlotCodes[s], "");
      continue;
    }
    // Each value ends with the section letter; a locomotive of several
    // sections is named once.
    std::vector<int32_t> seen;
    std::string& text = info.slots[s];
    const int32_t n = m.CountField(asoup_code::kLocoNumber);
    for (int32_t k = 0; k < n; ++k) {
      std::string value = m.NthFieldText(asoup_code::kLocoNumber, k, "");
      if (value.empty()) continue;  // no section letter to take off
      value.pop_back();
      const int32_t number = AsoupDecimal(value);
      // The comparison is by number, after the letter is gone: "1234A", "1234B" and "567A" give
      // "1234/567".
      if (std::find(seen.begin(), seen.end(), number) != seen.end()) continue;
      seen.push_back(number);
      if (!text.empty()) text += "/";
      text += value;
    }
  }
  return info;
}

// Takes up to three numbers separated by slashes and fills the missing ones with 0: "1234/567"
// becomes 1234, 567, 0. Without the slot three zeros are written, so earlier numbers do not
// survive. numLoc must have room for three int32_t.
void ParseLocoNumbers(AsoupLocoCrew& thread, const AsoupTrainInfo& info) {
  int32_t numbers[3] = {0, 0, 0};
  if (info.present[asoup_slot::kLocoNumber]) {
    const std::string& text = info.slots[asoup_slot::kLocoNumber];
    size_t from = 0;
    // A text that ends in a slash leaves from equal to its size; substr accepts that and gives an
    // empty piece, which reads as 0.
    for (int i = 0; i < 3 && from <= text.size(); ++i) {
      const size_t slash = text.find('/', from);
      numbers[i] = AsoupDecimal(std::string_view(text).substr(from, slash == std::string::npos ? std::string::npos
                                                                                                : slash - from));
      if (slash == std::string::npos) break;
      from = slash + 1;
    }
  }
  std::memcpy(thread.numLoc, numbers, sizeof numbers);
}

// Answers whether the stored texts changed. It compares the fields before and after the copy, not
// the slots, so a text longer than its field is not reported as new each time it is cut to the
// same content. A slot that is not present leaves its field alone.
bool CopyDriverAndCrewTime(AsoupLocoCrew& thread, const AsoupTrainInfo& info) {
  const std::string driver = FixedText(thread.driver, sizeof thread.driver);
  const std::string crew = FixedText(thread.crewTime, sizeof thread.crewTime);
  if (info.present[asoup_slot::kDriver]) CopyText(thread.driver, sizeof thread.driver, info.slots[asoup_slot::kDriver]);
  if (info.present[asoup_slot::kCrewTime])
    CopyText(thread.crewTime, sizeof thread.crewTime, info.slots[asoup_slot::kCrewTime]);
  return driver != FixedText(thread.driver, sizeof thread.driver) ||
         crew != FixedText(thread.crewTime, sizeof thread.crewTime);
}

// The first 0 ends the list, as ParseLocoNumbers pads with zeros. Numbers are padded to four
// places: 1234, 567, 0 gives "1234/ 567".
std::string LocoNumbersText(const AsoupLocoCrew& thread) {
  int32_t numbers[3];
  std::memcpy(numbers, thread.numLoc, sizeof numbers);
  std::string text;
  for (int i = 0; i < 3 && numbers[i] != 0; ++i) {
    // The longest int32_t takes 11 characters, so with the slash and the closing zero 13 bytes are
    // used at most.
    char piece[16];
    std::snprintf(piece, sizeof piece, i == 0 ? "%4d" : "/%4d", numbers[i]);
    text += piece;
  }
  return text;
}

// Gives the driver alone, or the driver and a second line with the label and crew time. It also
// changes the thread: the third character of crewTime becomes a colon in place, so "12-30" is
// stored as "12:30" from then on.
std::string ThreadDriverText(AsoupLocoCrew& thread, const std::string& crewLabel) {
  std::string text = FixedText(thread.driver, sizeof thread.driver);
  if (thread.crewTime[0] == '\0') return text;
  // Only a time of three characters or more has a third to replace.
  if (strnlen(thread.crewTime, sizeof thread.crewTime) >= 3) thread.crewTime[2] = ':';
  return text + "\r\n" + crewLabel + " " + FixedText(thread.crewTime, sizeof thread.crewTime);
}

// Maps an operation code to its kind and train-graph action: 52 becomes row 2 with action 35, and
// 60 becomes row 10 with kind 24. On false, as for 20, 50 or 70, kind and action are left
// untouched.
bool AsoupOperationRow(int32_t code, int32_t& kind, int32_t& action) {
  // Codes from 51 on repeat those 50 lower; there is no 64.
  const int32_t base = code > 50 ? code - 50 : code;
  if (base < 1 || base > 19 || code == 64) return false;
  static constexpr int32_t kActions[20] = {0,
                                           kActionStop,
                                           kActionStart,
                                           kActionStart,
                                           kActionThrough,
                                           kActionDisform,
                                           kActionChanged,
                                           kActionFormed,
                                           0,
                                           0,
                                           0,
                                           kActionThrough,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0};
  kind = base == 10 ? kKindOtherKey : base;
  action = kActions[base];
  return true;
}

// Fills r from the message and also updates m. A false answer can come after part of r has been
// written, so r must not be used then.
bool AsoupToTrainRecord(AsoupMessage& m, AsoupTrainRecord& r, int32_t now) {
  if (!m.valid || m.code != kAsoupTrainOperationType) return false;
  const AsoupTrainInfo info = AsoupTrainInfoFromMessage(m);
  ParseLocoNumbers(r.crew, info);
  CopyDriverAndCrewTime(r.crew, info);
  r.station = AsoupDecimal(m.FieldText(asoup_code::kStation));
  r.trainNumber = AsoupDecimal(m.FieldText(asoup_code::kTrainNumber));
  r.trainIndex = m.FieldText(asoup_code::kTrainIndex).substr(0, 14);
  // The key is stored before the operation is checked, so a message whose operation has no row
  // still carries its train's index and number.
  m.trainIndex = r.trainIndex;
  m.trainNumber = r.trainNumber;
  if (!AsoupOperationRow(AsoupDecimal(m.FieldText(asoup_code::kOperation)), r.kind, r.action)) return false;
  // This kind is of use only with its part Ю1, which holds the other index and number; without the
  // part there is no record. A key already in the list is not added again, so converting the same
  // message twice is harmless.
  if (r.kind == kKindOtherKey) {
    const Place* part = m.FindField(asoup_code::kPartU1, true);
    if (part == nullptr) return false;
    const Place* index = part->FindCode(asoup_code::kTrainIndex);
    const Place* number = part->FindCode(asoup_code::kTrainNumber);
    const AsoupTrainKey key{index ? index->Text() : std::string(), number ? AsoupDecimal(number->Text()) : 0};
    if (std::find(m.trainKeys.begin(), m.trainKeys.end(), key) == m.trainKeys.end()) m.trainKeys.push_back(key);
  }
  r.arrival = 0;
  // A departure carries its direction in the field that otherwise holds the arrival direction.
  // With 1 and 2 in the two fields, kind 3 gives departure 1 and arrival 0, while kind 2 gives
  // arrival 1 and departure 2.
  if (r.kind == kKindDeparture) {
    r.departure = AsoupDecimal(m.FieldText(asoup_code::kArrivalDirection));
  } else {
    r.departure = AsoupDecimal(m.FieldText(asoup_code::kDepartureDirection));
    r.arrival = AsoupDecimal(m.FieldText(asoup_code::kArrivalDirection));
  }
  r.park = AsoupDecimal(m.FieldText(asoup_code::kPark));
  r.track = AsoupDecimal(m.FieldText(asoup_code::kTrack));

  // The message has no year, so the broken-down game time is the base, and the parts found in the
  // message replace its minute, hour, day and month.
  const time_t game = now;
  std::tm t{};
  localtime_r(&game, &t);
  t.tm_sec = 0;
  if (const Place* when = m.FindField(asoup_code::kOperationTime, true)) {
    const auto part = [&](int32_t code, int& into, int low, int high, int offset) {
      const Place* p = when->FindCode(code);
      if (p == nullptr) return;
      const int32_t v = AsoupDecimal(p->Text());
      // A day or month out of range keeps the game time's value.
      if (v >= low && v <= high) into = v - offset;
    };
    part(asoup_code::kMinutes, t.tm_min, 0, 59, 0);
    part(asoup_code::kHours, t.tm_hour, 0, 23, 0);
    part(asoup_code::kDay, t.tm_mday, 1, 31, 0);
    // tm_mon counts from 0, hence the offset: month 09 is stored as 8.
    part(asoup_code::kMonth, t.tm_mon, 1, 12, 1);
  }
  // The time is read as standard time, whatever localtime_r found for the game time.
  t.tm_isdst = 0;
  const time_t back = std::mktime(&t);
  // A time that mktime cannot express falls back to the game time.
  r.time = back == static_cast<time_t>(-1) ? now : static_cast<int32_t>(back);

  r.outOfGauge = m.FieldText(asoup_code::kOutOfGauge).substr(0, 5);
  r.marks = 0;
  if (AsoupDecimal(r.outOfGauge) != 0) r.marks |= 8;
  // The field has to be found first: a missing mark sets no bit, while a found one sets it for any
  // text but "00". The bits are 2 for heavy, 4 for long and 8 for out of gauge.
  if (m.FindField(asoup_code::kHeavyMark, true) && m.FieldText(asoup_code::kHeavyMark) != "00") r.marks |= 2;
  if (m.FindField(asoup_code::kLongMark, true) && m.FieldText(asoup_code::kLongMark) != "00") r.marks |= 4;
  return true;
}

// The map is created on the first call and returned by reference, which lets RpsCodesLoad replace
// its content.
RpsCodeMap& RpsCodes() {
  static RpsCodeMap codes;
  return codes;
}

// Reads lines of the form code=name,name,... where the position of a name is its language.
// "5=A,,C" gives 5 the names A, NULL and C; an empty name is held as NULL to keep the later ones
// in place. A comma at the end adds no name.
RpsCodeMap RpsCodesParse(const std::vector<std::string>& lines) {
  RpsCodeMap codes;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    const int32_t code = AsoupDecimal(std::string_view(line).substr(0, eq));
    // The first line for a code wins. A line without '=' still claims its code, with no names, and
    // a later line for it is then ignored.
    if (codes.count(code)) continue;
    std::vector<std::string>& names = codes[code];
    if (eq == std::string::npos) continue;
    std::string_view rest = std::string_view(line).substr(eq + 1);
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string_view piece = rest.substr(0, comma);
      names.emplace_back(piece.empty() ? "NULL" : std::string(piece));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
  }
  return codes;
}

void RpsCodesLoad() {
  std::vector<std::string> lines;
  for (const std::string& key : ProfileListNames("RPScode")) {
    char value[32000];
    ProfileReadString("RPScode", key.c_str(), "", value, sizeof value);
    lines.push_back(key + "=" + value);
  }
  // The whole table is replaced, so codes gone from the settings do not stay behind.
  RpsCodes() = RpsCodesParse(lines);
}

// Falls back to the code as text when the code is unknown, has too few names or holds NULL for the
// language. After "5=A,,C", language 1033 gives "C" and 1062 gives "5".
std::string RpsName(const RpsCodeMap& codes, int32_t code, uint16_t languageId) {
  const auto it = codes.find(code);
  const size_t language = languageId == 1033 ? 2 : languageId == 1062 ? 1 : 0;
  if (it == codes.end() || language >= it->second.size() || it->second[language] == "NULL")
    return std::to_string(code);
  return it->second[language];
}

std::string RpsName(int32_t code) { return RpsName(RpsCodes(), code, CurrentLanguageId()); }
