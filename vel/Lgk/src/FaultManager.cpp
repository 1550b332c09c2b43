/*
 * Schedules faults by simulation time, turns the due ones into running processes, and saves and
 * restores the fault state of a game. Start times wait in starts_ and releases in stops_;
 * SecondPassed drains both through Tick before the messenger and the wake get the same second.
 * Object and unit events go to the criteria, while questions about permitted states and actions go
 * to the registry. The free functions that need the facade take it from the current game slot and
 * give up when there is none. A load is parsed whole into new objects before the running ones are
 * replaced.
 */
#include "Lgk/FaultManager.h"

#include <cstring>
#include <ctime>

#include <algorithm>

#include "Lgk/Crowd.h"
#include "Lgk/FaultFile.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/FaultRecords.h"
#include "Simulate/SimulationClock.h"
#include "Se/o_base.h"
#include "qzlib/Packed.h"
#include "recstore/schema.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/parse_error.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

// The game's facade; empty until the fault service starts.
struct FaultService {
  std::unique_ptr<FaultManagerFacade> facade;
};
constinit const GameSlot<FaultService> kFaultService("fault service");

// The header line is read up to its zero, at most this many letters.
constexpr size_t kHeaderLetters = 63;
constexpr const char* kVersion = "01.00";

// The header's "ver=" test; the bytes read.
size_t CheckHeader(qz::ByteReader& r) {
  std::string text;
  while (text.size() < kHeaderLetters) {
    const uint8_t c = r.U8();
    // A block that ends before the header's zero is refused here, not taken as a short header.
    if (!r.ok()) faultfile::Damaged();
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  const size_t at = text.find("ver=");
  if (at == std::string::npos) throw ParseErrorText(101, true);
  // Everything after "ver=" has to equal the version, so the version must stay the last field of
  // the header: "ver=01.00 x" is refused with 102.
  if (text.substr(at + 4) != kVersion) throw ParseErrorText(102, true);
  return r.Position();
}

}  // namespace

namespace {
FaultModelServices* g_modelServices = nullptr;  // set once by the start-up
}  // namespace

// Keeps the bare pointer without owning it, so the services must outlive their use here. Callers
// test for null and log instead of moving units.
void SetFaultModelServices(FaultModelServices* services) { g_modelServices = services; }
FaultModelServices* TheFaultModelServices() { return g_modelServices; }

FaultManagerFacade* GetFaultManager() {
  // Two cases come out as null: no service found in the slot, and a service whose facade has not
  // been started.
  FaultService* s = kFaultService.FindIn(GameSlots::Current());
  return s ? s->facade.get() : nullptr;
}

FaultFacade* CreateFaultFacade() { return GetFaultManager(); }

void CreateFaultObjects() {}

FaultManagerFacade* StartGameFaultManager(IUnknown* reports) {
  FaultService& s = *kFaultService;
  // A second start in the same game keeps the facade with its faults and replaces only the
  // reports.
  if (!s.facade) s.facade = std::make_unique<FaultManagerFacade>();
  s.facade->SetReports(reports);
  return s.facade.get();
}

FaultManagerFacade::FaultManagerFacade() : heaven_(std::make_unique<Heaven>(this)) {}

FaultManagerFacade::~FaultManagerFacade() {
  starts_.clear();
  stops_.clear();
  // The registry goes before the processes: a game that ends lets no unit
  // go, and the movement does not plan a unit of a game being torn down.
  registry_.Clear();
  processes_.Clear();
}

// Keeps starts_ in ascending time, which lets Tick look at the front alone. Equal times keep their
// order of arrival: with 10, 20, 30 waiting, a new 20 goes between the old 20 and 30.
void FaultManagerFacade::ScheduleStart(int32_t start, int32_t key) {
  auto at = starts_.begin();
  while (at != starts_.end() && at->first <= start) ++at;
  starts_.insert(at, {start, key});
}

// Only queues the key; the process can still be found by key until the next Tick removes it.
void FaultManagerFacade::QueueFaultRelease(int32_t key) { stops_.push_back(key); }

void FaultManagerFacade::ScheduleStop(int32_t key) {
  // Drops every waiting entry of the key, so a fault stopped before its time does not start later.
  starts_.remove_if([key](const std::pair<int32_t, int32_t>& e) { return e.second == key; });
  // A fault turned off lets its object go as its repair would: removing the
  // process alone left the object as the fault had driven it.
  if (FaultProcess* process = processes_.ByKey(key)) process->GiveObjectBack();
  QueueFaultRelease(key);
}

