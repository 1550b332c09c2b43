// The driver's situation messages, sent as the network's message blocks in
// their heap-block form.
#include "movement/MessageBlocks.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Net/ClientRights.h"
#include "Net/MsgBlocks.h"
#include "Net/MsgDelivery.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "movement/CPe.h"
#include "movement/DriverMessages.h"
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
  // The object's name is the block's text, the sentence its caption.
  return SizedBlock(CPeMsgBlock(2, unit.PlainNumber(), object, sentence));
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
void ShowOnGuiThread(const std::string& packed) {
  std::shared_ptr<CBaseMsgBlock> block(MsgBlockFromSized(packed).release());
  if (!block) return;
  // Nobody would close a box of an unattended run: the trace keeps it.
  if (IsUnattendedRun()) {
    DebugTrace().PrintFmt("Сообщение: %s / %s", block->caption.c_str(), block->text.c_str());
    return;
  }
  wl::PostCall([block] { block->Show(); });
}

}  // namespace

std::string SizedBlock(const CBaseMsgBlock& block) {
  const std::vector<uint8_t> data = block.Pack();
  if (data.empty()) return {};
  qz::ByteWriter out;
  out.U32(static_cast<uint32_t>(data.size()));
  out.Bytes(data.data(), data.size());
  return out.Take();
}

int32_t PackedBlockKind(std::string_view packed) {
  qz::ByteReader in(packed);
  in.Skip(4);
  const int32_t kind = in.I32();
  return in.ok() ? kind : 0;
}

// ---- The situations ----

std::string SituationMessage(const CPe& unit, int kind, int32_t value, std::vector<int32_t>& stations) {
  std::string place, detail;
  stations.clear();
  if (!unit.Bound() || !UnitPlaceTexts(unit, place, detail, stations)) return {};
  const bool drives = (unit.FEATURES & kPeHasLocomotive) != 0 || unit.TIP_PE == 9;
  if (kind == 1 || kind == 2) return drives ? RawSituationBlock(unit, kind, value, place, detail) : std::string();
  if (kind == kCheckUpReportKind) return CheckUpReport(unit);
  if (kind == 15 || kind == 19 || UnitSituationName(kind) == nullptr || !drives) return {};
  const std::string text = PeTemplateTextBlock(unit, UnitSituationName(kind));
  if (text.empty()) return {};
  return SizedBlock(CTxtMsgBlock(text));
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
  // Kinds 1 and 2 are the driver's securing question: the server sends it
  // to the station's workstations, a workstation with its own model asks
  // it after the step. A local workstation shows the other blocks.
  if (kind == 1 || kind == 2)
    DeliverDriverMessage(unit.NOMER_PE, kind, value);
  else if (ExchangeMode() != Exchange::Pupil)
    ShowOnGuiThread(block);
  kSentSituationsSlot->push_back({address, kind, std::move(block), std::move(stations)});
}

std::vector<SentSituation>& SentSituationMessages() { return *kSentSituationsSlot; }

namespace {
constinit const GameSlot<std::vector<SentTemplate>> kSentTemplatesSlot("sent message templates");
// The message blocks of the unit's own messages: shown on the workstations
// of the head section's station, with the rights of direct or dispatcher
// control.
constexpr uint8_t kUnitMessageSubKind = 100;
constexpr uint8_t kUnitMessageRights = kRightDirect | kRightDispatcher;
}  // namespace

void SendTemplateMessage(const CPe& unit, const char* templateName) {
  const char* name = templateName != nullptr ? templateName : "";
  DebugTrace().PrintFmt("Шаблон сообщения \"%s\" о ПЕ %d", name, static_cast<int>(unit.PlainNumber()));
  kSentTemplatesSlot->push_back({unit.address, name});
  // A template that gives no text for the unit sends nothing.
  const std::string text = PeTemplateTextBlock(unit, name);
  if (text.empty()) return;
  CBaseMsgBlockSend(text, kUnitMessageSubKind, static_cast<uint32_t>(unit.G_PE), kUnitMessageRights);
}

std::vector<SentTemplate>& SentTemplateMessages() { return *kSentTemplatesSlot; }
