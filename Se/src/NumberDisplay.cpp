// What a number board shows for one train: the display record, its written
// form, the display number and text of a rolling unit and the colour of a
// number from the four-colour setting.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Se/Boards.h"
#include "Se/o_base.h"
#include "SignalTrack.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "wl/lang.h"
#include "qzlib/ModelSettings.h"
#include "recstore/MarkedText.h"

namespace {

// Language texts of the unit kinds.
constexpr uint32_t kTextConditionalNumber = 14331;  // a format with one integer
constexpr uint32_t kTextLocomotive = 14332;
constexpr uint32_t kTextKind2 = 14333;
constexpr uint32_t kTextKind3 = 14334;
constexpr uint32_t kTextKind4 = 14335;
constexpr uint32_t kTextCheckUp = 14459;

// The text of the unit's marked-text field: the letters after its flag byte
// of train marks (the flags go to the board record on their own).
std::string Letters(const recstore::PeRec& unit) { return recstore::UnpackMarkedText(unit.LITER_PE); }

}  // namespace

// The first number lands in the highest four bits: "12,3,0,7" gives 0xC307. Numbers after the
// fourth are ignored, and an empty text gives 0.
uint16_t PackNumberColours(std::string_view text) {
  uint16_t packed = 0;
  int shift = 12;
  size_t at = 0;
  for (int k = 0; k < 4; ++k, shift -= 4) {
    int value = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    // Only the low four bits are kept, so the digits are taken modulo 16.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = (value * 10 + (text[at++] - '0')) % 16;
    packed = static_cast<uint16_t>(packed | ((value & 0xF) << shift));
    // On past the comma; a missing number counts 0.
    while (at < text.size() && text[at] != ',') ++at;
    if (at < text.size()) ++at;
  }
  return packed;
}

uint16_t NumberColourSetting() { return PackNumberColours(CurrentModelSettings().NumberColours()); }

uint32_t NumberColour(int32_t number) {
  const uint16_t packed = NumberColourSetting();
  // The nibble is counted from the low end, so 3 picks the first number of the setting. 500 takes
  // the first colour, 2500 and 7000 the second, 6500 the third and 10001 the fourth; from 20001 on
  // the number is light grey.
  int nibble;
  if (number < 1000) nibble = 3;
  else if (number < 6000 || (number >= 7000 && number < 10000)) nibble = 2;
  else if (number < 7000) nibble = 1;
  else if (number <= 20000) nibble = 0;
  else return kLightGrey;
  return PaletteColor((packed >> (4 * nibble)) & 0xF);
}

std::string NumberText(int32_t number, std::string_view suffix) {
  std::string text = std::to_string(number);
  text.append(suffix);
  return text;
}

// Numbers from 10000 up are markers that choose a colour and tell records apart, not numbers to be
// read; the visible wording comes from UnitDisplayText.
int32_t DisplayNumberOfUnit(const recstore::PeRec& unit) {
  int kind = static_cast<unsigned char>(unit.TIP_PE);
  // A unit of kind 8 with this feature bit is numbered like kind 0, by its own number instead of
  // the fixed 10004.
  if (kind == 8 && (unit.FEATURES & 4) != 0) kind = 0;
  switch (kind) {
    case 2: return 10001;
    case 3: return 10002;
    case 4: return 10003;
    case 8: return 10004;
    case 0:
      if (unit.NOMER_PE != 0) return unit.NOMER_PE;
      // The offset keeps conditional numbers apart from ordinary ones: 5 becomes 20005, which
      // NumberColour then shows in light grey.
      return unit.USLNR_PE != 0 ? unit.USLNR_PE + 20000 : 0;
    default: return unit.NOMER_PE != 0 || unit.USLNR_PE != 0 ? 10000 : 0;
  }
}

