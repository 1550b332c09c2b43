#pragma once
// The sample polygon with its lesson's trains, loaded as the local
// simulation loads it and driven as the station window drives it: operator
// commands through the simulation's command sink (and the crank handle and
// the red caps through their remote procedures), game seconds through the
// simulation step. Beside it the interlocking's safety rules, which the
// safety tests check after every command and every game second.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/Signals.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationLoading.h"
#include "interlocking/RedCaps.h"
#include "interlocking/SwitchThrows.h"
#include "movement/CPe.h"
#include "movement/InitialState.h"
#include "movement/SpeedProfile.h"
#include "movement/Waiting.h"
#include "sample_sink_fixture.h"

// One operator action, a teacher's fault action or a pause, with the text
// a failing run prints.
struct GameCommand {
  enum Kind { kPress, kRightClick, kHold, kCrank, kRedCap, kMark, kTu, kFault, kComplete, kWait } kind = kWait;
  std::string name;  // without the station suffix
  int station = 1;
  // hold: the seconds between the press and its release; crank: 2 plus,
  // 1 minus; red cap and mark: 1 on, 0 off; telecontrol: the number of
  // the command in Березино's table; fault: its index in
  // kQuickFaults; wait: seconds
  int value = 0;
  // The game seconds the command takes.
  int Seconds() const { return kind == kWait || kind == kHold ? value : 0; }
  std::string Text() const;
};

// The teacher's quick faults the sessions use: the text of the command,
// the sample's template and the object condition under which it starts.
struct QuickFaultKind {
  const char* text;
  const char* templateName;
  const char* condition;
};
inline constexpr QuickFaultKind kQuickFaults[] = {
    {"occupied-when-free", "Занятость участка", ".состояние <свободен>"},
    {"occupied-when-locked", "Занятость участка", ".состояние <назначен>"},
    {"lost-control-at-plus", "Потеря контроля стрелки", ".состояние <+>"},
    {"lost-control-at-minus", "Потеря контроля стрелки", ".состояние <->"},
    {"occupied-on-entry", "Занятость участка", ".переход_в_состояние <занят>"},
};

class SampleGameFixture : public SampleSinkFixture {
 protected:
  std::string MoreSettings() const override;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleSinkFixture::SetUp());
    StartGame();
  }
  void TearDown() override;
  // A fresh game on the composition built at SetUp: the record store read
  // again, the lists emptied, the lesson placed.
  void RestartGame();

  // Runs the command; a pause works its seconds one simulation step each,
  // checking the rules after each (`check` empty: no check).
  void Run(const GameCommand& command);
  // The command of the text ("=М2@1", "right =Ч2@1", "hold =Ч@1 3 s",
  // "crank 4@1 minus", "cap 1@1 on", "mark 1@1", "unmark 1@1", "tu 6",
  // "fault 1СП@1 occupied-when-locked", "complete 1СП@1", "3 s"); a name
  // without "@" is Березино's. A hold presses the button and releases it
  // the seconds later; a mark goes through the command road as the station
  // window's menu sends it; "tu N" is Березино's telecontrol command N as
  // the dispatcher sends it (over the command road, the Neva tables). A
  // box or window telecontrol would show is answered no and counts as a
  // broken rule. A fault is the teacher's quick fault entry
  // starting now; "complete" is the full fault list's forced completion of
  // the object's fault (status repaired).
  static GameCommand Parse(const std::string& text);
  void Run(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) Run(Parse(t));
  }

  // The first rule broken since the last check, empty when none; the state
  // checked becomes the one the next check compares with.
  std::string CheckRules();
  // Every rule break seen by Run, with the command it followed.
  std::vector<std::string> breaks_;
  long long commands_ = 0, seconds_ = 0;
  // The last crank command's answer: started (1) or refused (0), with the
  // refusal's code and flag.
  int32_t crankAnswer_ = 0, crankCode_ = 0, crankFlag_ = 0;

  // The record stores of the restarts go to folders named after the tag:
  // a forked child of a series has its own.
  void SetStoreTag(const std::string& tag) { storeTag_ = tag; }
  // Ends the game in hand and removes its record stores (a forked child
  // before it exits).
  void EndSeries();

  static std::string Signal(const char* name, int station = 1) { return name + std::string(1, static_cast<char>(station)); }

 private:
  void StartGame();
  void EndGame();
  // The record store's folder of the current restart.
  std::filesystem::path StoreFolder() const;
  // The folder of the restarts' record stores.
  std::filesystem::path StoreBase() const;
  void Note(const std::string& after);

  struct SwitchSeen {
    int position = 0;
    int kept = 0;  // the last position shown, while it shows none
    bool faulted = false;
    recstore::DbAddr claim = 0;
    bool occupied = false;
    bool lockAll = false;
  };
  std::vector<SwitchSeen> seen_;
  // The head section of each of kTrains at the last check (0 off the track).
  std::vector<recstore::DbAddr> heads_;
  int restarts_ = 0;
  std::string storeTag_;
  std::string lastBreak_;
};

// A random operator session on the sample: the seed decides every command.
std::vector<GameCommand> RandomSession(uint32_t seed, int length);
// The game seconds the session spans.
int SessionSeconds(const std::vector<GameCommand>& session);
