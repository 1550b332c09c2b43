// The warning entry commands, the confirmations and the train rights.
#include "WarningInput/WarningEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningMarks.h"
#include "Dspr/WarningServices.h"
#include "Dspr/WarningTexts.h"
#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Net/PeerExchange.h"
#include "Hem/HemRecords.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/SpyBase.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningList.h"
#include "WarningInput/WarningStandIns.h"
#include "engine/CommandRoad.h"
#include "movement/CPe.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "wl/msgbox.h"
#include "wl/timedbox.h"
#include "wl/uicp.h"

namespace {

constexpr uint32_t kLastObjectAddress = 0x0FFFFFFF;
// The width of a workstation's name in its client record.
constexpr size_t kWorkstationNameWidth = 1024;

// This is a range test alone: 0 and values above 0x0FFFFFFF are turned away before o_base is built
// on them. A value in range may still have no object behind it, which is why callers such as
// EnterStationWarning go on to test Address().
bool ValidAddress(uint32_t object) { return object >= 1 && object <= kLastObjectAddress; }

// The record arrives as raw bytes and reaches out only after the call reports exactly one record
// read. Because out is zeroed first, a false result leaves zeros rather than an earlier unit's
// data. Unit 0 and a CallError both give false, so callers treat a failed call like a missing
// unit.
bool ReadUnit(uint32_t unit, recstore::PeRec& out) {
  std::memset(&out, 0, sizeof out);
  if (unit == 0) return false;
  char bytes[sizeof(recstore::PeRec)] = {};
  int32_t read = 0;
  try {
    read = model::rpcgetDbPeRecord(static_cast<int32_t>(unit), static_cast<int32_t>(sizeof bytes), bytes);
  } catch (const rpc::CallError&) {
    return false;
  }
  if (read != 1) return false;
  std::memcpy(&out, bytes, sizeof out);
  return true;
}

// A code given by the caller wins. Otherwise the station number is translated, and a number
// without a code is passed on as it is: given 0 and number 17 with no code, the result is 17.
int32_t StationCodeOf(int32_t given, int32_t number) {
  if (given != 0) return given;
  const int32_t code = StationCodeByIndex(number);
  return code != 0 ? code : number;
}

std::string Ui(const char* text) { return Cp1251ToUi(text); }

// The result is the button's identifier and not a yes/no flag. A caller, also one of the two
// Confirm functions below, has to compare it with the button constants, since a test for nonzero
// would not tell yes from no.
int Ask(wl::TWindow* owner, const char* question) {
  wl::MessageBeep(wl::MB_ICONQUESTION);
  const std::string text = Ui(question), caption = Ui("Проверка");
  return TimedMessageBox(owner != nullptr ? owner->GetHandle() : wl::kNoHandle, text.c_str(), caption.c_str(),
                         wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_SETFOREGROUND, -1, wl::IDNO, 0);
}

// The road's command of a warning; the record receives what the table holds.
bool RoadWarning(OperatorCommand::Kind kind, WarningRecord& record, CommandRoad* road) {
  // The command carries a copy of the record, and the caller's record is overwritten only when the
  // road took the command. After a refusal it is therefore still the one passed in, comment block
  // included, which the release checks in RoadEnterWarning and RoadChangeWarning depend on.
  OperatorCommand c;
  c.kind = kind;
  c.warning = record;
  RoadAnswer answer;
  const bool taken = (road != nullptr ? *road : GameCommandRoad()).Execute(c, answer);
  if (taken) record = answer.warning;
  return taken;
}

// The entry's result after the road: the application's code, or 6 when
// the road refused the warning before it was applied.
int EntryResult(bool taken) { return taken ? WarningLastError() : (WarningLastError() != 0 ? WarningLastError() : kWarnEntryNoObject); }

std::string OwnWorkstationName() {
  const ClientTable::Record own = ClientTable::Instance().Get(0);
  return IsEmptyRecord(own) ? std::string() : ReadClientRecord(own).roleName;
}

// A text block no entry of this workstation's table holds (a pupil's
// warning went to the server with its text) is released.
void ReleaseUnheldBlock(uint32_t block, WarningRecord& record) {
  // The warnings table is searched to its end for an entry holding the block; if one does, the
  // block belongs to the table and must stay. Otherwise it is released.
  if (block == 0) return;
  WarningEntry e{};
  for (size_t i = 0; WarningsTableAt(i, e); ++i)
    if (WarningCommentBlock(e.record) == block) return;
  ReleaseWarningComment(block);
  // After the road's answer the record may already name a different block, so the field is cleared
  // only if it still names the one just released.
  if (WarningCommentBlock(record) == block) SetWarningCommentBlock(record, 0);
}

}  // namespace

