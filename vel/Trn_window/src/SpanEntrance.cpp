/*
 * Builds a notice about a traction unit that has not started and brings it to the operator. The
 * SpanEntranceRecord constructor judges the unit and leaves the record without one when there is
 * nothing to report; OpenSpanEntranceNotice then either shows a dialog here or sends the same data
 * as a block to station workstations. Blocks reach ShowSpanEntranceBlock through the viewer that
 * InstallSpanEntranceMessages sets. Both ways end in ShowMessage, where a registry keyed by unit
 * number and section keeps a second dialog for the same pair from opening.
 */
#include "Trn_window/SpanEntrance.h"

#include <algorithm>
#include <cstdio>

#include "Net/MsgBlocks.h"
#include "Net/MsgDelivery.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "interlocking/BellLists.h"
#include "interlocking/SpanEntranceRegistry.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Exchange.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

constexpr size_t kPeerTextLimit = 1024;

// The type of the record at `address`, 0 when it cannot be made current: a
// stale address or one from a peer is an answer here, not the store's stop.
int RecordTypeAt(uint32_t address) {
  if (address == 0 || !recstore::IsOpen()) return 0;
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  int type = 0;
  if (recstore::SetCurrentRecord(address) != recstore::kOk || recstore::CurrentRecordType(&type) != recstore::kOk)
    return 0;
  return type;
}

bool ReadUnit(uint32_t address, recstore::PeRec& unit) {
  if (RecordTypeAt(address) != recstore::PeRec::kType) return false;
  // RecordTypeAt leaves the record current and ReadRecord reads that one, so nothing that moves
  // the current record may come between. The hold inside RecordTypeAt ended with its return, hence
  // a second one here.
  const DbSlotHold tolerance(recstore::kBadAddress, recstore::kBadField);
  return recstore::ReadRecord(unit) == recstore::kOk;
}

bool IsTrackApproach(uint32_t section) {
  if (RecordTypeAt(section) != recstore::ObjRec::kType) return false;
  return o_base(section).IsTrackApproach();
}

// The pack's text as a format of `signature`; empty when it is missing or
// holds other conversions.
std::string Format(uint32_t id, const char* signature) {
  RegisterResourceFormat(id, signature);
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

}  // namespace

SpanEntranceRecord::SpanEntranceRecord(uint32_t unitAddress, uint32_t signalObject) {
  recstore::PeRec pe{};
  if (!ReadUnit(unitAddress, pe)) return;
  const bool traction = (pe.FEATURES & 4) != 0 || pe.TIP_PE == 9;
  // T_BEG alone does not make a unit started: with T_BEG 100 and both V_BEG and SPEEDING_UP_ACC 0,
  // a traction unit can still get a notice.
  const bool started = pe.T_BEG != 0 && (pe.V_BEG != 0 || pe.SPEEDING_UP_ACC != 0);
  if (!traction || started) return;
  if (signalObject != 0) {
    if (RecordTypeAt(signalObject) != recstore::ObjRec::kType || o_signal(signalObject).IsOpen()) return;
    // The master object is used where Find gives one, else the signal itself, and station, place
    // and text all follow from that choice.
    const uint32_t master = o_base(signalObject).Find();
    unit = unitAddress;
    number_ = pe.NOMER_PE;
    signal = master != 0 ? master : signalObject;
    station = o_base(signal).StationCode();
    place_ = signal;
    Settle();
    return;
  }
  unit = unitAddress;
  number_ = pe.NOMER_PE;
  // H_PE serves only when G_PE is 0. The station is filled only if that end is a track approach
  // and SG_PE is an object that is not one; otherwise the record is still completed, with station
  // and place left as they were.
  const uint32_t end = pe.G_PE != 0 ? pe.G_PE : pe.H_PE;
  if (IsTrackApproach(end) && pe.SG_PE != 0 && RecordTypeAt(pe.SG_PE) == recstore::ObjRec::kType &&
      !IsTrackApproach(pe.SG_PE)) {
    station = o_base(pe.SG_PE).StationCode();
    place_ = pe.SG_PE;
  }
  Settle();
}

void SpanEntranceRecord::Settle() {
  text_ = BuildText();
  key_ = RollingUnitRecordFind(unit != 0 ? unit : signal);
}

std::string SpanEntranceRecord::BuildText() const {
  if (unit == 0) return {};
  char text[1024] = {};
  if (signal != 0) {
    std::string name, stationName;
    o_base(signal).NameAndStation(&name, &stationName);
    const std::string format = Format(kTextSpanEntranceSignal, "d s s");
    if (!format.empty()) std::snprintf(text, sizeof text, format.c_str(), UnitNumber(), name.c_str(), stationName.c_str());
    return text;
  }
  const std::string format = Format(kTextSpanEntranceStation, "d s");
  if (!format.empty())
    std::snprintf(text, sizeof text, format.c_str(), UnitNumber(), StationDisplayName(station).c_str());
  return text;
}

