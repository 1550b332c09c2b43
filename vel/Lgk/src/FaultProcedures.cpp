// The model interface's fault procedures that the fault process answers:
// adding events and changing statuses, the fault reports and lists, making
// a fault from a template, the hint flags and the event answers. The
// signatures are those of the interface's table (Net/ModelInterface.h).
//
// Each runs under the model lock (the interface's table takes it). On a
// pupil's workstation, or without the fault service, each answers 0.
// Who may call which (a pupil reports, signs and uses the "Исправный ..."
// templates at stations it controls; removing, completing or making faults
// and calling units are the teacher's session's) is checked on the command
// road before a routine runs (Net/ModelChangingProcedures.h), with the
// look-ups of Lgk/FaultStations.h.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/FaultStations.h"
#include "Net/ClientMessages.h"
#include "Net/ClientRights.h"
#include "Net/FaultListRenewal.h"
#include "Net/ModelInterface.h"
#include "Net/TeamFeature.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"

namespace {

// Control rights on a station (bits 2 and 4).
constexpr uint8_t kControlRights = 6;

FaultManagerFacade* Served() {
  if (ExchangeMode() == Exchange::Pupil) return nullptr;
  return GetFaultManager();
}

int32_t StationOfFault(const FaultManagerFacade& facade, const BodyFault& f) {
  const int32_t object = f.objectAddress != 0 ? f.objectAddress : (f.objects.empty() ? 0 : f.objects.front());
  if (object != 0) {
    const o_base o(static_cast<recstore::DbAddr>(object));
    if (o.Address() != 0) return o.StationNumber();
  }
  if (const FaultProcess* p = facade.Processes().ByKey(f.key)) return p->StationOfObject();
  return 0;
}

// A text into a buffer of *len bytes: len becomes the bytes written, the
// zero included; the text is cut to end inside the buffer. Nothing for a
// buffer of no bytes.
void TextOut(std::string_view text, int32_t* len, char* buffer) {
  if (len == nullptr || buffer == nullptr || *len <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(*len) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  *len = static_cast<int32_t>(n + 1);
}

FaultEvent EventOf(int32_t size, const char* header, const char* text) {
  FaultEvent e;
  if (size == static_cast<int32_t>(sizeof(FaultEventHead)) && header != nullptr) std::memcpy(&e.head, header, sizeof e.head);
  e.message = text ? text : "";
  if (e.head.gameTime == 0) e.head.gameTime = static_cast<int32_t>(SimSecond());
  return e;
}

bool IsHealthyTemplate(std::string_view name) { return name.starts_with("Исправный"); }

// The fault that holds event `number`, 0 for none.
int32_t FaultOfEvent(const FaultManagerFacade& facade, int32_t number) {
  int32_t key = 0;
  for (const auto& [k, event] : facade.Manager().ListEvents(255))
    if (event.number == number) key = k;
  return key;
}

}  // namespace

int32_t StationOfFaultKey(int32_t key) {
  FaultManagerFacade* facade = Served();
  const BodyFault* f = facade != nullptr && key != 0 ? facade->Manager().FindByKey(key) : nullptr;
  return f != nullptr ? StationOfFault(*facade, *f) : 0;
}

int32_t StationOfFaultEvent(int32_t number) {
  FaultManagerFacade* facade = Served();
  return facade != nullptr ? StationOfFaultKey(FaultOfEvent(*facade, number)) : 0;
}

bool IsFaultReportStatus(int32_t status) {
  return status == 0 || status == kStatusDetected || status == kStatusJournal;
}

bool IsHealthyFaultTemplate(const char* name) { return name != nullptr && IsHealthyTemplate(name); }

int32_t rpcfaultCallRepairTrain(const char* name, int32_t fault, int32_t unit, int32_t target) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr) return 0;
  if (fault != 0) {
    facade->SendRepairText(name ? name : "", fault, unit);
  } else if (unit != 0) {
    FaultModelServices* services = TheFaultModelServices();
    if (services == nullptr)
      LogError("Вызов \"%s\" единицы %d без модели движения", name ? name : "", static_cast<int>(unit));
    else
      services->CallUnitTo(unit, name ? name : "", target);
  }
  return 1;
}

