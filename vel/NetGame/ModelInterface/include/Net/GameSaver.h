#pragma once
// Saving a running game on the workstation that runs the model (the
// teacher's or the local trainer's): the game's files are gathered in the
// saving folder — "game.sav", copies of the record store's ten files and
// the train graph's working copy "worksave.hem" — and handed to the storage
// server, which keeps them as a saved game. On the user's command through
// the save-game dialog, and every 300 game seconds automatically.
//
// All of it runs on the GUI thread under the model lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "com/com.h"

struct ISimulatorStorage;
namespace wl { class TWindow; }

// While it lives the model is held (the cycle step does nothing) and the
// game clock stands still; at its end each is let go again only when this
// guard was the one that held or paused it.
class ClockPauseGuard {
 public:
  ClockPauseGuard();
  ~ClockPauseGuard();
  ClockPauseGuard(const ClockPauseGuard&) = delete;
  ClockPauseGuard& operator=(const ClockPauseGuard&) = delete;

 private:
  bool held_ = false;
  bool paused_ = false;
};

// The record store's files in its folder.
inline constexpr int kRecordStoreFileCount = 10;
std::string RecordStoreFileName(int number);  // "db_mns.000" to "db_mns.009"

class GameSaver {
 public:
  // The storage of the game controller (IGeneralInformator's simulator
  // storage); none when it cannot be had. `reports`: the results
  // database's object (may be none).
  GameSaver(IUnknown* controller, IUnknown* reports);
  ~GameSaver();
  GameSaver(const GameSaver&) = delete;
  GameSaver& operator=(const GameSaver&) = delete;

  // Saves the game: true when the storage server took it. Fails with the
  // reason in `why` when the team mode does not save, the files could not
  // be prepared ("game.sav" not written: the storage server is not asked),
  // or the storage server is missing or refused. Name and description: no
  // text passes none.
  bool Save(bool autosaving, const std::optional<std::string>& name, const std::optional<std::string>& description,
            std::string* why = nullptr);
  // Fills the saving folder (made when missing) under a ClockPauseGuard;
  // false when "game.sav" could not be written, or the record store's files
  // could not be copied.
  bool PrepareFiles(std::string& why);
  // The record store's folder followed by "$$".
  std::filesystem::path SavingFolder() const;

  ISimulatorStorage* Storage() const { return storage_; }
  // The window the storage server may put its questions over (the dialog's
  // while it is open).
  void SetWindow(uintptr_t window) { window_ = window; }

  // Tests stop the writing of "game.sav" just before its rename, as a
  // crash there would (see gamestate::WriteFileReplacing).
  std::function<bool(const std::string& temporary)> beforeStateRename;

 private:
  ISimulatorStorage* storage_ = nullptr;
  com::ComPtr<IUnknown> storageHold_;
  com::ComPtr<IUnknown> reports_;
  uintptr_t window_ = 0;
};

// Stores the layout transit image "maket_transit.xml" beside the
// composition in the results database as the game polygon's file of kind
// MAKET_TRANSIT, when `reports` answers IDBGameManager (a failure is
// logged). The shut-down and the automatic save call it on a workstation
// with a physical layout, after the image was written.
void StoreLayoutTransit(IUnknown* reports);

// The automatic save's schedule: every `period` game seconds at the second
// `phase` of each game hour (modulo the period); a jump of the game time by
// more than a period keeps the phase and saves once at most.
class PeriodicCountdown {
 public:
  PeriodicCountdown(int32_t period, int32_t phase) : period_(period), phase_(phase) {}
  // True when the task is due at game second `now`.
  bool Due(int32_t now);

 private:
  int32_t period_;
  int32_t phase_;
  bool started_ = false;
  int32_t last_ = 0;
  int64_t countdown_ = 0;
};

// The automatic save: [настройка] "АвтосохранениеИгры" (default on), the
// team mode saving, a saver present. Called once per game second; saves at
// the seconds its countdown gives (period 300, phase 35).
void AutoSaveGameTick(GameSaver* saver, PeriodicCountdown& schedule, int32_t now);

// The save-game dialog (template 2223) over `parent`: 901 after a save, 902
// on cancel.
int RunSaveGameDialog(wl::TWindow* parent, GameSaver* saver);
// The storage server's automatic name (1251) as the dialog shows it: in the
// Latvian interface its weekday abbreviation and "без названия" in their
// Latvian forms; otherwise unchanged.
std::string LocalAutoSavedGameName(const std::string& name);
