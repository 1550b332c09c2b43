/*
 * Saves the running game by gathering its state, the record store's files and the train graph in
 * one folder, then handing that folder's path to the storage server. Save does this for a user's
 * request and for an autosave alike, and PrepareFiles fills the folder with the clock held. The
 * order counts: the layout's state is taken before the files are written, and the server is called
 * only once they are complete. AutoSaveGameTick drives the autosaves, with PeriodicCountdown
 * deciding at which game seconds one is due.
 */
#include "Net/GameSaver.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "Layout/LayoutHardware.h"
#include "Net/GameState.h"
#include "Net/GameStateSave.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "com/Orchestrix.h"
#include "com/Tallyhold.h"
#include "com/Vaultkeep.h"
#include "movement/TransitImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"

namespace fs = std::filesystem;

// Each flag records only what this guard changed itself. A guard inside another, or over a clock
// already stopped, therefore undoes nothing at its end, and a paused game stays paused after a
// save.
ClockPauseGuard::ClockPauseGuard() {
  if (!ModelFrozenByTransfer()) {
    SetModelFrozenByTransfer(true);
    held_ = true;
  }
  GameClock& clock = GameClock::Instance();
  if (clock.Speed() != 0) {
    clock.Pause();
    paused_ = true;
  }
}

ClockPauseGuard::~ClockPauseGuard() {
  if (paused_) GameClock::Instance().Resume();
  if (held_) SetModelFrozenByTransfer(false);
}

std::string RecordStoreFileName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "db_mns.%03d", number);
  return name;
}

// Nothing is thrown: a null controller or a failed query leaves the storage pointer null, which
// Save reports later.
GameSaver::GameSaver(IUnknown* controller, IUnknown* reports) : reports_(reports) {
  com::ComPtr<IGeneralInformator> informator;
  if (!controller || FAILED(controller->QueryInterface(IGeneralInformator::iid, informator.PutVoid()))) return;
  // The controller keeps its storage: no reference comes with it.
  IUnknown* storage = nullptr;
  if (FAILED(informator->GetSimulatorStorage(&storage)) || !storage) return;
  // storageHold_ owns the reference that QueryInterface adds; storage_ is just a typed view of the
  // same object.
  if (SUCCEEDED(storage->QueryInterface(ISimulatorStorage::iid, storageHold_.PutVoid())))
    storage_ = static_cast<ISimulatorStorage*>(storageHold_.Get());
}

GameSaver::~GameSaver() = default;

fs::path GameSaver::SavingFolder() const { return recstore::DataFolder() / "$$"; }

namespace {

bool CopyReplacing(const fs::path& from, const fs::path& to) {
  std::string bytes;
  if (!gamestate::ReadWholeFile(from.string(), bytes)) return false;
  return gamestate::WriteFileReplacing(to.string(), bytes);
}

}  // namespace

bool GameSaver::PrepareFiles(std::string& why) {
  const fs::path folder = SavingFolder();
  std::error_code ec;
  // The error is not looked at here: without the folder, the write of game.sav below fails and
  // gives the reason.
  fs::create_directories(folder, ec);
  const ClockPauseGuard hold;
  if (!gamestate::WriteFileReplacing((folder / "game.sav").string(), ComposeCurrentGameState(), beforeStateRename)) {
    why = "не записан файл game.sav";
    return false;
  }
  // The store's files are whole only while it is closed; it opens again at
  // once, as the start-up opened it.
  const fs::path store = recstore::DataFolder();
  recstore::Close();
  bool copied = true;
  for (int n = 0; n < kRecordStoreFileCount; ++n) {
    const fs::path from = store / RecordStoreFileName(n);
    if (!fs::exists(from, ec)) continue;
    // The copy stands left of && so that it runs even after an earlier failure. The loop must not
    // return early, since the store is still closed.
    copied = CopyReplacing(from, folder / RecordStoreFileName(n)) && copied;
  }
  recstore::OpenStoreFiles(store, false);
  if (!copied) {
    why = "не скопированы файлы базы данных";
    return false;
  }
  // The train graph's working copy goes with the game.
  THemGlobal& graph = HEM_global();
  const std::string bytes = graph.SaveGraph();
  if (const std::optional<std::string> work = HemGraphFilePath(kHemWorkCopy, GameClock::Instance().CurrentGameTime()))
    gamestate::WriteFileReplacing(*work, bytes);
  if (!gamestate::WriteFileReplacing((folder / kHemWorkCopyName).string(), bytes)) {
    why = "не записан файл worksave.hem";
    return false;
  }
  return true;
}