// Procedure 35: an event of a fault, with a status change first.
int32_t rpcfaultCreate(int32_t fault, int32_t size, const char* header, const char* text, int32_t status) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || fault == 0 || text == nullptr || *text == 0) return 0;
  Heaven& h = facade->Manager();
  BodyFault* f = h.FindByKey(fault);
  if (f == nullptr) return 0;
  switch (status) {
    case 0: break;
    case kStatusDeleted:
      // Completed first: the object is released while the fault is there.
      facade->CompleteFault(fault);
      h.DeleteFault(fault);
      break;
    case kStatusRepaired: case kStatusRepairedToo:
      facade->CompleteFault(fault);
      h.SetFaultStatus(fault, status);
      break;
    default: h.SetFaultStatus(fault, status); break;
  }
  return h.AddEvent(fault, EventOf(size, header, text));
}

int32_t rpcfaultCreateByText(const char* text) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || text == nullptr || *text == 0) return 0;
  FaultEvent e = FaultEvent::Screen(text);
  e.head.kind = 0;
  e.head.state = 0;
  e.head.gameTime = static_cast<int32_t>(SimSecond());
  return facade->Manager().AddEvent(0, std::move(e));
}

int32_t rpcfaultGetObjectFaultByName(const char* name, int32_t* fault) {
  *fault = 0;
  if (Served() == nullptr || name == nullptr) return 0;
  const o_base object(std::string(name), true);
  if (object.Address() == 0) return 0;
  return rpcfaultGetObjectFault(static_cast<int32_t>(object.Address()), fault);
}

int32_t rpcfaultGetEventText(int32_t fault, int32_t index, int32_t size, char* row, int32_t* len, char* text) {
  FaultManagerFacade* facade = Served();
  BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr || index < 0 || index >= f->EventCount(true)) return 0;
  const std::vector<FaultEvent> events = facade->Manager().EventsOf(fault, 255);
  const FaultEvent& e = events[static_cast<size_t>(index)];
  const FaultEventRecord record = MakeFaultEventRecord(e);
  if (row != nullptr && size > 0) std::memcpy(row, &record, std::min<size_t>(static_cast<size_t>(size), sizeof record));
  TextOut(e.message, len, text);
  return 1;
}

int32_t rpcfaultGetText(int32_t fault, int32_t* len, char* text) {
  FaultManagerFacade* facade = Served();
  const BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr) return 0;
  TextOut(f->GetComment(), len, text);
  return 1;
}

int32_t rpcfaultGetState(int32_t fault, int32_t* status) {
  *status = 0;
  FaultManagerFacade* facade = Served();
  const BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr) return 0;
  *status = f->status;
  return 1;
}

// Procedure 47: the repair's status text.
int32_t rpcfaultGetHint(int32_t fault, int32_t* len, char* text) {
  FaultManagerFacade* facade = Served();
  std::string hint;
  if (facade == nullptr || !facade->Messenger().RepairHint(fault, hint)) return 0;
  TextOut(hint, len, text);
  return 1;
}

// Procedure 49: a pupil's call of a duty for a fault.
int32_t rpcfaultReport(int32_t duty, int32_t fault, int32_t size, const char* header, const char* text) {
  FaultManagerFacade* facade = Served();
  const BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr) return 0;
  facade->Messenger().ReportCall(duty, fault, EventOf(size, header, text));
  return 1;
}

// Procedure 50: the repair clock runs from the first hint asked for.
int32_t rpcfaultRequestHint(int32_t fault) {
  FaultManagerFacade* facade = Served();
  FaultProcess* p = facade ? facade->Processes().ByKey(fault) : nullptr;
  if (p == nullptr) return 0;
  if (p->Repair() != nullptr) p->Repair()->StartClock();
  return 1;
}

// Procedure 51: a duty's answer, recorded and resuming the duty's group.
int32_t rpcfaultSetDuty(int32_t fault, int32_t size, const char* header, const char* text) {
  FaultManagerFacade* facade = Served();
  FaultProcess* p = facade ? facade->Processes().ByKey(fault) : nullptr;
  if (p == nullptr) return 0;
  const BodyFault* f = facade->Manager().FindByKey(fault);
  if (f == nullptr) return 0;
  const FaultEvent event = EventOf(size, header, text);
  facade->Manager().AddEvent(fault, event);
  if (p->Repair() != nullptr) p->Repair()->Answer(event);
  return 1;
}

int32_t rpcfaultGetName(int32_t fault, int32_t* len, char* text) {
  FaultManagerFacade* facade = Served();
  const BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr) return 0;
  TextOut(f->templateName, len, text);
  return 1;
}

