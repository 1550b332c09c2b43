#pragma once
// The cargo yard of one industrial siding ("ПНП"): a yard of the movement
// (kind 5) with its exhibit track, its cargo fronts and its journal. Made by
// the siding description reader with the standard layout; the copies in the
// siding registry are the ones the model uses. Model thread (under the
// model lock).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TrnFreight/CargoCatalogue.h"
#include "TrnYards/PnpRecords.h"
#include "qzlib/ByteImage.h"
#include "movement/Yards.h"

class TDescrShipYard;

// A yard track: the exhibit track or a cargo front.
class TPathYard {
 public:
  TPathYard(int32_t number, const TDescrShipYard* yard);
  virtual ~TPathYard() = default;
  TPathYard(const TPathYard&) = default;
  TPathYard& operator=(const TPathYard&) = default;

  // Capacity above 0 and a number not negative.
  bool IsValid() const { return capacity > 0 && number >= 0; }
  // Binds the track to its pseudo-consist of that siding and kind (found or
  // made).
  void BindRecord(const std::string& key, int32_t kind);
  // Reads the wagons and the locomotive count of the pseudo-consist; an
  // unbound track has none.
  void Reload();
  // The pseudo-consist takes over the units of that consist; the wagons
  // taken.
  virtual std::vector<int32_t> TakeUnits(int32_t consist);
  // The wagons of that cargo state, as last read.
  std::vector<int32_t> WagonsInState(int32_t state) const;
  // Reload, then a copy of the wagons.
  std::vector<PnpWagon> CurrentWagons();
  // The latest operation end among the wagons of that cargo state, as last
  // read; 0 for none.
  int32_t LatestEndTime(int32_t state) const;

  std::vector<PnpWagon> wagons;  // as last read
  int32_t locomotiveCount = 0;
  int32_t record = 0;  // the track's pseudo-consist record; 0 until bound
  int32_t number = 0;
  int32_t capacity = 0;
  std::string sidingKey;
};

class TExhibitPath : public TPathYard {
 public:
  using TPathYard::TPathYard;
  std::vector<int32_t> TakeUnits(int32_t consist) override;
};

class TShippingFront : public TPathYard {
 public:
  using TPathYard::TPathYard;

  // The first wagon kind (it names the front) and the first cargo (a wagon
  // loaded here takes it), or none.
  const WagonKind* FirstKind() const;
  const Cargo* FirstCargo() const;
  // A wagon's cargo operation started here: named in the next journal line.
  void AddPendingUnit(int32_t unit) { pendingUnits.push_back(unit); }
  // A time of 0 takes the default.
  void ApplyDefaultTimes(int32_t defaultLoadTime, int32_t defaultUnloadTime);
  // Admitted only when the front type lists the kind's wagon type.
  bool AddKind(int32_t wagonType);
  // False when the cargo is already there.
  bool AddCargo(int32_t cargoCode);
  // An unchanged code: true; a code the catalogue lacks: false; otherwise
  // the front takes it and keeps only the kinds the new type admits.
  bool SetFrontType(int32_t code);
  bool AcceptsKind(int32_t wagonType) const { return kinds.count(wagonType) != 0; }
  // Every cargo is carried by one of the front's kinds; with `raise` the
  // first that is not raises its ParseError.
  bool CheckCargoKinds(bool check, bool raise) const;
  bool IsComplete() const;
  // Some wagon loading or unloading, as last read.
  bool IsBusy() const;
  // Every wagon on the front and, while the front has places, the exhibit
  // wagons whose first front this is get the task mark.
  void AutoSelect();
  // A wagon ended its cargo operation: when none is still working, the
  // journal line and the messages 1 and 6.
  void OnCargoOperationsDone();
  // The operator saw the end of the cargo operations: the journal line of
  // kind 9 with the wagons since the last one.
  void SendCompletionMessage();
  // The plural name of the front's first wagon kind.
  std::string Title() const;
  TDescrShipYard* Yard() const;

  int32_t frontType = 0;
  int32_t loadTime = 0;    // seconds
  int32_t unloadTime = 0;  // seconds
  std::vector<int32_t> cargos;  // cargo codes in order of addition
  std::set<int32_t> kinds;      // wagon types, the first names the front
  std::vector<int32_t> pendingUnits;  // wagons whose operation started since the last notice
};

// One step of a yard's shunting work: the wagons moved together.
struct PlanStep {
  int32_t kind = 0;  // 1 collection from the front, 2 delivery to it
  std::vector<int32_t> units;
  friend bool operator==(const PlanStep&, const PlanStep&) = default;
};
using WorkPlan = std::map<int32_t, std::vector<PlanStep>>;

// The yard's journal and its statistics.
class PNPmagazin {
 public:
  struct Entry {
    int32_t time = 0;  // game second
    int32_t number = 0;
    std::string text;
    std::string wagons;
    int32_t kind = 0;
  };
  virtual ~PNPmagazin() = default;
  // Appends an entry at the current game second; its number.
  virtual int32_t AddEntry(const std::string& text, const std::string& wagons, int32_t kind);
  // The saved game's form: the five counters, the entry count and the
  // entries (time, number, kind, text, wagons). Read raises ParseError on a
  // short read or a bad count and then leaves the journal as it was; the
  // entries come back in number order, the last number from the last.
  bool Write(qz::ByteWriter& out) const;
  void Read(qz::ByteReader& in);