std::string UnitDisplayText(const recstore::PeRec& unit) {
  // Until the check-up time is reached, its text replaces whatever number or kind the unit has.
  if (GameClock::Instance().Now() < unit.TIME_CHECK_UP) return ResourceText(kTextCheckUp).narrow;
  switch (static_cast<unsigned char>(unit.TIP_PE)) {
    case 0: case 8: case 10: {
      if (unit.NOMER_PE != 0) return NumberText(unit.NOMER_PE, Letters(unit));
      if (unit.USLNR_PE == 0) return {};
      char text[256];
      // The format comes from the language texts, so the output length is not known here; snprintf
      // cuts it to 255 characters.
      std::snprintf(text, sizeof text, ResourceText(kTextConditionalNumber).narrow, static_cast<int>(unit.USLNR_PE));
      return text;
    }
    case 2: return ResourceText(kTextKind2).narrow;
    case 3: return ResourceText(kTextKind3).narrow;
    case 4: return ResourceText(kTextKind4).narrow;
    default: return ResourceText(kTextLocomotive).narrow;
  }
}

void NumberDisplayRecord::Init(recstore::DbAddr boardAddress, const recstore::PeRec* unit) {
  *this = NumberDisplayRecord{};
  if (boardAddress != 0) {
    board = boardAddress;
    const o_base element(boardAddress);
    // -1 marks a board address without a record, so it cannot be mistaken for an element's index.
    stateIndex = element.Address() != 0 ? element.HARD_POS : -1;
  }
  if (unit) FillFromUnit(*unit, 0, 0);
}

int NumberDisplayRecord::FillFromUnit(const recstore::PeRec& unit, int a, uint32_t b) {
  number = DisplayNumberOfUnit(unit);
  text = UnitDisplayText(unit);
  textColour = NumberColour(number);
  // A negative `a` asks for removal: the remove flag is set and the unit's own mark flags are left
  // out. Otherwise the low six bits of the first LITER_PE byte join `b`, so 0x45 adds 0x05.
  if (a < 0) {
    flags = b | kDisplayRemove;
    return a;
  }
  flags = b | (static_cast<unsigned char>(unit.LITER_PE[0]) & 0x3F);
  return a;
}

// The board address and both colours are not compared, so a changed colour setting alone does not
// make two records differ.
bool NumberDisplayRecord::Equals(const NumberDisplayRecord& other) const {
  return stateIndex == other.stateIndex && number == other.number && flags == other.flags && text == other.text;
}

// Read takes the fields in this same order, so the two must be changed together. The text "12A" is
// written with length 4, an empty one with length 1.
void NumberDisplayRecord::Write(qz::ByteWriter& out) const {
  out.U32(board);
  out.I32(stateIndex);
  out.I32(number);
  out.U32(flags);
  out.U32(static_cast<uint32_t>(text.size() + 1));
  out.Bytes(text);
  out.U8(0);
  out.U32(textColour);
  out.U32(backColour);
}

void NumberDisplayRecord::Read(qz::ByteReader& in) {
  board = in.U32();
  stateIndex = in.I32();
  number = in.I32();
  flags = in.U32();
  const uint32_t length = in.U32();
  // The length counts the NUL: 0 is no text at all.
  if (length == 0 || !in.Has(length)) {
    // The reader is marked as failed but reading goes on, so the caller has to check the reader
    // before using the record.
    in.Fail();
    text.clear();
  } else {
    const std::string_view bytes = in.View(length);
    // The text ends at the first NUL even if the stated length runs further; without any NUL all
    // the bytes are taken.
    text.assign(bytes.substr(0, bytes.find('\0')));
  }
  textColour = in.U32();
  backColour = in.U32();
}

// ---- The display of one board ----

namespace {

bool IsTrainKind(const recstore::PeRec& unit) {
  const int kind = static_cast<unsigned char>(unit.TIP_PE);
  return kind == 0 || kind == 8 || kind == 10;
}
// The number without its bit 20 (0x100000).
int32_t PlainNumber(const recstore::PeRec& unit) { return unit.NOMER_PE & ~0x100000; }

}  // namespace

recstore::DbAddr SectionMaster(recstore::DbAddr element) {
  if (element == 0) return 0;
  return o_base(element).MasterAddress();
}