// The block is noted before the command is sent, because a taken command replaces the record with
// the answer. The last error is shared state and is reset first; otherwise an older failure would
// be taken for this command's, and the block would not be released after a refusal.
bool RoadEnterWarning(WarningRecord& record, CommandRoad* road) {
  const uint32_t block = WarningCommentBlock(record);
  SetWarningLastError(kWarningOk);
  if (RoadWarning(OperatorCommand::Kind::WarningEnter, record, road)) {
    ReleaseUnheldBlock(block, record);
    return true;
  }
  // Refused by the road, not by the application (which releases it).
  if (block != 0 && WarningCommentBlock(record) == block && WarningLastError() == kWarningOk) {
    // With a last error set, the application has already released the block, and releasing it here
    // would do so twice. Zeroing the field keeps the caller from using a block that is gone.
    ReleaseWarningComment(block);
    SetWarningCommentBlock(record, 0);
  }
  return false;
}

// Here ownBlock is a comment block made during the editing, or 0 when the record still carries the
// block it came with. A refused change releases just the former, because the latter still belongs
// to the stored warning.
bool RoadChangeWarning(WarningRecord& record, uint32_t ownBlock, CommandRoad* road) {
  SetWarningLastError(kWarningOk);
  if (RoadWarning(OperatorCommand::Kind::WarningChange, record, road)) {
    ReleaseUnheldBlock(ownBlock, record);
    return true;
  }
  if (ownBlock != 0 && WarningCommentBlock(record) == ownBlock && WarningLastError() == kWarningOk) {
    ReleaseWarningComment(ownBlock);
    SetWarningCommentBlock(record, 0);
  }
  return false;
}

bool RoadCancelWarning(WarningRecord& record, CommandRoad* road) {
  SetWarningLastError(kWarningOk);
  return RoadWarning(OperatorCommand::Kind::WarningCancel, record, road);
}

// Types 1 and 2 are looked up separately, and a type without a record is skipped, so the result
// lies between 0 and 2. Passing 0 as ownBlock means that no comment block is released here,
// whatever the road answers.
int ReapplyThreadWarnings(const HemThread& thread, CommandRoad* road) {
  int taken = 0;
  for (const int type : {1, 2}) {
    WarningRecord r{};
    if (ThreadPassRecord(thread, type, r) && RoadChangeWarning(r, 0, road)) ++taken;
  }
  return taken;
}

bool CancelThreadWarning(const HemThread& thread, CommandRoad* road) {
  // A graph thread has at least its start and its end (a context mark its
  // place and its information): one with fewer is damaged, and its record
  // is not trusted to name the warning to end.
  const int32_t needed = thread.IsContextInfoMark() ? 2 : 3;
  if (thread.UsedEvents() < needed) {
    LogError("Vel\\warning: нить %u (%d событий из %d нужных) - её предупреждение не отменено",
             static_cast<unsigned>(thread.ThId), static_cast<int>(thread.UsedEvents()), static_cast<int>(needed));
    return false;
  }
  WarningRecord r{};
  // Only type 1 is looked up, unlike in ReapplyThreadWarnings. A thread that has just a type 2
  // record gives false, and no command is sent.
  if (!ThreadPassRecord(thread, 1, r)) return false;
  return RoadCancelWarning(r, road);
}

// ----------------------------------------------------------------- entries