void FaultManagerFacade::Tick(int32_t now) {
  // Takes overdue entries as well as those due now: at 100, starts of 90 and 100 go and 101 stays.
  // The entry is popped before the process is created, so the list is already consistent if that
  // work schedules another start.
  while (!starts_.empty() && starts_.front().first <= now) {
    const int32_t key = starts_.front().second;
    starts_.pop_front();
    BodyFault* fault = heaven_->FindByKey(key);
    heaven_->SetFaultStatus(key, kStatusStarted);
    if (fault != nullptr) processes_.Create(*fault);
  }
  // Releases come after starts, so a key that is in both queues gets its process and loses it
  // within the same call.
  while (!stops_.empty()) {
    const int32_t key = stops_.front();
    stops_.pop_front();
    processes_.Remove(key);
  }
}

void FaultManagerFacade::SecondPassed(int32_t gameSecond) {
  Tick(gameSecond);
  messenger_.Step(gameSecond);
  wake_.Walk(gameSecond);
}

bool FaultManagerFacade::FaultRuleMatchObject(const recstore::PeRec& unit, int32_t unitAddress, int kind) {
  const int32_t head = static_cast<int32_t>(qz::Value(unit.G_PE));
  const int32_t tail = static_cast<int32_t>(qz::Value(unit.H_PE));
  switch (kind) {
    case 0: case 7: case 9: case 10: case 11: {
      // Both ends are evaluated into variables first, so the tail's criteria get the event even
      // when the head has already matched; a single || expression would skip them. An end of zero
      // is not asked.
      const bool byHead = head != 0 && criteria_.UnitEvent(head, unit, unitAddress);
      const bool byTail = tail != 0 && criteria_.UnitEvent(tail, unit, unitAddress);
      return byHead || byTail;
    }
    case 3: return head != 0 && criteria_.UnitEvent(head, unit, unitAddress);
    case 4: return tail != 0 && criteria_.UnitEvent(tail, unit, unitAddress);
    default: return false;
  }
}

bool FaultManagerFacade::IsRepairTextAwaited(const std::string& text, int32_t fault) const {
  const FaultProcess* p = processes_.ByKey(fault);
  if (p == nullptr || p->Repair() == nullptr) return false;
  const std::vector<std::string> awaited = p->Repair()->AwaitedTexts();
  return std::find(awaited.begin(), awaited.end(), text) != awaited.end();
}

void FaultManagerFacade::DispatchSpecialUnit(const std::string& group, int32_t fault) {
  const FaultProcess* p = processes_.ByKey(fault);
  if (p == nullptr) return;
  // The unit is the target if the process has one, otherwise its object.
  const int32_t target = p->Unit() != 0 ? p->Unit() : p->Object();
  FaultModelServices* services = TheFaultModelServices();
  if (services == nullptr) {
    LogError("Неисправность %d: вызов \"%s\" без модели движения", static_cast<int>(fault), group.c_str());
    return;
  }
  services->CallUnitsTo(group, target, group == "НВП");
}

void FaultManagerFacade::StateChanged(uint8_t newState, uint8_t oldState, int32_t index) {
  criteria_.ObjectChanged(newState, oldState, index);
}

void FaultManagerFacade::SendRepairText(const std::string& text, int32_t fault, int32_t unit) {
  processes_.SendText(text, fault, unit);
}

bool FaultManagerFacade::ReportUnitArrival(int32_t place, const std::string& text, const std::string& group,
                                           int32_t unit) {
  // A process without a unit or object holds zero there, so a zero place would match it by
  // accident.
  if (place == 0) return false;
  FaultProcess* process = nullptr;
  for (size_t i = 0; i < processes_.Size() && process == nullptr; ++i) {
    FaultProcess* p = processes_.At(i);
    // The first process in list order wins, and only one whose repair has groups counts.
    if (p->Repair() != nullptr && !p->Repair()->Groups().empty() && (p->Unit() == place || p->Object() == place))
      process = p;
  }
  if (process == nullptr) return false;
  FaultEvent e;
  e.message = text;
  e.head.kind = 1;
  e.head.journal = kJournalScreen;
  e.head.state = 0;
  e.head.gameTime = static_cast<int32_t>(SimSecond());
  DutyRecord duty{};
  // An unknown group leaves the author's post at its default; the event is still delivered.
  if (DutyByName(group, duty)) e.head.authorPost = duty.code;
  process->ReceiveEvent(std::move(e));
  process->StreamSend(group + "+", unit);
  return true;
}

