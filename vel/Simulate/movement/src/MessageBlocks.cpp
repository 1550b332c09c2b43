// The rolling units' message blocks, their packed form, and the driver's
// situation messages that are sent as such blocks.
#include "movement/MessageBlocks.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "movement/CPe.h"
#include "movement/StoppingServices.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/window.h"

namespace {

constexpr int kCheckUpReportKind = 20;

constinit const GameSlot<std::vector<SentSituation>> kSentSituationsSlot("sent situation messages");

// A zero-terminated text that starts at the reader's place and ends inside
// the bytes left; the reader moves past the zero. False when no zero comes.
bool ReadZeroText(qz::ByteReader& in, std::string& text) {
  const size_t left = in.Left();
  const std::string_view rest = in.View(left);
  const size_t zero = rest.find('\0');
  if (zero == std::string_view::npos) return false;
  text.assign(rest.substr(0, zero));
  // Give back what follows the zero: the reader was moved to the end.
  in = qz::ByteReader(rest.data() + zero + 1, left - zero - 1);
  return true;
}

std::string Language(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}

// The name of the place of a check-up: the station, or the two stations of
// the span.
std::string CheckUpPlaceName(int32_t first, int32_t second) {
  if (second != 0) return StationPairText(first, second);
  const uint8_t number = first != 0 ? StationIndexByCode(first) : 0;
  const char* name = number != 0 ? StationShortRecord(number) : nullptr;
  return name != nullptr && name[0] != '\0' ? name : "?";
}

// The object that names the unit's place in the check-up report: the first
// readable object from the tail.
recstore::DbAddr ReportObject(const CPe& unit) {
  for (const recstore::DbAddr section : unit.OccupiedSections())
    if (o_base(section).Address() != 0) return section;
  return 0;
}

std::string CheckUpReport(const CPe& unit) {
  const recstore::DbAddr objectAddress = ReportObject(unit);
  const std::string object = objectAddress != 0 ? o_base(objectAddress).BaseName() : std::string();
  const std::string place = CheckUpPlaceName(unit.ESR1_CHECK_UP, unit.ESR2_CHECK_UP);
  const std::string format = Language(kTextCheckUpReport);
  std::string sentence(format.size() + place.size() + 1, '\0');
  // The language text holds one %s for the place.
  const int n = std::snprintf(sentence.data(), sentence.size(), format.find("%s") != std::string::npos ? format.c_str() : "%s", place.c_str());
  sentence.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return CPeMsgBlock(unit.PlainNumber(), sentence, object).Pack();
}

}  // namespace

std::string RawSituationBlock(const CPe& unit, int kind, int32_t value, const std::string& place,
                              const std::string& detail) {
  UnitSituationRecord record{};
  record.number = unit.PlainNumber();
  record.kind = kind;
  record.value = value;
  // At most 99 and 1023 characters, each with its zero inside its field.
  std::memcpy(record.place, place.data(), std::min(place.size(), sizeof record.place - 1));
  std::memcpy(record.detail, detail.data(), std::min(detail.size(), sizeof record.detail - 1));
  qz::ByteWriter out;
  out.I32(static_cast<int32_t>(sizeof record));
  out.Record(record);
  return out.Take();
}

namespace {

// Shows the block on the GUI thread, the way a workstation that receives it
// does.
void ShowOnGuiThread(int kind, const std::string& packed) {
  std::shared_ptr<CBaseMsgBlock> block;
  switch (kind) {
    case 2: block = std::make_shared<CPeMsgBlock>(packed); break;
    case 3: block = std::make_shared<CPeObjMsgBlock>(packed); break;
    default: block = std::make_shared<CTxtMsgBlock>(packed); break;
  }
  if (!block->Valid()) return;
  // Nobody would close a box of an unattended run: the trace keeps it.
  if (IsUnattendedRun()) {
    DebugTrace().PrintFmt("Сообщение: %s / %s", block->text1.c_str(), block->text2.c_str());
    return;
  }
  wl::PostCall([block] { block->Show(); });
}

}  // namespace

// ---- The blocks ----

std::string CBaseMsgBlock::Pack() const {
  if (text1.empty() && text2.empty()) return {};
  qz::ByteWriter out;
  out.I32(0);  // the size, set below
  out.I32(kind);
  WritePart(out);
  if (!text2.empty()) out.Bytes(text2.c_str(), text2.size() + 1);
  if (!text1.empty()) out.Bytes(text1.c_str(), text1.size() + 1);
  out.PatchU32(0, static_cast<uint32_t>(out.Size() - 4));
  return out.Take();
}

