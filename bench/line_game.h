#pragma once
// The line polygons of 10 to 200 stations (tools/mkcomposition/line-polygon:
// the sample polygon's two stations repeated along one line) loaded as a
// simulating workstation loads its polygon, each into a game of its own,
// with 8 trains on each haul. The simulation benchmark measures them; the
// line's image test holds what they do after a run.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "Simulate/ModelSingletons.h"
#include "Simulate/ModelState.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationLoading.h"
#include "Simulate/SimulationStep.h"
#include "frame/ModelHooks.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "shell/ExchangeMode.h"

namespace bench {

namespace fs = std::filesystem;

// A game on a line polygon: its own game state, its own copy of the
// composition and its own record store, ended with the object.
class LineGame {
 public:
  explicit LineGame(int stations) : stations_(stations) {}
  ~LineGame() {
    MovementEventQueue::Instance().Clear();
    recstore::Close();
    // The store folder's lock is the process's until its end, as in the
    // program; a game made after this one in the same process takes it.
    recstore::UnlockStoreFolder();
    state_.reset();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  bool Load() {
    InstallModelHooks();
    recstore::Close();
    state_ = std::make_unique<ModelState>();
    folder_ = fs::temp_directory_path() / ("vel-bench-line" + std::to_string(stations_) + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_ / "store");
    fs::copy(fs::path(VEL_LINE_POLYGONS) / ("line" + std::to_string(stations_)) / "out", folder_,
             fs::copy_options::recursive);
    SetErrorFolder(folder_.string());
    std::ofstream(folder_ / "ambrin.ini") << "[пути]\r\nВремФайлы=" << (folder_ / "store").string() << "\r\n[настройка]\r\nУправлениеПрямое=да\r\n";
    if (!ProfileSetFile((folder_ / "ambrin.ini").c_str())) return false;
    fs::current_path(folder_);
    ReadStationComposition((folder_ / "sample.mnc").string(), false);
    BuildEventTextTable(RecordStoreInitialisedEmpty());
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    // The simulation's own start, as the local simulation's loading pass
    // runs it: the block systems, the simulation objects.
    InitSimulationParameters(false, false);
    SimulationLoadingStep(true);
    return SeGlobal().StationCount() == stations_;
  }

  // 8 trains on each haul, 300 m long, at `speed` km/h: on each of its two
  // tracks two on the first block section and one on each other.
  std::vector<recstore::DbAddr> PlaceTrains(int speed) {
    std::vector<recstore::DbAddr> placed;
    const char* tracks[2][3] = {{"Н1П", "Н2П", "Н3П'2"},   // the odd track, eastwards
                                {"Ч1П'2", "Ч2П", "Ч3П"}};  // the even track, westwards
    const struct {
      int section;
      int32_t head;
    } spots[] = {{0, 200}, {0, 1000}, {1, 600}, {2, 900}};
    int32_t number = 2001;
    for (int pair = 0; pair < stations_ / 2; ++pair) {
      const int station = 2 * pair + 1;  // the haul lies on the grid of its western station
      for (const auto& track : tracks) {
        std::vector<recstore::DbAddr> line;
        for (const char* name : track) line.push_back(Section(name, station));
        for (const auto& spot : spots) {
          recstore::PeRec pe{};
          pe.NOMER_PE = number;
          number += 2;
          pe.VBAD_PE = -1;
          pe.KODF_PE = 80;
          pe.V_LIMIT = 80;
          pe.FEATURES = kPeHasLocomotive;
          pe.LEN_PE = 300;
          const size_t i = static_cast<size_t>(spot.section);
          pe.G_PE = pe.H_PE = line[i];
          pe.PG_PE = i > 0 ? line[i - 1] : 0;
          pe.SG_PE = pe.SH_PE = i + 1 < line.size() ? line[i + 1] : 0;
          pe.DISTANCEG_TO_JOINT = spot.head;
          pe.DISTANCEH_TO_JOINT = spot.head + 300;
          pe.T_BEG = SimSecond();
          pe.V_BEG = pe.V_END = speed;
          if (pe.G_PE == 0 || recstore::CreateRecord(pe) != recstore::kOk) continue;
          recstore::DbAddr at = 0;
          recstore::GetCurrentRecord(&at);
          // A locomotive as the train's member gives it traction and brakes.
          recstore::LokRec lok{};
          lok.NOMER_LOK = number;
          lok.LEN_LOK = 20;
          recstore::DbAddr member = 0;
          if (recstore::CreateRecord(lok) == recstore::kOk && recstore::GetCurrentRecord(&member) == recstore::kOk &&
              recstore::SetCurrentOwner(recstore::WL_SET, at) == recstore::kOk) {
            recstore::SetCurrentRecord(member);
            recstore::Connect(recstore::WL_SET);
            // Its crew, which starts the train again after a stop.
            recstore::LbrRec crew{};
            crew.TNM_LBR = 101;
            crew.TNP_LBR = 102;
            crew.TIMENR_LBR = SimSecond();
            recstore::DbAddr crewAt = 0;
            if (recstore::CreateRecord(crew) == recstore::kOk && recstore::GetCurrentRecord(&crewAt) == recstore::kOk &&
                recstore::SetCurrentOwner(recstore::LBR_SET, member) == recstore::kOk) {
              recstore::SetCurrentRecord(crewAt);
              recstore::Connect(recstore::LBR_SET);
            }
          }
          HeadSectionRefresh(&pe, 0);
          CPe(at).ScheduleJointEvents(SimSecond());
          placed.push_back(at);
        }
      }
    }
    return placed;
  }

  // The routes of each station's copy as the sample lesson's operator sets
  // them: at Березино the entry route of Ч under auto-action and the exit
  // route of Ч2 onto the haul beyond the west end, at Озёрная the entry
  // route of Н.
  void SetRoutes() {
    for (int station = 1; station <= stations_; ++station) {
      const char* presses[3] = {"=Ч", "=Ч2", "AЧ"};
      const char* odd[1] = {"=Н"};
      const std::span<const char*> names = station % 2 == 1 ? std::span<const char*>(presses) : std::span<const char*>(odd);
      for (const char* name : names) {
        const std::string full = name + std::string(1, static_cast<char>(station));
        SimExecuteCommand(nullptr, 0, full.c_str(), 1, 1, 1, 515);
        GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
        SimulationStep(nullptr);
      }
    }
  }

  // The trains with a movement event pending: those still moving.
  static int Running(const std::vector<recstore::DbAddr>& trains) {
    std::map<int32_t, bool> pending;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events()) pending[e.unit] = true;
    int running = 0;
    for (recstore::DbAddr t : trains) running += pending.count(static_cast<int32_t>(t)) ? 1 : 0;
    return running;
  }

