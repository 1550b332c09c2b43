/*
 * Keeps the simulator's faults and the protocol of what happens to them. RaiseFault merges a named
 * template into a blank and passes it to CreateFault, which stores the fault, records it and asks
 * the facade to schedule its start. Status and enable changes go through BodyFault, which writes a
 * text entry back into the manager's protocol under the fault's key and informs the facade.
 * Protocol entries sit in one multimap by fault key, and their numbers come from one counter. The
 * facade is optional, and a body without a manager, such as a template, logs nothing.
 */
#include "Lgk/Heaven.h"

#include <algorithm>

#include "Lgk/FaultFile.h"
#include "Lgk/FaultManager.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "wl/types.h"

using namespace faultfile;

// CheckRequiredTemplates looks these names up in this order and reports just the first one it
// cannot find.
const char* const kRequiredTemplates[9] = {
    "ВЗРЕЗ_В_ПЛЮС", "ВЗРЕЗ_В_МИНУС",    "КРУШЕНИЕ", "СХОД", "СХОД ВАГОНОВ", "Уход вагонов",
    "КРУШЕНИЕ ВАГОНОВ", "КРУШЕНИЕ С СООБЩЕНИЕМ", "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ"};

namespace {

constexpr const char* kProtocolSection = "ProtocolFault";
constexpr const char* kBodySection = "BodyFault";
// An answer closes its request in time up to this many game seconds after it.
constexpr uint32_t kAnswerSeconds = 60;
// Top-most, task-modal, with the error icon.
constexpr unsigned kRaiseBoxStyle = wl::MB_TOPMOST | 0x2000u | wl::MB_ICONERROR;

// The protocol text of a fault entering a status; empty: no entry.
const char* StatusText(int32_t status) {
  switch (status) {
    case kStatusCleared: return "Состояние неисправности очищено.";
    case kStatusFired: return "Неисправность ожидает обнаружения пользователем.";
    case kStatusDetected: return "Неисправность обнаружена пользователем.";
    case kStatusJournal: return "Диспетчер сделал запись о неисправности.";
    case kStatusDeleted: return "Неисправность удалена.";
    case kStatusRepaired: return "Неисправность исправлена.";
    case kStatusDeletedByTranslator: return "Неисправность удалена транслятором ЯН.";
    // AddEvent drops an entry with an empty message, so a status without a text here, such as
    // waiting, leaves no trace in the protocol.
    default: return "";
  }
}

// An entry of the manager made from a text alone.
FaultEvent TextEvent(std::string text) {
  FaultEvent e;
  e.message = std::move(text);
  e.head.journal = kJournalScreen;
  return e;
}

bool IsAnswer(const FaultEvent& e) { return e.IsRequestIn(kRequestAnswer); }

}  // namespace

// ---- StorageTemplate ----

int32_t StorageTemplate::Add(const BlankFault_t& blank) {
  // The null manager marks the body as a template: SetStatus, SetEnabled and EventCount all return
  // early on it.
  items_.push_back(std::make_unique<BodyFault>(blank, nullptr));
  BodyFault& body = *items_.back();
  body.key = NextKey();
  body.SetStatus(kStatusWaiting);
  WriteTemplateToDB(body);
  return body.key;
}

BodyFault* StorageTemplate::FindByKey(int32_t key) const {
  for (const auto& b : items_)
    if (b->key == key) return b.get();
  return nullptr;
}

BodyFault* StorageTemplate::FindRemovedByKey(int32_t key) const {
  for (const auto& b : removed_)
    if (b->key == key) return b.get();
  return nullptr;
}

BodyFault* StorageTemplate::FindByName(std::string_view name) const {
  for (const auto& b : items_)
    if (b->HasName(name)) return b.get();
  return nullptr;
}

// ---- BodyFault ----

void BodyFault::SetStatus(int32_t s) {
  if (manager_ == nullptr) return;  // a template's status is not used
  // Setting the same status again adds no second protocol entry, but the facade is still told
  // below.
  if (s != status) {
    manager_->AddEvent(key, TextEvent(StatusText(s)));
    status = s;
  }
  if (FaultManagerFacade* f = manager_->Facade()) f->RecordStatus(*this, s);
}