bool FaultManagerFacade::CompleteFault(int32_t fault) {
  FaultProcess* p = processes_.ByKey(fault);
  if (p == nullptr) return false;
  p->CompleteRepair();
  return true;
}

bool FaultManagerFacade::CompleteRepair(int32_t objectKey) {
  // Goes from object to active fault to process: a fault that has no process yet gives false.
  const BodyFault* f = heaven_->FindActiveFaultOn(objectKey);
  return f != nullptr && CompleteFault(f->key);
}

bool FaultManagerFacade::CompleteUnitRepair(uint32_t unitKey) {
  return registry_.IsUnitFaulty(unitKey) && CompleteRepair(static_cast<int32_t>(unitKey));
}

bool RepairCrewArrive(uint32_t unit) {
  FaultManagerFacade* faults = GetFaultManager();
  return faults != nullptr && faults->CompleteUnitRepair(unit);
}

void ReplanReleasedUnit(uint32_t unit) {
  if (unit == 0) return;
  FaultModelServices* services = TheFaultModelServices();
  if (services == nullptr) {
    LogError("Единица %u отпущена неисправностью без модели движения", static_cast<unsigned>(unit));
    return;
  }
  services->ReevaluateUnit(static_cast<int32_t>(unit));
}

bool FaultManagerFacade::AllowsState(int32_t index, uint8_t state) {
  // The registry takes a 16-bit index. Without this test 65536 would be cut to 0 and get the
  // answer for another object; indexes outside the range are simply allowed.
  if (index < 0 || index > 0xFFFF) return true;
  return registry_.IsObjectActionAllowed(static_cast<uint16_t>(index), state);
}

bool FaultManagerFacade::AllowsUnitAction(uint32_t unitAddress, int32_t value) {
  return registry_.IsUnitActionAllowed(unitAddress, value);
}

std::string FaultManagerFacade::SaveBlock() const {
  qz::ByteWriter w;
  char when[32] = {};
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  // The time is UTC and takes 18 letters. It is informative only, since the header check looks for
  // nothing but the version.
  strftime(when, sizeof when, "%d.%m.%y  %H:%M:%S", &utc);
  const std::string header = std::string("Неисправности:") + " time=" + when + " ver=" + kVersion;
  // The extra byte is the zero at which CheckHeader stops. The header must stay under 63 bytes, or
  // that zero is left unread and the faults are read from the wrong place. The part after the
  // title takes 6 + 18 + 5 + 5 = 34.
  w.Bytes(header.c_str(), header.size() + 1);
  // Faults go before processes because loading the processes needs the faults already read.
  heaven_->Save(w);
  processes_.Save(w);
  return w.Take();
}

namespace {

// The block read into new objects; the reader left after it. The saved
// crews set the crew counter as they are read; a refused block gives it
// back.
void ParseFaultBlock(qz::ByteReader& r, std::unique_ptr<Heaven>& heaven, FaultProcessList& processes) {
  const int32_t crewCounter = RepairCrewCounter();
  try {
    CheckHeader(r);
    heaven = std::make_unique<Heaven>(nullptr);
    heaven->Load(r);
    processes.Load(*heaven, r);
    // Catches a block that ran out somewhere inside the two loads.
    if (!r.ok()) faultfile::Damaged();
  } catch (...) {
    RepairCrewCounter() = crewCounter;
    throw;
  }
}

}  // namespace

size_t FaultManagerFacade::CheckBlock(std::string_view block) {
  qz::ByteReader r(block);
  const int32_t crewCounter = RepairCrewCounter();
  std::unique_ptr<Heaven> heaven;
  // Declared after the faults, so it is destroyed before the faults it was loaded against.
  FaultProcessList processes(this);
  ParseFaultBlock(r, heaven, processes);
  // A trial read must leave no trace, so the counter is put back after success too; on failure
  // ParseFaultBlock has already done it.
  RepairCrewCounter() = crewCounter;
  return r.Position();
}