bool GameSaver::Save(bool autosaving, const std::optional<std::string>& name,
                     const std::optional<std::string>& description, std::string* why) {
  std::string reason;
  const auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (!CurrentTeamMode().ServerSide) return fail("режим не сохраняет игру");
  // The saved game takes the layout's units and switches as they are now.
  SaveLayoutTransit();
  if (autosaving && reports_) {
    com::ComPtr<IDBGameManager> games;
    if (SUCCEEDED(reports_.As(games))) {
      games->PostInitializeEndTime(static_cast<I8>(GameClock::Instance().CurrentGameTime()));
      if (layout_hardware_kind(kLayoutQueryLayout) == 1) StoreLayoutTransit(games.Get());
    }
  }
  if (!PrepareFiles(reason)) return fail(reason);
  if (!storage_) return fail("нет сервера хранения");
  const int32_t speed = GameClock::Instance().RunningSpeed();
  std::string path = SavingFolder().string();
  uintptr_t window = autosaving ? 0 : window_;
  uint8_t handle[4] = {};
  // Lowest byte first: 0x00012AB4 goes out as B4 2A 01 00, and an autosave sends four zeros.
  for (int i = 0; i < 4; ++i) handle[i] = static_cast<uint8_t>(window >> (8 * i));
  std::string nameText = name.value_or(""), descrText = description.value_or("");
  // A text not given goes as null with size 0, an empty one as a pointer with size 1 for its zero.
  const auto text = [](std::string& s, bool given) { return given ? reinterpret_cast<uint8_t*>(s.data()) : nullptr; };
  const auto size = [](const std::string& s, bool given) { return given ? static_cast<int32_t>(s.size() + 1) : 0; };
  const HRESULT hr = storage_->SaveGame(autosaving ? 1 : 0, reinterpret_cast<uint8_t*>(path.data()),
                                        static_cast<int32_t>(path.size() + 1), speed, handle, 4,
                                        text(nameText, name.has_value()), size(nameText, name.has_value()),
                                        text(descrText, description.has_value()),
                                        size(descrText, description.has_value()));
  if (hr != S_OK) return fail("сервер хранения не сохранил игру");
  return true;
}

void StoreLayoutTransit(IUnknown* reports) {
  com::ComPtr<IDBGameManager> games;
  if (!reports || FAILED(reports->QueryInterface(IDBGameManager::iid, games.PutVoid()))) return;
  // The path in the program's code page, with its zero.
  std::string path = MncDir() + kTransitImageName;
  const HRESULT hr = games->SaveMaket(static_cast<I4>(path.size() + 1), reinterpret_cast<UI1*>(path.data()),
                                      MAKET_TRANSIT);
  if (hr != S_OK) LogError("Образ макета %s не сохранён в базе результатов (0x%08X)", kTransitImageName,
                           static_cast<unsigned>(hr));
}

bool PeriodicCountdown::Due(int32_t now) {
  if (period_ < 1) return false;
  if (!started_) {
    started_ = true;
    // With period 600, phase 0 and now 36100 this gives 3500 % 600 - 600 = -100. That is due, the
    // period is added, and the remaining 500 seconds lead to 36600.
    last_ = now;
    // Due at once; afterwards at the seconds equal to the phase modulo the
    // period.
    countdown_ = (((phase_ % 3600) - (now % 3600) + 3600) % period_) - period_;
  } else if (now != last_) {
    countdown_ -= static_cast<int64_t>(now) - last_;
    last_ = now;
    // After a clock jump the countdown is folded into 0 to period - 1, keeping the phase: -1500
    // with period 600 becomes 300, so missed saves are not made up.
    if (std::llabs(countdown_) > period_)
      countdown_ -= static_cast<int64_t>(std::floor(static_cast<double>(countdown_) / period_)) * period_;
  } else {
    return false;
  }
  if (countdown_ >= 1) return false;
  countdown_ += period_;
  return true;
}

void AutoSaveGameTick(GameSaver* saver, PeriodicCountdown& schedule, int32_t now) {
  // Asked first, so that the schedule moves on even when no save follows.
  if (!schedule.Due(now)) return;
  if (!saver || !CurrentTeamMode().ServerSide) return;
  if (!ProfileReadBool("настройка", "АвтосохранениеИгры", true)) return;
  std::string why;
  // The error log writes a text only once: the game time makes each failed
  // save a line of its own.
  if (!saver->Save(true, std::nullopt, std::nullopt, &why))
    LogError("Автосохранение игры в %02d:%02d:%02d не выполнено: %s", now / 3600, now / 60 % 60, now % 60,
             why.c_str());
}