void BodyFault::SetEnabled(bool on) {
  // Once a fault has fired, and until it leaves these statuses, switching it on or off is silently
  // ignored.
  switch (status) {
    case kStatusFired: case kStatusDetected: case kStatusJournal: case kStatusRepaired: case kStatusRepairedToo:
      return;
    default: break;
  }
  // The flag is an integer and any non-zero value counts as on, so it is reduced to a bool before
  // the comparison. A repeated request neither logs nor reschedules.
  if (manager_ == nullptr || (enabled != 0) == on) return;
  enabled = on ? 1 : 0;
  manager_->AddEvent(key, TextEvent(on ? "Неисправность включена пользователем." : "Неисправность выключена пользователем."));
  if (FaultManagerFacade* f = manager_->Facade()) {
    if (on) {
      f->ScheduleStart(start, key);
    } else {
      f->ScheduleStop(key);
    }
  }
}

// With closeExpired set, waiting requests past their deadline are first marked late. EventsOf
// leaves waiting requests out but lists late ones, so this step can raise the count.
int32_t BodyFault::EventCount(bool closeExpired) {
  if (manager_ == nullptr) return 0;
  if (closeExpired) manager_->CloseRequests(key, static_cast<uint32_t>(SimSecond()), nullptr);
  return static_cast<int32_t>(manager_->EventsOf(key, 255).size());
}

// ---- Heaven ----

Heaven::Heaven(FaultManagerFacade* facade) : StorageFaults(&lastKey_), facade_(facade) {
  templates_.SetOwner(this);
  SetLocalTimeCorrection();
}

int32_t Heaven::Add(const BlankFault_t& blank, int32_t unit) {
  items_.push_back(std::make_unique<BodyFault>(blank, this));
  BodyFault& body = *items_.back();
  // The key must be set before SetStatus, which files its protocol entry and calls the facade with
  // this body.
  body.key = NextKey();
  body.SetStatus(kStatusWaiting);
  body.unitAddress = unit;
  // A kind given by the blank is kept. Otherwise a non-zero unit address makes it a fault of a
  // unit, and zero makes it a fault of an object.
  if (body.kind == 0) body.kind = unit != 0 ? kFaultOfUnit : kFaultOfObject;
  return body.key;
}

// Returns 0 for an unknown key, which a caller cannot tell from a fault whose start is 0.
int32_t Heaven::StartTimeOf(int32_t key) const {
  const BodyFault* f = FindByKey(key);
  return f ? f->start : 0;
}

BodyFault* Heaven::FindActiveFaultOn(int32_t address) const {
  for (const auto& f : items_) {
    if (f->status == kStatusRepaired) continue;
    // The kind decides which address is compared, so an object and a unit that share the same
    // number are not confused. The first match in storage order wins.
    if ((f->kind == kFaultOfObject && f->objectAddress == address) ||
        (f->kind == kFaultOfUnit && f->unitAddress == address))
      return f.get();
  }
  return nullptr;
}

// Returns the new key, or 0 when the blank has no objects or its name is already used by a stored
// fault. An unnamed blank passes the name check and is named below.
int32_t Heaven::CreateFault(BlankFault_t blank, std::string_view baseName, int32_t unit) {
  if (blank.objects.empty()) return 0;
  const std::string name = blank.Name();
  if (!name.empty() && FindByName(name) != nullptr) {
    LogError("Неисправность \"%s\" не создана: неисправность с таким именем уже есть", name.c_str());
    return 0;
  }
  blank.Finalize();
  const int32_t key = Add(blank, unit);
  BodyFault& fault = *FindByKey(key);
  // The generated name needs the key, so it is made after Add: base name "СХОД" and key 7 give
  // "СХОД(7)". It is in place before the facade records the fault.
  if (name.empty()) fault.names.insert(fault.names.begin(), std::string(baseName) + "(" + std::to_string(key) + ")");
  if (facade_ != nullptr) {
    facade_->RecordFault(fault);
    facade_->ScheduleStart(fault.start, key);
  }
  return key;
}

// With an empty template name the blank is used as it is. A missing template is shown to the user,
// logged and answered with 0. The blank is a copy, so merging leaves the caller's object alone.
int32_t Heaven::RaiseFault(std::string_view templateName, BlankFault_t blank, int32_t unit) {
  if (!templateName.empty()) {
    const BodyFault* t = templates_.FindByName(templateName);
    if (t == nullptr) {
      const std::string text = "Критерии возникновения неисправности выполнены,\r\n но отсутствует шаблон неисправности \r\n\"" +
                               std::string(templateName) + "\"";
      ShowFaultBox(text, "Внимание", kRaiseBoxStyle);
      LogError("%s", text.c_str());
      return 0;
    }
    blank.MergeTemplate(*t);
  }
  return CreateFault(std::move(blank), templateName, unit);
}