size_t FaultManagerFacade::LoadBlock(std::string_view block) {
  qz::ByteReader r(block);
  // Everything is read into new objects first: a damaged block leaves the
  // running faults, processes and registry as they were.
  std::unique_ptr<Heaven> heaven;
  FaultProcessList processes(this);
  ParseFaultBlock(r, heaven, processes);

  // From here on the old state is gone, so all parsing has to be finished above. The old processes
  // are cleared before the faults they run on are replaced.
  registry_.Clear();
  processes_.Clear();
  messenger_.Clear();
  starts_.clear();
  stops_.clear();
  heaven_ = std::move(heaven);
  // The faults were parsed without a facade and get this one only now that they are in use.
  heaven_->SetFacade(this);
  processes_.Adopt(processes);
  // The restored repairs hold their crews again; the rest of the pool is
  // fresh.
  crowd_.FreeAll();
  for (size_t i = 0; i < processes_.Size(); ++i)
    if (BPicker* repair = processes_.At(i)->Repair()) repair->RetakeCrews(crowd_);
  // The start list is not in the block; it is rebuilt from the faults still waiting. One whose
  // time has passed starts at the next Tick.
  for (size_t i = 0; i < heaven_->Count(); ++i) {
    const BodyFault& f = *heaven_->At(i);
    if (f.status == kStatusWaiting) ScheduleStart(f.start, f.key);
  }
  // Runs last, when crews and start list are in place again.
  for (size_t i = 0; i < processes_.Size(); ++i) processes_.At(i)->Reapply();
  return r.Position();
}

bool FaultManagerSave(qz::ByteWriter& w) {
  const FaultManagerFacade* facade = GetFaultManager();
  if (facade == nullptr) return false;
  const std::string block = facade->SaveBlock();
  w.Bytes(block.data(), block.size());
  return true;
}

bool FaultManagerLoad(std::string_view bytes, size_t& used) {
  // Stays zero on every failure, so the caller does not skip bytes that were not accepted.
  used = 0;
  FaultManagerFacade* facade = GetFaultManager();
  if (facade == nullptr) return false;
  try {
    used = facade->LoadBlock(bytes);
    // Only parse errors are turned into a message and false; other exceptions pass to the caller.
    return true;
  } catch (const ParseError& e) {
    std::string text = e.text;
    if (!e.detail.empty()) text += "\n" + e.detail;
    LogError("Язык описания неисправностей: %s", text.c_str());
    ShowFaultBox(text, "Язык описания неисправностей", wl::MB_TOPMOST | 0x2000u | wl::MB_ICONERROR);
    return false;
  }
}

// The closure owns converted copies of both texts, so the caller's strings need not live until the
// box is shown.
void ShowFaultBox(const std::string& text, const std::string& caption, unsigned style) {
  // The texts are 1251; the box shows the interface's code page.
  wl::PostCall([text = Cp1251ToUi(text), caption = Cp1251ToUi(caption), style] {
    wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), style);
  });
}

void TraceFaults() {
  FaultManagerFacade* facade = GetFaultManager();
  if (facade == nullptr) return;  // no fault service on this workstation
  const Heaven* heaven = &facade->Manager();
  const size_t count = heaven->Count();
  DebugTrace().PrintFmt("Неисправностей: %u", static_cast<unsigned>(count));
  for (size_t i = 0; i < count; ++i) {
    const BodyFault& f = *heaven->At(i);
    // Falls back to the first listed object when the fault has no address of its own; with
    // neither, the name is printed empty.
    const int32_t object = f.objectAddress != 0 ? f.objectAddress : (f.objects.empty() ? 0 : f.objects.front());
    const std::string objectName = object != 0 ? o_base(static_cast<recstore::DbAddr>(object)).BaseName() : "";
    // Indexed by status class, so it must cover each value StatusClass returns; the nine entries
    // serve classes 0 to 8.
    static constexpr const char* kClassTexts[] = {"", "ожидает начала", "начата", "", "активна", "", "", "", "завершена"};
    const int32_t statusClass = StatusClass(f.status);
    DebugTrace().PrintFmt("Неисправность %d \"%s\" статус %d %s %s объект %s", static_cast<int>(f.key),
                          f.Name().c_str(), static_cast<int>(f.status), kClassTexts[statusClass],
                          f.enabled ? "вкл" : "выкл", objectName.c_str());
  }
  DebugTrace().Flush();
}