int32_t rpcfaultGetReport(int32_t fault, int32_t alsoRemoved, int32_t size, char* item, int32_t* len1, char* name,
                          int32_t* len2, char* text2, int32_t* len3, char* text3) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || size < static_cast<int32_t>(sizeof(FaultListItem)) || item == nullptr) return 0;
  const BodyFault* f = facade->Manager().FindByKey(fault);
  if (f == nullptr && alsoRemoved != 0) f = facade->Manager().FindRemovedByKey(fault);
  if (f == nullptr) return 0;
  FaultListTexts texts;
  const FaultListItem record = MakeFaultListItem(*f, &facade->Processes(), &texts);
  std::memcpy(item, &record, sizeof record);
  TextOut(texts.name, len1, name);
  TextOut(texts.objects, len2, text2);
  TextOut(texts.criteria, len3, text3);
  return 1;
}

int32_t rpcfaultGetFullList(int32_t* n, int32_t* ids, int32_t stationCode, int32_t hauls, int32_t minStatus) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || n == nullptr) return 0;
  const Heaven& h = facade->Manager();
  if (h.Count() == 0) return 0;
  const int32_t room = std::max<int32_t>(*n, 0);
  int32_t listed = 0;
  for (size_t i = 0; i < h.Count() && listed < room; ++i) {
    const BodyFault& f = *h.At(i);
    if (f.status < minStatus) continue;
    if (stationCode > 0 || hauls > 0) {
      const int32_t object = f.objectAddress != 0 ? f.objectAddress : (f.objects.empty() ? 0 : f.objects.front());
      if (!f.unitBehaviour.empty() || object == 0) continue;
      const o_base o(static_cast<recstore::DbAddr>(object));
      if (o.Address() == 0) continue;
      if (hauls > 0) {
        // Faults on the hauls next to the station: approach sections one
        // of whose haul's end stations is the station of the code (any
        // haul without a station code).
        if (qz::Value(o.OBJTYPE) != 1) continue;
        const uint32_t ends = SpanBoundaryCodes(static_cast<uint32_t>(object));
        if (ends == 0) continue;
        if (stationCode > 0) {
          const std::vector<uint8_t>& numbers = StationNumbersOfCode(stationCode);
          const auto bounds = [&](uint32_t n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); };
          if (!bounds(ends & 0xFFFF) && !bounds(ends >> 16)) continue;
        }
      } else if (StationCode(o.StationNumber()) != stationCode) {
        continue;
      }
    }
    ids[listed++] = f.key;
  }
  *n = listed;
  return listed > 0 ? 1 : 0;
}

// Procedure 55: a fault made on an object from a named template.
int32_t rpcfaultFind(int32_t* fault, const char* templateName, int32_t objectKey, int32_t unitKey) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || templateName == nullptr) return 0;
  Heaven& h = facade->Manager();
  const BodyFault* t = h.Templates().FindByName(templateName);
  if (t != nullptr) {
    BlankFault_t blank("", "", objectKey, static_cast<int32_t>(SimSecond()));
    blank.MergeTemplate(*t);
    blank.templateName = templateName;
    blank.Finalize();
    const int32_t key = h.Add(blank, unitKey);
    BodyFault& made = *h.FindByKey(key);
    made.names.insert(made.names.begin(), std::string(templateName) + "(" + std::to_string(key) + ")");
    facade->RecordFault(made);
    facade->ScheduleStart(made.start, key);
    *fault = key;
  }
  facade->Tick(static_cast<int32_t>(SimSecond()));
  return 1;
}

int32_t rpcfaultSetText(int32_t fault, const char* text) {
  FaultManagerFacade* facade = Served();
  BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr || text == nullptr) return 0;
  f->comment += text;
  return 1;
}

int32_t rpcfaultCheckPe(int32_t key) {
  FaultManagerFacade* facade = GetFaultManager();
  const BodyFault* f = facade ? facade->Manager().FindActiveFaultOn(key) : nullptr;
  const FaultProcess* p = f ? facade->Processes().ByKey(f->key) : nullptr;
  return p ? p->stateValue : -1;
}

namespace {

// The object's current fault has its process: it is under way.
bool FaultUnderWay(const FaultManagerFacade& facade, recstore::DbAddr object) {
  const BodyFault* f = facade.Manager().FindActiveFaultOn(static_cast<int32_t>(object));
  return f != nullptr && facade.Processes().ByKey(f->key) != nullptr;
}

}  // namespace