int EnterSpanWarning(wl::TWindow* owner, uint32_t object, int32_t esrA, int32_t esrB, CommandRoad* road) {
  // The place comes from an object, from station codes, or from both. An object's span ends fill
  // the codes left at 0; without an object the station numbers stay 0 until they are looked up
  // from the codes further down.
  const bool withObject = ValidAddress(object);
  if (!withObject && esrA == 0 && esrB == 0) return kWarnEntryNoObject;
  WarningRecord record = FreshWarningRecord();
  record.Type = 1;
  int32_t numberA = 0, numberB = 0;
  if (withObject) {
    const o_base element(object);
    if (element.Address() == 0 || element.OBJ_NATURE != 1 || element.OBJTYPE != 1) return kWarnEntryWrongKind;
    // Both station numbers come packed in one value, the first in the upper 16 bits and the second
    // in the lower. For example 0x00120034 gives numberA 18 and numberB 52.
    const uint32_t ends = SpanBoundaryCodes(object);
    numberA = static_cast<int32_t>(ends >> 16);
    numberB = static_cast<int32_t>(ends & 0xFFFF);
    // The mask keeps the low seven bits as the way number, so 0x83 becomes way 3.
    record.Way = static_cast<uint8_t>(element.STAGE_END) & 0x7F;
    // Position 0 is refused because the span dialog reads two zero distances as the whole span.
    // Going on would turn a warning for one element into one for the entire span.
    const int32_t position = ObjectPositionOnSpan(object);
    if (position == 0) return kWarnEntryNoPosition;
    record.DistanceFrom = record.DistanceTo = position;
  }
  record.EsrOne = StationCodeOf(esrA, numberA);
  record.EsrTwo = StationCodeOf(esrB, numberB);
  if (numberA == 0) numberA = StationIndexByCode(record.EsrOne);
  if (numberB == 0) numberB = StationIndexByCode(record.EsrTwo);
  int result = 0;
  {
    // The dialog writes into this record directly. The inner block ends the dialog, and with it a
    // window still open, before the record is sent to the road.
    CWarnToSpan_Dlg dialog(owner, record, numberA, numberB);
    result = dialog.Execute();
  }
  if (result == kWarnCancelDialog || result == 2 || result != kWarnAccept) return kWarnEntryCancelled;
  return EntryResult(RoadEnterWarning(record, road));
}

// The caller supplies a prepared record, and both of its stations must be known. The dialog edits
// that record in place, so fields may have changed even when the result is kWarnEntryCancelled.
int EnterSpanWarningWith(wl::TWindow* owner, WarningRecord& record, CommandRoad* road) {
  const int32_t numberA = StationIndexByCode(record.EsrOne), numberB = StationIndexByCode(record.EsrTwo);
  if (numberA == 0 || numberB == 0) return kWarnEntryNoObject;
  int result = 0;
  {
    CWarnToSpan_Dlg dialog(owner, record, numberA, numberB);
    result = dialog.Execute();
  }
  if (result != kWarnAccept) return kWarnEntryCancelled;
  return EntryResult(RoadEnterWarning(record, road));
}

int EnterStationWarning(wl::TWindow* owner, uint32_t object, CommandRoad* road) {
  if (!ValidAddress(object)) return kWarnEntryNoObject;
  const o_base element(object);
  if (element.Address() == 0) return kWarnEntryNoObject;
  const int nature = element.OBJ_NATURE;
  // These four natures are the ones for which CWarnToStation_Dlg has a kind text; a new nature
  // would have to be added in both places.
  if (nature != 1 && nature != 2 && nature != 4 && nature != 8) return kWarnEntryWrongKind;
  const int32_t station = element.StationNumber();
  WarningRecord record = FreshWarningRecord();
  record.Type = 1;
  record.EsrOne = StationCodeOf(0, station);
  record.EsrTwo = 0;
  // In a station warning DistanceFrom carries the object's address and not a position, and EsrTwo
  // stays 0 because there is no second station. Code that reads distances must look at the station
  // codes first.
  record.DistanceFrom = static_cast<int32_t>(object);
  int result = 0;
  {
    CWarnToStation_Dlg dialog(owner, record, station, object);
    result = dialog.Execute();
  }
  if (result != kWarnAccept) return kWarnEntryCancelled;
  return EntryResult(RoadEnterWarning(record, road));
}