  std::vector<Entry> entries;
  int32_t loaded = 0;
  int32_t unloaded = 0;
  int32_t supplied = 0;
  int32_t removed = 0;
  int32_t idleSeconds = 0;  // wagon-seconds
  int32_t lastNumber = 0;
};

class TDescrShipYard : public Twilight, public PNPmagazin {
 public:
  // The standard layout: exhibit track 0 (500 wagons) and fronts 1 to 5
  // (5 wagons, 1800 s each way) of the catalogue's wagon and front types; a
  // type the catalogue lacks raises a ParseError. Files the yard.
  explicit TDescrShipYard(const std::string& name);
  TDescrShipYard(const TDescrShipYard& other);
  TDescrShipYard& operator=(const TDescrShipYard& other);
  ~TDescrShipYard() override;

  // The journal entry, traced ("ПНП журнал: ...").
  int32_t AddEntry(const std::string& text, const std::string& wagons, int32_t kind) override;

  // The movement's yard entries: a unit at the join object's dead end tries
  // to enter; the yard's locomotive leaves.
  bool EnterYard(int32_t unit, int32_t section) override;
  bool LeaveYard(int32_t unit, int32_t section) override;
  // A unit (its record's address) tries to enter: refused while a
  // locomotive is in the yard, and with a journal line and the message 2/0
  // when it has not exactly one locomotive.
  bool TrainTriesToEnter(int32_t unit);
  // The yard's locomotive leaves for the station with every wagon of the
  // exhibit tracks, as a train onto the join object when that is free: the
  // journal's "Выезд на станцию", the messages 7 and 2/-1. A locomotive
  // whose speed is 0 or below stays (logged). Always false: the movement
  // takes the train from here.
  bool LeaveToStation();
  // No locomotive stands on any of the yard's tracks.
  bool ShipYardWithoutLocomotive() const;
  // The journal entry with the wagons' summary, counted into the
  // statistics; the journal windows are told at once or a second later.
  int32_t JournalEvent(const std::string& text, const std::vector<int32_t>* wagons, int32_t kind, bool notifyNow);
  // Counts the wagons of a journal entry into the statistics, then traces
  // the statistics ("ПНП итоги: ...").
  void CountEvent(const std::vector<int32_t>* wagons, int32_t kind);
  // The wagon's seconds on the siding until now (0, logged, for an arrival
  // after now).
  static int32_t IdleSeconds(const PnpWagon& wagon, int32_t address);

  // Name, tracks, join object, key and both lamps given; the fronts
  // numbered 1, 2, 3 ... and each complete.
  bool IsComplete() const;
  TShippingFront* FindFront(int32_t number);
  TExhibitPath* FindExhibitTrack(int32_t number);
  // The track of that pseudo-consist, or none.
  TShippingFront* FindFrontByConsist(int32_t record);
  TExhibitPath* FindExhibitTrackByConsist(int32_t record);
  // The fronts (in number order) that admit the wagon type.
  std::vector<TShippingFront*> FrontsForWagonType(int32_t wagonType);
  // Wagons whose cargo operations are done, on all fronts.
  int32_t ReadyWagonCount();
  void RefreshTracks();
  // Binds every front and exhibit track to its pseudo-consist.
  void BindTracks();
  bool AllTracksBound() const;
  // The train with its one locomotive moves onto the arrival track: the
  // marks for collection and delivery, the journal's "Заезд ...".
  bool AcceptTrain(int32_t unit);
  // The statistics in three lines, each ended by "\r\n"; the idle time
  // counts the wagons that left and those on the tracks until now.
  std::string CommonInfoText() const;
  // The member at which the siding joins the station (0: none).
  int32_t JoinObject() const { return Members.empty() ? 0 : Members[0]; }

  std::string name;
  std::string sidingKey;
  int32_t locomotiveLamp = 0;  // record addresses of the two lamps
  int32_t wagonsLamp = 0;
  int32_t stationCode = 0;
  int32_t loadedConsignee = 1000, loadedCargo = 3000;
  int32_t emptyConsignee = 9999, emptyCargo = 3000;
  std::map<int32_t, TShippingFront> fronts;
  std::map<int32_t, TExhibitPath> exhibitTracks;
  WorkPlan plan;
  std::vector<int32_t> servedFronts;
  std::vector<int32_t> workWagons;
  bool completionNotice = true;

 private:
  void CountWagons(const std::vector<int32_t>& wagons, int32_t kind);
  void TraceTotals() const;
};

// The bounds of the number of exhibit tracks a complete yard has: 2 and 8
// until a siding description is read, 1 and 1 afterwards. Per game.
void SetExhibitTrackBounds(int32_t lower, int32_t upper);