// Procedure 82: whether the object (the master of its state) or, for a
// track section, one of the switches of its set has a fault under way.
// Nothing is faulty against the field equipment or on a pupil's
// workstation.
int32_t rpcisObjectFaulty(int32_t object) {
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Field || mode == Exchange::Pupil || object == 0) return 0;
  const FaultManagerFacade* facade = GetFaultManager();
  if (facade == nullptr) return 0;
  const o_base asked(static_cast<recstore::DbAddr>(object));
  if (asked.Address() == 0) return 0;
  const recstore::DbAddr master = asked.Find();
  const o_base real = master != 0 && master != asked.Address() ? o_base(master) : asked;
  if (real.Address() == 0) return 0;
  if (FaultUnderWay(*facade, real.Address())) return 1;
  if ((real.OBJ_NATURE & 1) == 0) return 0;
  for (long n = 0; n < real.SlaveCount(); ++n) {
    o_base member;
    if (real.SlaveAt(n, member) && (member.OBJ_NATURE & 4) != 0 && FaultUnderWay(*facade, member.Address())) return 1;
  }
  return 0;
}

// Procedure 73: the duties the fault's repair groups call (the automatic
// ones left out), in group order.
int32_t rpcfaultGetPeFaults(int32_t fault, int32_t* n, int32_t* codes) {
  FaultManagerFacade* facade = Served();
  const BodyFault* f = facade ? facade->Manager().FindByKey(fault) : nullptr;
  if (f == nullptr || n == nullptr) return 0;
  const int32_t room = std::max<int32_t>(*n, 0);
  int32_t listed = 0;
  for (const RepairGroup& g : f->repairs) {
    if (listed >= room) break;
    DutyRecord d;
    if (g.flag == 1 || !DutyByName(g.duty, d)) continue;
    codes[listed++] = d.code;
  }
  *n = listed;
  return listed;
}

// Procedure 74: the duties whose groups have not begun, in group order.
int32_t rpcfaultGetDuties(int32_t fault, int32_t* n, int32_t* codes) {
  FaultManagerFacade* facade = Served();
  const FaultProcess* p = facade ? facade->Processes().ByKey(fault) : nullptr;
  if (n == nullptr) return 0;
  const size_t room = static_cast<size_t>(std::max<int32_t>(*n, 0));
  const std::vector<int32_t> duties =
      p != nullptr && p->Repair() != nullptr && codes != nullptr ? p->Repair()->DutiesNotStarted(room)
                                                                 : std::vector<int32_t>();
  std::copy(duties.begin(), duties.end(), codes);
  *n = static_cast<int32_t>(duties.size());
  return *n;
}

namespace {
int32_t ProcessFlag(int32_t fault, int32_t set, uint8_t FaultProcess::* flag) {
  FaultManagerFacade* facade = Served();
  FaultProcess* p = facade ? facade->Processes().ByKey(fault) : nullptr;
  if (p == nullptr) return 0;
  if (set != 0) p->*flag = 1;
  return p->*flag;
}
}  // namespace

int32_t rpcfaultSetDutyState(int32_t fault, int32_t set) { return ProcessFlag(fault, set, &FaultProcess::hintUsed); }
int32_t rpcfaultSetDutyFlag2(int32_t fault, int32_t set) { return ProcessFlag(fault, set, &FaultProcess::workersShown); }

int32_t rpcfaultRepairRequest(const char* text, int32_t fault) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr) return 0;
  facade->SendRepairText(text ? text : "", fault, 0);
  return 1;
}

// A locomotive with the fault ran into a depot: the fault's process gets the
// event as a repair text, as procedure 77 hands one over. Nothing on a
// pupil's workstation and for a fault that has no process.
bool rpcsetDepotLoco(int32_t fault, const char* eventName) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || fault == 0 || eventName == nullptr || facade->Processes().ByKey(fault) == nullptr)
    return false;
  facade->SendRepairText(eventName, fault, 0);
  return true;
}

// Procedure 78: whether the fault's repair waits for the text.
int32_t rpcfaultListsText(const char* text, int32_t fault, int32_t* awaited) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr) return 0;
  if (awaited != nullptr) *awaited = facade->IsRepairTextAwaited(text ? text : "", fault) ? 1 : 0;
  return 1;
}