int EnterStationWarningForWay(wl::TWindow* owner, WarningRecord& record, int32_t way, int32_t park,
                              CommandRoad* road) {
  const int32_t station = StationIndexByCode(record.EsrOne);
  if (station == 0) return kWarnEntryNoObject;
  const int32_t code = StationCodeByIndex(station);
  uint32_t object = 0;
  for (const uint32_t each : StationWayTrackElements(code, park, way)) {
    // The first element of nature 1 on the way stands for the whole way. If the list holds none,
    // object stays 0 and the entry ends below.
    if (o_base(each).OBJ_NATURE != 1) continue;
    object = each;
    break;
  }
  if (object == 0) return kWarnEntryNoObject;
  const o_base element(object);
  record.DistanceFrom = static_cast<int32_t>(object);
  std::memset(record.ObjName, 0, sizeof record.ObjName);
  // At most one byte less than the field's width is copied into the zeroed field, so the name
  // stays terminated even when the source fills its own width.
  std::memcpy(record.ObjName, element.OBJNAME, std::min(sizeof record.ObjName - 1, sizeof element.OBJNAME));
  int result = 0;
  {
    CWarnToStation_Dlg dialog(owner, record, station, object);
    result = dialog.Execute();
  }
  if (result != kWarnAccept) return kWarnEntryCancelled;
  return EntryResult(RoadEnterWarning(record, road));
}

int EnterTrainWarning(wl::TWindow* owner, uint32_t unit, CommandRoad* road) {
  recstore::PeRec pe{};
  if (!ReadUnit(unit, pe)) return kWarnEntryNoObject;
  WarningRecord record = FreshWarningRecord();
  record.Type = 1;
  // A train warning reuses the place fields: DistanceFrom holds the unit, DistanceTo the train
  // number, and Way is -1.
  record.DistanceFrom = static_cast<int32_t>(unit);
  record.DistanceTo = pe.NOMER_PE;
  record.Way = -1;
  std::memcpy(record.IndexPE, pe.INDEX_PE, sizeof record.IndexPE);
  // The index field need not end in a zero byte when it is full, so its length is bounded by the
  // field's width.
  const std::string index(pe.INDEX_PE, strnlen(pe.INDEX_PE, sizeof pe.INDEX_PE));
  int result = 0;
  {
    CWarnToTrain_Dlg dialog(owner, record, pe.NOMER_PE, index);
    result = dialog.Execute();
  }
  if (result != kWarnAccept) return kWarnEntryCancelled;
  return EntryResult(RoadEnterWarning(record, road));
}

// The object passed in is returned on all paths, so the result does not tell whether a comment was
// entered.
uint32_t CommentOnGraph(wl::TWindow* owner, uint32_t object, int32_t esrA, int32_t esrB,
                        const WarningRecord* existing, int32_t service, CommandRoad* road) {
  const bool withObject = ValidAddress(object);
  if (!withObject && esrA == 0) return object;
  int32_t first = 0, second = 0;
  if (!withObject) {
    first = StationIndexByCode(esrA);
    second = esrB != 0 ? StationIndexByCode(esrB) : 0;
  } else {
    const o_base element(object);
    if (element.OBJ_NATURE == 1 && element.OBJTYPE == 1) {
      const uint32_t ends = SpanBoundaryCodes(object);
      first = static_cast<int32_t>(ends >> 16);
      second = static_cast<int32_t>(ends & 0xFFFF);
    } else {
      first = element.StationNumber();
    }
  }
  WarningRecord record = FreshWarningRecord();
  std::string caption;
  if (existing != nullptr) {
    caption = Ui("Ввод пометки на ГИД");
    record = *existing;
  } else {
    record.Type = 2;
    record.EsrOne = StationCodeOf(0, first);
    char text[256];
    if (second != 0) {
      record.EsrTwo = StationCodeOf(0, second);
      const char* pair = StationPairText(record.EsrOne, record.EsrTwo);
      std::snprintf(text, sizeof text, "Ввод комментария на перегон %s", pair != nullptr ? pair : "");
    } else {
      const std::string name = StationDisplayName(record.EsrOne);
      if (name.empty()) return object;
      std::snprintf(text, sizeof text, "Ввод комментария на станцию %s", name.c_str());
      record.DistanceFrom = static_cast<int32_t>(object);
    }
    caption = Ui(text);
    record.TimeStart = GameClock::Instance().CurrentGameTime();
    record.TimeEnd = kWarningUntilCancelled;
    record.Org = service;
  }
  // Accepting an empty text enters nothing. A record given as existing was copied above, so the
  // caller's own stays as it was, and it is sent as a new entry rather than as a change.
  if (RunWarningCommentDialog(owner, record, caption) == kWarnAccept && WarningHasComment(record))
    RoadEnterWarning(record, road);
  return object;
}