void Heaven::CheckRequiredTemplates() {
  for (const char* name : kRequiredTemplates) {
    if (templates_.FindByName(name) == nullptr) {
      ShowFaultBox(std::string("Для работы имитатора необходим шаблон неисправности с именем\n \"") + name + "\"",
                   "Язык описания неисправностей", kRaiseBoxStyle);
      // Stops at the first missing name, so the automatic templates below are added only when all
      // required ones exist.
      return;
    }
  }
  static constexpr struct { const char* name; const char* comment; } kAutomatic[] = {
      {"Исправный объект", "Запись в журнал."},
      {"Исправный поезд", "Запись в журнал."},
      {"Вызов на исправный объект", "Вызов службы."},
      {"Вызов на исправный поезд", "Вызов службы."}};
  for (const auto& a : kAutomatic) {
    if (templates_.FindByName(a.name) != nullptr) continue;
    BlankFault_t blank;
    blank.names.emplace_back(a.name);
    blank.comment = a.comment;
    templates_.Add(blank);
  }
}

void Heaven::SetFaultStatus(int32_t key, int32_t status) {
  if (BodyFault* f = FindByKey(key)) f->SetStatus(status);
}

// The status changes while the body is still in place, so the deletion reaches the protocol and
// the facade. The body then moves to removed_ without being destroyed, and its protocol entries
// stay.
bool Heaven::DeleteFault(int32_t key) {
  auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& f) { return f->key == key; });
  if (at == items_.end()) return false;
  (*at)->SetStatus(kStatusDeleted);
  removed_.push_back(std::move(*at));
  items_.erase(at);
  return true;
}

// The result tells whether the key was found, not whether the switch took effect: SetEnabled may
// ignore it.
bool Heaven::EnableFault(int32_t key, bool on) {
  BodyFault* f = FindByKey(key);
  if (f == nullptr) return false;
  f->SetEnabled(on);
  return true;
}

// With a text, closes the waiting requests whose extra equals it, as answered at the given time;
// without one, only marks overdue requests late. A request made at 100 has deadline 160: an answer
// at 160 is in time, one at 161 is late. Requests already closed are not touched again.
void Heaven::CloseRequests(int32_t key, uint32_t time, const std::string* text) {
  auto [from, to] = events_.equal_range(key);
  for (auto it = from; it != to; ++it) {
    FaultEvent& e = it->second;
    if (!e.IsRequestIn(kRequestWaiting)) continue;
    // Unsigned, as the times were always compared.
    const uint32_t deadline = static_cast<uint32_t>(e.head.gameTime) + kAnswerSeconds;
    if (text != nullptr) {
      if (*text == e.extra) e.head.state = time <= deadline ? kRequestInTime : kRequestLate;
    } else if (time > deadline) {
      e.head.state = kRequestLate;
    }
  }
}

int32_t Heaven::AddEvent(int32_t key, FaultEvent event) {
  if (event.message.empty()) return 0;
  // The number is taken before the check for a repeated answer. If the last number was 5, a
  // repeated answer uses up 6 and is dropped, and the next entry gets 7.
  event.number = ++lastEvent_;
  if (IsAnswer(event)) {
    auto [from, to] = events_.equal_range(key);
    for (auto it = from; it != to; ++it)
      if (IsAnswer(it->second) && it->second.extra == event.extra) return 0;
    // Runs only for the first answer with this extra, so a repeat cannot change how the request
    // was closed.
    CloseRequests(key, static_cast<uint32_t>(event.head.gameTime), &event.extra);
  }
  // Read before the event is moved into the map.
  const int32_t number = event.number;
  events_.emplace(key, std::move(event));
  return number;
}

int32_t Heaven::AddFaultEvent(int32_t key, FaultEvent event) {
  // While no faults are held, entries are accepted under any key; otherwise the key must belong to
  // a stored fault.
  if (!items_.empty() && FindByKey(key) == nullptr) return 0;
  return AddEvent(key, std::move(event));
}