// Procedure 79: the answer of an event.
int32_t rpcfaultSetStationText(int32_t number, int32_t duty, const char* name) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr) return 0;
  FaultEvent e;
  if (!facade->Manager().GetEvent(0, number, e)) return 0;
  std::memset(e.head.signerSurname, 0, sizeof e.head.signerSurname);
  if (name != nullptr) std::memcpy(e.head.signerSurname, name, strnlen(name, sizeof e.head.signerSurname));
  e.head.signerPost = duty;
  e.head.signTime = static_cast<int32_t>(SimSecond());
  return facade->Manager().ReplaceEvent(nullptr, e) ? 1 : 0;
}

// Procedure 80: the pause time of a duty's group, in all and spent; the
// outputs stay as they came without such a group.
int32_t rpcfaultGetRepairTrain(int32_t fault, int32_t duty, int32_t* total, int32_t* spent) {
  FaultManagerFacade* facade = Served();
  const FaultProcess* p = facade ? facade->Processes().ByKey(fault) : nullptr;
  if (p == nullptr) return 0;
  int32_t t = 0, s = 0;
  if (p->Repair() != nullptr && p->Repair()->GroupTimes(duty, t, s)) {
    if (total != nullptr) *total = t;
    if (spent != nullptr) *spent = s;
  }
  return 1;
}

int32_t rpcfaultGetRecord(int32_t number, FaultListEntry* out) {
  std::memset(out, 0, sizeof *out);
  FaultManagerFacade* facade = Served();
  FaultEvent e;
  if (facade == nullptr || !facade->Manager().GetEvent(0, number, e)) return 0;
  FaultListTransferRecord rec;
  std::memset(&rec, 0, sizeof rec);
  e.ToTransfer(rec);
  for (const auto& [key, event] : facade->Manager().ListEvents(255))
    if (event.number == number) rec.faultKey = key;
  std::memcpy(out, &rec, sizeof rec);
  return 1;
}

// Procedure 90: the signed header of an event of a fault.
int32_t rpcfaultApply(int32_t number, int32_t size, const char* header) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || size != static_cast<int32_t>(sizeof(FaultEventHead)) || header == nullptr) return 0;
  int32_t key = FaultOfEvent(*facade, number);
  const BodyFault* f = key != 0 ? facade->Manager().FindByKey(key) : nullptr;
  if (f == nullptr) return 0;
  FaultEvent e;
  if (!facade->Manager().GetEvent(key, number, e)) return 0;
  std::memcpy(&e.head, header, sizeof e.head);
  if (!facade->Manager().ReplaceEvent(&key, e)) return 0;
  // The pupils who control the fault's station refresh their lists of it.
  const int32_t station = StationOfFault(*facade, *f);
  const bool told =
      station > 0 && SendToClientsWithRights(&key, sizeof key, 'j', StationCode(station), kControlRights);
  RenewFaultLists(key);
  if (FaultProcess* p = facade->Processes().ByKey(key); p != nullptr && p->Repair() != nullptr) p->Repair()->Answer(e);
  return told ? 1 : 0;
}

// Procedure 132: the faults of a station as 274-byte records (the list
// record and the process's two flags).
int32_t rpcfaultGetSubstrate(int32_t stationCode, int32_t minStatus, int32_t size, char* items) {
  FaultManagerFacade* facade = Served();
  if (facade == nullptr || stationCode == 0) return 0;
  constexpr size_t kItem = sizeof(FaultListItem) + 2;
  const size_t room = size > 0 && items != nullptr ? static_cast<size_t>(size) / kItem : 0;
  const Heaven& h = facade->Manager();
  int32_t count = 0;
  for (size_t i = 0; i < h.Count(); ++i) {
    const BodyFault& f = *h.At(i);
    if (!f.unitBehaviour.empty() || f.status < minStatus) continue;
    const int32_t station = StationOfFault(*facade, f);
    if (station <= 0 || StationCode(station) != stationCode) continue;
    if (static_cast<size_t>(count) < room) {
      const FaultListItem item = MakeFaultListItem(f, &facade->Processes());
      char* at = items + static_cast<size_t>(count) * kItem;
      std::memcpy(at, &item, sizeof item);
      const FaultProcess* p = facade->Processes().ByKey(f.key);
      at[sizeof item] = static_cast<char>(p ? p->hintUsed : 0);
      at[sizeof item + 1] = static_cast<char>(p ? p->workersShown : 0);
    }
    ++count;
  }
  return count;
}