std::vector<recstore::DbAddr> UnitsOnSection(recstore::DbAddr element, size_t capacity) {
  std::vector<recstore::DbAddr> units;
  if (capacity == 0) return units;
  // Units found under G_PE come first, and one found under both keys is kept once. When `capacity`
  // is reached the remaining units are dropped.
  for (int key : {recstore::G_PE, recstore::H_PE})
    for (recstore::DbAddr a : TrackUnitsByKey(key, element))
      if (units.size() < capacity && std::find(units.begin(), units.end(), a) == units.end()) units.push_back(a);
  return units;
}

void TrainNumberDisplay::Reset() {
  section = 0;
  trainKey = 0;
  unit = recstore::PeRec{};
  record = NumberDisplayRecord{};
}

void TrainNumberDisplay::SetBoard(recstore::DbAddr board) {
  record.board = board;
  const o_base element(board);
  record.stateIndex = board != 0 && element.Address() != 0 ? element.HARD_POS : -1;
}

void TrainNumberDisplay::Take(const recstore::PeRec& view, recstore::DbAddr unitAddress) {
  unit = view;
  trainKey = unitAddress;
  // FillFromUnit leaves the board and its index alone, so SetBoard may run before this and its
  // result is kept.
  record.FillFromUnit(view, 0, 0);
}

// Among numbered trains the lower number is shown: with 2501 held, 2403 replaces it and 2600 does
// not, while an equal number leaves the first one in place. A unit that is no train is taken only
// while the held one has no number.
void TrainNumberDisplay::MergeUnit(const recstore::PeRec& v, recstore::DbAddr unitAddress) {
  if (IsTrainKind(v)) {
    if (IsTrainKind(unit) && PlainNumber(unit) != 0 && PlainNumber(v) >= PlainNumber(unit)) return;
  } else if (PlainNumber(unit) != 0) {
    return;
  }
  Take(v, unitAddress);
}

void TrainNumberDisplay::UpdateFromUnit(recstore::DbAddr unitAddress) {
  recstore::PeRec view;
  TrackReadUnit(unitAddress, view);
  const int32_t now = GameClock::Instance().Now();
  const bool heldAhead = now < unit.TIME_CHECK_UP, newAhead = now < view.TIME_CHECK_UP;
  // When just one of the two units has its check-up time still ahead, that one is shown whatever
  // the numbers are; only units alike in this respect go on to MergeUnit.
  if (heldAhead != newAhead) {
    if (!heldAhead) Take(view, unitAddress);
    return;
  }
  MergeUnit(view, unitAddress);
}

void TrainNumberDisplay::UpdateForSection(recstore::DbAddr sectionAddress) {
  // The units are merged against what is already held, so the remains of an earlier section must
  // be cleared first.
  Reset();
  section = sectionAddress;
  SetBoard(SectionMaster(sectionAddress));
  if (record.board == 0) return;
  for (recstore::DbAddr u : UnitsOnSection(sectionAddress, 100)) UpdateFromUnit(u);
}

bool TrainNumberDisplay::SetFromUnit(recstore::DbAddr unitAddress) {
  recstore::PeRec view;
  TrackReadUnit(unitAddress, view);
  // The unit is taken outright, without being weighed against the held one. The board and section
  // must have been set before, as Refresh returns false without a board.
  Take(view, unitAddress);
  return Refresh();
}

// The server's mark of the board's index for the next exchange belongs to
// the peer exchange, which does not keep such marks yet.
bool TrainNumberDisplay::Refresh() {
  if (record.board == 0) return false;
  return o_numbas::At(record.board).PaintNumber(record, section, trainKey);
}

void TrainNumberDisplay::TakeOff(uint32_t key, bool showAgain) {
  if (record.board == 0) return;
  o_numbas board = o_numbas::At(record.board);
  // The remove flag is set for one PaintNumber call only and cleared straight after, so the same
  // record can be painted as a shown number again, this time with key 0.
  record.flags |= kDisplayRemove;
  board.PaintNumber(record, section, key);
  record.flags &= ~kDisplayRemove;
  if (showAgain) board.PaintNumber(record, section, 0);
}