void OpenWarningWindow(wl::TWindow* owner, WarningRecord& record, CommandRoad* road) {
  // For a comment the place is found from the fields: EsrTwo set means a span, EsrOne alone a
  // station, neither a train. If no name can be built, no window opens. The one answer acted on is
  // the cancellation.
  if (record.Type == 2) {
    char text[256];
    if (record.EsrTwo != 0) {
      const char* pair = StationPairText(record.EsrOne, record.EsrTwo);
      if (pair == nullptr || pair[0] == '\0') return;
      std::snprintf(text, sizeof text, "Перегон %s", pair);
    } else if (record.EsrOne != 0) {
      const std::string name = StationDisplayName(record.EsrOne);
      if (name.empty()) return;
      std::snprintf(text, sizeof text, "Станция %s", name.c_str());
    } else {
      const std::string index(record.IndexPE, strnlen(record.IndexPE, sizeof record.IndexPE));
      if (index.empty()) return;
      std::snprintf(text, sizeof text, "Поезд %d %s %s", static_cast<int>(record.DistanceTo), " ", index.c_str());
    }
    if (RunWarningCommentDialog(owner, record, Ui(text)) == kWarnCancelTrainWarning) RoadCancelWarning(record, road);
    return;
  }
  WarningDisplayText display{};
  if (record.Type == 1) FormatTrackWorkWindow(display, record, false);
  const uint32_t before = WarningCommentBlock(record);
  const int result = ShowWarningView(owner, record, display);
  const uint32_t after = WarningCommentBlock(record);
  // A block that differs after the view was made there: 5 before and 9 after gives own 9, while 5
  // and 5 gives 0. RoadChangeWarning needs this to know what it may release.
  const uint32_t own = after != before ? after : 0;
  switch (result) {
    case kWarnCancelWarning: {
      const int32_t end = AskCancelTime(owner, GameClock::Instance().CurrentGameTime(), record.TimeStart,
                                        IsTrackWorkWindow(record) ? kCancelTimeWindow : kCancelTimeWarning);
      // An end of 0 sends nothing. Otherwise the cancellation is an ordinary change with a new
      // TimeEnd, not the cancel command.
      if (end != 0) {
        record.TimeEnd = end;
        RoadChangeWarning(record, own, road);
      }
      break;
    }
    case kWarnAccept: RoadChangeWarning(record, own, road); break;
    case kWarnCancelTrainWarning:
      // A train's warning keeps its times: its speed marks it cancelled.
      if (!WarningHasPlace(record)) record.Vpas = -1;
      else record.TimeEnd = record.TimeStart;
      // A warning with a place gets an end equal to its start and so covers no time. This also
      // goes as a change, which lets the stored entry keep its other fields.
      RoadChangeWarning(record, own, road);
      break;
    default: break;
  }
}

int ConfirmCancelWarning(wl::TWindow* owner) { return Ask(owner, "Вы действительно хотите отменить предупреждение?"); }