void CBaseMsgBlock::Unpack(std::string_view packed) {
  kind = 0;
  text1.clear();
  text2.clear();
  valid_ = false;
  qz::ByteReader head(packed);
  const uint32_t size = head.U32();
  if (!head.ok() || size > head.Left()) return;
  qz::ByteReader in(packed.data() + 4, size);
  const int32_t k = in.I32();
  ReadPart(in);
  std::string second, first;
  if (!in.ok() || !ReadZeroText(in, second)) return;
  if (in.Left() > 1) {
    if (!ReadZeroText(in, first)) return;
  } else {
    first = Language(kTextDriverMessageCaption);
  }
  kind = k;
  text2 = std::move(second);
  text1 = std::move(first);
  valid_ = true;
}

void CTxtMsgBlock::Show() const {
  if (kind == 1) ShowTimedMessageBox(text2.c_str(), text1.c_str(), 0x40);
}

void CPeMsgBlock::WritePart(qz::ByteWriter& out) const { out.I32(unitValue); }
void CPeMsgBlock::ReadPart(qz::ByteReader& in) { unitValue = in.I32(); }
// Until the unit-information dialog is built, its text shows in the same
// self-closing box as a driver's text.
void CPeMsgBlock::Show() const { ShowTimedMessageBox(text1.c_str(), text2.c_str(), 0x40); }

void CPeObjMsgBlock::WritePart(qz::ByteWriter& out) const {
  out.I32(object);
  out.I32(unitValue);
}
void CPeObjMsgBlock::ReadPart(qz::ByteReader& in) {
  object = in.I32();
  unitValue = in.I32();
}
// Until the span-entrance dialog is built, as a unit's message.
void CPeObjMsgBlock::Show() const { CPeMsgBlock::Show(); }

int32_t PackedBlockKind(std::string_view packed) {
  qz::ByteReader in(packed);
  in.Skip(4);
  const int32_t kind = in.I32();
  return in.ok() ? kind : 0;
}

// ---- The situations ----

const char* UnitSituationName(int kind) {
  static const char* const kNames[] = {
      "Неразгон",      "ПотеряТяги",     "ПередЩитом",
      "ВнезапноЩит",   "СнёсЩит",        "ВижуЩит",
      "РучОп",         "РучОп2",         "ВсталПередОкном",
      "НужноЗакрепить", "ОтказТормозов", "ВижуПЕ",
      "ДвигаюсьНаПрепятствие_НетТормозов", "ДвигаюсьНаПрепятствие", "РазворотОдностороннейАБ",
      "ПоездГотовОтправлению", "ПоездГотовПоявлению"};
  if (kind < 3 || kind > 19) return nullptr;
  return kNames[kind - 3];
}

std::string SituationMessage(const CPe& unit, int kind, int32_t value, std::vector<int32_t>& stations) {
  std::string place, detail;
  stations.clear();
  if (!unit.Bound() || !UnitLocationTexts(unit, place, detail, stations)) return {};
  const bool drives = (unit.FEATURES & kPeHasLocomotive) != 0 || unit.TIP_PE == 9;
  if (kind == 1 || kind == 2) return drives ? RawSituationBlock(unit, kind, value, place, detail) : std::string();
  if (kind == kCheckUpReportKind) return CheckUpReport(unit);
  if (kind == 15 || kind == 19 || UnitSituationName(kind) == nullptr || !drives) return {};
  const std::string text = PeTemplateTextBlock(unit, UnitSituationName(kind));
  if (text.empty()) return {};
  return CTxtMsgBlock(1, text, {}).Pack();
}

void SendUnitSituation(recstore::DbAddr address, int kind, int value) {
  const CPe unit(address);
  if (!unit.Bound()) return;
  // A unit whose brakes failed runs on into what it sees.
  if ((kind == 6 || kind == 16) && (unit.FEATURES & kPeBrakesFailed) != 0) kind = 15;
  std::vector<int32_t> stations;
  std::string block = SituationMessage(unit, kind, value, stations);
  if (block.empty()) {
    kSentSituationsSlot->push_back({address, kind, {}, {}});
    return;
  }
  DebugTrace().PrintFmt("Ситуация %d ПЕ %d", kind, static_cast<int>(unit.PlainNumber()));
  // The raw records of kinds 1 and 2 are read by the dialogs of the pupils'
  // exchange; a local workstation shows the blocks.
  if (kind != 1 && kind != 2 && SeGlobal().ExchangeMode() != Exchange::Pupil)
    ShowOnGuiThread(PackedBlockKind(block), block);
  kSentSituationsSlot->push_back({address, kind, std::move(block), std::move(stations)});
}

std::vector<SentSituation>& SentSituationMessages() { return *kSentSituationsSlot; }