int32_t Heaven::AddEventText(int32_t key, std::string text) {
  if (text.empty()) return 0;
  return AddFaultEvent(key, TextEvent(std::move(text)));
}

int32_t Heaven::RemoveFromProtocols(int32_t key) { return static_cast<int32_t>(events_.erase(key)); }

bool Heaven::HasEventNumber(int32_t number) const {
  return std::any_of(events_.begin(), events_.end(), [&](const auto& p) { return p.second.number == number; });
}

// Key 0 searches the entries of all faults, while ReplaceEvent uses a null pointer for that.
bool Heaven::GetEvent(int32_t key, int32_t number, FaultEvent& out) const {
  for (const auto& [k, e] : events_) {
    if ((key == 0 || k == key) && e.number == number) {
      out = e;
      return true;
    }
  }
  return false;
}

bool Heaven::ReplaceEvent(const int32_t* key, const FaultEvent& event) {
  for (auto& [k, e] : events_) {
    if ((key == nullptr || k == *key) && e.number == event.number) {
      e = event;
      return true;
    }
  }
  return false;
}

// Entries come out ordered by key, and in order of insertion within a key. Requests are listed in
// any state, unlike in EventsOf.
std::vector<std::pair<int32_t, FaultEvent>> Heaven::ListEvents(int32_t mask) const {
  std::vector<std::pair<int32_t, FaultEvent>> out;
  for (const auto& [k, e] : events_)
    if (PassesMask(e.head.journal, mask)) out.emplace_back(k, e);
  return out;
}

std::vector<FaultEvent> Heaven::EventsOf(int32_t key, int32_t mask) const {
  std::vector<FaultEvent> out;
  auto [from, to] = events_.equal_range(key);
  for (auto it = from; it != to; ++it) {
    const FaultEvent& e = it->second;
    if (!PassesMask(e.head.journal, mask)) continue;
    // Requests still waiting or answered in time are hidden; late ones and the answers themselves
    // are returned.
    if ((e.head.journal & kJournalRequest) != 0 && e.head.state != kRequestLate && e.head.state != kRequestAnswer)
      continue;
    out.push_back(e);
  }
  return out;
}

std::multimap<int32_t, FaultEvent> Heaven::EventMap(int32_t mask) const {
  std::multimap<int32_t, FaultEvent> out;
  for (const auto& [k, e] : events_)
    if (PassesMask(e.head.journal, mask)) out.emplace(k, e);
  return out;
}

// Load reads the sections in this same order, protocol first, so both must change together.
void Heaven::Save(qz::ByteWriter& w) const {
  write_section_name(w, kProtocolSection);
  write_count(w, events_.size());
  for (const auto& [k, e] : events_) {
    w.I32(k);
    e.Save(w);
  }
  write_section_name(w, kBodySection);
  write_count(w, items_.size());
  for (const auto& f : items_) f->Save(w);
}

void Heaven::Load(qz::ByteReader& r) {
  read_section_name(r, kProtocolSection);
  const int32_t eventCount = read_count(r);
  for (int32_t i = 0; i < eventCount; ++i) {
    const int32_t key = read_i32(r);
    FaultEvent e;
    e.Load(r);
    // Goes through AddEvent, so entries get new numbers from the counter instead of the saved
    // ones, and are added to those already held.
    if (items_.empty() || FindByKey(key) != nullptr) AddEvent(key, std::move(e));
  }
  read_section_name(r, kBodySection);
  const int32_t faultCount = read_count(r);
  // The faults are taken only when all of them were read.
  std::vector<std::unique_ptr<BodyFault>> faults;
  for (int32_t i = 0; i < faultCount; ++i) {
    auto f = std::make_unique<BodyFault>();
    f->Load(r);
    // Without a manager the loaded body would behave like a template and ignore status changes.
    f->SetManager(this);
    faults.push_back(std::move(f));
  }
  items_ = std::move(faults);
  for (const auto& f : items_) {
    // Raises the last key to the highest loaded one, so that new faults do not reuse it. The
    // comparison is unsigned, so a negative key ranks above every positive one.
    if (static_cast<uint32_t>(f->key) > static_cast<uint32_t>(lastKey_)) lastKey_ = f->key;
    // Only faults still waiting need their start scheduled again.
    if (f->status == kStatusWaiting && facade_ != nullptr) facade_->ScheduleStart(f->start, f->key);
  }
}
