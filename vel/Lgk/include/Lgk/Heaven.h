#pragma once
// The fault manager `Heaven`: every fault template and every fault of the
// game, their shared keys, each fault's status and its protocol (the fault
// events), and its part of the saved game. It lives in the fault service's
// facade (Lgk/FaultManager.h), one per game; the movement raises its
// accidents through `Heaven::RaiseFault`.
//
// Keys and event numbers count per manager, so two games in one process
// number their faults alike.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultEvent.h"
#include "qzlib/ByteImage.h"

class FaultManagerFacade;

// A store of bodies: the item list in order of addition and the removed
// list (taken out of the items, still kept).
class StorageTemplate {
 public:
  // `lastKey` is the counter the store shares with the fault manager.
  explicit StorageTemplate(int32_t* lastKey) : lastKey_(lastKey) {}
  StorageTemplate(const StorageTemplate&) = delete;
  StorageTemplate& operator=(const StorageTemplate&) = delete;
  virtual ~StorageTemplate() = default;

  // Stores a copy of the blank as a template; its key. A template of a
  // manager that records its game in the results database is recorded
  // there too (WriteTemplateToDB).
  virtual int32_t Add(const BlankFault_t& blank);
  // The template's row of "sim_fault_types" for the game's lesson, when the
  // template has a class (an automatic template has none) and types. A
  // reports component that refuses its fault interface gets a box; none at
  // all (outside a classroom game) nothing.
  void WriteTemplateToDB(const BodyFault& tpl) const;
  // The manager whose facade's reports component the templates go to.
  void SetOwner(const Heaven* owner) { owner_ = owner; }

  BodyFault* FindByKey(int32_t key) const;
  BodyFault* FindRemovedByKey(int32_t key) const;
  // The first body with the text among its names (name or alias).
  BodyFault* FindByName(std::string_view name) const;
  BodyFault* At(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
  size_t Count() const { return items_.size(); }

 protected:
  int32_t NextKey() { return ++*lastKey_; }

  std::vector<std::unique_ptr<BodyFault>> items_;
  std::vector<std::unique_ptr<BodyFault>> removed_;
  int32_t* lastKey_;
  const Heaven* owner_ = nullptr;
};

class StorageFaults : public StorageTemplate {
 public:
  using StorageTemplate::StorageTemplate;
};

// The templates that the simulation raises its faults by; the template
// file must define them all.
extern const char* const kRequiredTemplates[9];

class Heaven : public StorageFaults {
 public:
  // The facade schedules the faults' starts and stops; none in a manager
  // that only keeps faults (a test's, a reader's).
  explicit Heaven(FaultManagerFacade* facade);

  // Stores a copy of the blank as a fault (no unit); its key.
  int32_t Add(const BlankFault_t& blank) override { return Add(blank, 0); }
  int32_t Add(const BlankFault_t& blank, int32_t unit);

  StorageTemplate& Templates() { return templates_; }
  const StorageTemplate& Templates() const { return templates_; }
  FaultManagerFacade* Facade() const { return facade_; }
  // A manager read apart is given to its facade once it was taken.
  void SetFacade(FaultManagerFacade* facade) { facade_ = facade; }

  int32_t StartTimeOf(int32_t key) const;
  // The first fault of an object (kind 1) or of a unit (kind 2) at the
  // record address, not repaired.
  BodyFault* FindActiveFaultOn(int32_t address) const;
  // A fault from a blank with objects: 0 when it has none, or when its
  // name is taken (with a log line); an unnamed fault is named after the
  // base name with its key in parentheses.
  int32_t CreateFault(BlankFault_t blank, std::string_view baseName, int32_t unit);
  int32_t CreateUnnamedFault(const BlankFault_t& blank, int32_t unit) { return CreateFault(blank, "", unit); }
  // A fault from the named template; 0 (with a box and a log line) when
  // no template has the name.
  int32_t RaiseFault(std::string_view templateName, BlankFault_t blank, int32_t unit);
  // After the template file: a missing required template is reported, else
  // the automatic templates are made when missing.
  void CheckRequiredTemplates();

  void SetFaultStatus(int32_t key, int32_t status);
  bool DeleteFault(int32_t key);
  bool EnableFault(int32_t key, bool on);

  // ---- The protocol ----
  // Stores the event under the key (0: no fault) and gives it the next
  // number; 0 for an empty message or a repeated answer.
  int32_t AddEvent(int32_t key, FaultEvent event);
  // 0 when faults exist and none has the key.
  int32_t AddFaultEvent(int32_t key, FaultEvent event);
  int32_t AddEventText(int32_t key, std::string text);
  // Removes every protocol entry of the fault; their number.
  int32_t RemoveFromProtocols(int32_t key);
  bool HasEventNumber(int32_t number) const;
  bool GetEvent(int32_t key, int32_t number, FaultEvent& out) const;
  bool ReplaceEvent(const int32_t* key, const FaultEvent& event);
  std::vector<std::pair<int32_t, FaultEvent>> ListEvents(int32_t mask) const;
  std::vector<FaultEvent> EventsOf(int32_t key, int32_t mask) const;
  std::multimap<int32_t, FaultEvent> EventMap(int32_t mask) const;
  // Closes the key's waiting requests: with a text, the one of that text,
  // in time up to 60 s after it was made; without, those older than 60 s.
  void CloseRequests(int32_t key, uint32_t time, const std::string* text);
  int32_t LastEventNumber() const { return lastEvent_; }
  int32_t LastKey() const { return lastKey_; }

  // ---- The saved form ----
  void Save(qz::ByteWriter& w) const;
  // Into a manager that holds no faults; ParseError 100 on damage.
  void Load(qz::ByteReader& r);

 private:
  static bool PassesMask(int32_t journal, int32_t mask) { return (journal & mask) != 0 || (journal == 0 && mask == 0); }

  int32_t lastKey_ = 0;
  int32_t lastEvent_ = 0;
  StorageTemplate templates_{&lastKey_};
  FaultManagerFacade* facade_;
  std::multimap<int32_t, FaultEvent> events_;
};