uint32_t RollingUnitRecordFind(uint32_t record) {
  switch (RecordTypeAt(record)) {
    case recstore::ObjRec::kType: {
      const uint32_t master = o_base(record).Find();
      return master != 0 ? master : record;
    }
    case recstore::PeRec::kType: {
      recstore::PeRec pe{};
      return ReadUnit(record, pe) ? pe.G_PE : 0;
    }
    default:
      return 0;
  }
}

namespace {

// Without a zero byte find returns npos, so min falls back to the limit; "AB" followed by a zero
// byte and more text is cut to "AB".
std::string BoundedText(const std::string& text) { return text.substr(0, std::min(text.find('\0'), kPeerTextLimit)); }

// The station of a peer's object: only a station object of the store names one.
int32_t StationOfBlockObject(int32_t object) {
  const auto address = static_cast<uint32_t>(object);
  return RecordTypeAt(address) == recstore::ObjRec::kType ? o_base(address).StationCode() : 0;
}

uint32_t KeyOfBlockObject(int32_t object) {
  const auto address = static_cast<uint32_t>(object);
  return RecordTypeAt(address) == recstore::ObjRec::kType ? address : 0;
}

wl::TWindow* MainWindow() {
  wl::TApplication* app = wl::GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(CSpanEntranceMsgDlg, CApprEventDlg)

CSpanEntranceMsgDlg::CSpanEntranceMsgDlg(wl::TWindow* parent, const SpanEntranceRecord& record)
    : CApprEventDlg(parent, record.station, record.Text().c_str(), kApproachNoticeDialog),
      unitNumber_(record.UnitNumber()),
      keySection_(record.KeySection()) {}

// The object number comes from a peer, so it is used only when the local store has an object
// record at that address; otherwise station and key become 0.
CSpanEntranceMsgDlg::CSpanEntranceMsgDlg(wl::TWindow* parent, const CPeObjMsgBlock& block)
    : CApprEventDlg(parent, StationOfBlockObject(block.object), BoundedText(block.text).c_str(), kApproachNoticeDialog),
      unitNumber_(block.value & SpanEntranceRecord::kUnitNumberMask),
      keySection_(KeyOfBlockObject(block.object)) {}

CSpanEntranceMsgDlg::~CSpanEntranceMsgDlg() { Unregister(); }

void CSpanEntranceMsgDlg::SetupWindow() {
  COccupayBellList::Instance().CloseBell(StationCode());
  CApprEventDlg::SetupWindow();
  SpanEntranceRegister(unitNumber_, keySection_);
  registered_ = true;
}

void CSpanEntranceMsgDlg::CleanupWindow() {
  Unregister();
  CApprEventDlg::CleanupWindow();
}

void CSpanEntranceMsgDlg::Unregister() {
  // Both CleanupWindow and the destructor come here, and the flag lets only the first remove the
  // entry. A duplicate deleted by ShowMessage was never registered, so it must not remove the
  // entry of the dialog on screen.
  if (!registered_) return;
  registered_ = false;
  SpanEntranceUnregister(unitNumber_, keySection_);
}

namespace {

// Takes ownership of the message: a duplicate, or one whose window cannot be made, is deleted
// here, while a shown one deletes itself after closing.
void ShowMessage(CSpanEntranceMsgDlg* message) {
  if (SpanEntranceRegistered(message->UnitNumber(), message->KeySection()) || !message->Create()) {
    delete message;
    return;
  }
}

}  // namespace

void OpenSpanEntranceNotice(const SpanEntranceRecord& record) {
  if (record.unit == 0) return;
  const Exchange mode = ExchangeMode();
  if (IsSimulatorMode() && mode != Exchange::Pupil && mode != Exchange::Server) {
    ShowMessage(new CSpanEntranceMsgDlg(MainWindow(), record));
    return;
  }
  const CPeObjMsgBlock block(record.UnitNumber(), static_cast<int32_t>(record.KeySection()), record.Text());
  DeliverToStationWorkstations(block.Pack(), record.Place());
}

void ShowSpanEntranceBlock(const CPeObjMsgBlock& block) { ShowMessage(new CSpanEntranceMsgDlg(MainWindow(), block)); }

void InstallSpanEntranceMessages() { SetPeObjBlockViewer(&ShowSpanEntranceBlock); }