int ConfirmDeleteWarning(wl::TWindow* owner, bool window) {
  return Ask(owner, window ? "Вы действительно хотите удалить окно?" : "Вы действительно хотите удалить предупреждение?");
}

// ----------------------------------------------------------------- lookups

bool WarningRecordForObject(uint32_t object, uint8_t type, WarningRecord& record) {
  std::memset(&record, 0, sizeof record);
  if (!ValidAddress(object) || o_base(object).Address() == 0) return false;
  return GetWarningInfo(object, &record, type, 1) > 0;
}

bool WarningRecordQuery(uint32_t unit, int32_t number, uint8_t type, WarningRecord& record) {
  std::memset(&record, 0, sizeof record);
  // The search fills a local record, and the caller's is written only on success. When nothing is
  // found the caller has a zeroed record.
  WarningRecord found{};
  if (!FindTrainWarning(static_cast<int32_t>(unit), 0, number, type, &found)) return false;
  record = found;
  return true;
}

// The train number is read from the unit's record at each call, so the search uses the number the
// train has now.
bool TrainWarningOfUnit(uint32_t unit, WarningRecord& record) {
  recstore::PeRec pe{};
  if (!ReadUnit(unit, pe)) return false;
  return WarningRecordQuery(unit, pe.NOMER_PE, 1, record);
}

// ------------------------------------------------------------------ rights

bool rpccheckPeAccess(uint32_t unit, const char* workstation) {
  if (ExchangeMode() == Exchange::Pupil || unit == 0) return false;
  if (!IsUnitRecordAddress(unit) || !recstore::IsOpen()) return false;
  // Field mode skips the comparison of names, but only after the unit's address and the open
  // record store have been checked.
  if (ExchangeMode() == Exchange::Field) return true;
  // A peer's name is taken up to its field's width and terminated.
  const std::string name =
      workstation != nullptr ? std::string(workstation, strnlen(workstation, kWorkstationNameWidth)) : std::string();
  return rpccheckScenarioPe(static_cast<int32_t>(unit), name.c_str()) != 0;
}

// With a local model the check runs here, otherwise on the server. A failed call counts as no
// right, so a broken connection refuses the operation.
bool WorkstationMayOperatePe(uint32_t unit) {
  const std::string name = OwnWorkstationName();
  if (IsModelLocal()) return rpccheckPeAccess(unit, name.c_str());
  try {
    return rpcclient::rpccheckScenarioPe(static_cast<int32_t>(unit), name.c_str()) != 0;
  } catch (const rpc::CallError&) {
    return false;
  }
}

bool TrainMayGetWarning(uint32_t unit) {
  if (!WorkstationMayOperatePe(unit)) return false;
  recstore::PeRec pe{};
  // An unreadable unit must be refused here by itself: the negated search below would otherwise
  // take it for a train without a warning and return true.
  if (!ReadUnit(unit, pe)) return false;
  WarningRecord record{};
  return !WarningRecordQuery(unit, pe.NOMER_PE, 1, record);
}

namespace {
// In simulator mode the right alone is not enough, the train must also have a type 1 warning
// already. This is the reverse of TrainMayGetWarning, which demands that there is none.
bool TrainWarningAccessTest(uint32_t unit) {
  if (!WorkstationMayOperatePe(unit)) return false;
  if (!IsSimulatorMode()) return true;
  WarningRecord record{};
  return TrainWarningOfUnit(unit, record);
}
}  // namespace

// The test has internal linkage, so other code reaches it only through this registration.
void InstallWarningEntry() { SetTrainWarningAccess(&TrainWarningAccessTest); }

// An element of type 11 or 12 is replaced by its first slave. Anything else, including such an
// element without slaves, is returned unchanged.
uint32_t BoardOwnerObject(uint32_t object) {
  const o_base element(object);
  if (element.Address() == 0 || (element.OBJTYPE != 11 && element.OBJTYPE != 12)) return object;
  if (element.SlaveCount() > 0) return element.SlaveRecordAt(0);
  return object;
}