  // A hash of the model memory and the trains' records: the same run gives
  // the same hash, whatever the code's speed.
  static uint64_t ImageHash(const std::vector<recstore::DbAddr>& trains) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* data, size_t size) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    const std::vector<uint8_t>& memory = ModelMemory::Instance().Live();
    add(memory.data(), memory.size());
    for (recstore::DbAddr t : trains) {
      recstore::PeRec pe{};
      if (recstore::SetCurrentRecord(t) == recstore::kOk && recstore::ReadRecord(pe) == recstore::kOk) add(&pe, sizeof pe);
    }
    return h;
  }

 private:
  static recstore::DbAddr Section(const char* name, int station) {
    return o_base(std::string(name) + static_cast<char>(station), true).Address();
  }

  int stations_;
  fs::path folder_;
  std::unique_ptr<ModelState> state_;
};

// The trains' speed when placed; they run on at the speeds the signals and
// the track allow. Placed slow, the leaders reach the haul's end later and
// more of the trains run through more of the 600 seconds.
constexpr int kTrainSpeed = 20;

// Loads the line, starts its clock at 10:00 with the routes set and places
// its trains (four a station); the reason when that fails, else empty.
inline std::string StartLine(LineGame& game, int stations, std::vector<recstore::DbAddr>& trains) {
  if (!game.Load()) return "the line polygon did not load";
  MovementEventQueue::Instance().Clear();
  GameClock::Instance().Set(36000, 0);
  SimSecond() = LastSimulatedSecond() = 36000;
  game.SetRoutes();
  trains = game.PlaceTrains(kTrainSpeed);
  if (static_cast<int>(trains.size()) != 4 * stations) return "not every train could be placed";
  return {};
}

// One step of the line: the clock one game second on, then the step.
inline bool StepOneSecond() {
  GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
  return SimulationStep(nullptr);
}


}  // namespace bench
