#include "Net/GameStateSave.h"

#include <algorithm>
#include <utility>

#include "Dspr/SpanTable.h"
#include "Lgk/FaultManager.h"
#include "Net/ClientRights.h"
#include "Net/StationModeReport.h"
#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Hem/HemGlobal.h"
#include "TrnYards/YardState.h"
#include "qzlib/parse_error.h"
#include "interlocking/ControlModes.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/ScenarioInputs.h"
#include "Simulate/SimulationClock.h"
#include "interlocking/BellLists.h"
#include "interlocking/Blocks.h"
#include "interlocking/Routes.h"
#include "movement/DepotHelpers.h"
#include "movement/Hump.h"
#include "movement/Yards.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "platform/codepage.h"

gamestate::GameStateBlocks CurrentGameStateBlocks() {
  gamestate::GameStateBlocks b;
  // The queue's block carries its own byte count: the blob is what follows.
  const std::string events = MovementEventQueue::Instance().SaveBlock();
  b.events = events.size() >= 4 ? events.substr(4) : std::string();
  ModelMemory& memory = ModelMemory::Instance();
  b.memory.memory.assign(memory.Live().begin(), memory.Live().begin() + memory.Count());
  // The repeaters' index vector, one value per index; the file has no block
  // for an empty one.
  const std::vector<uint32_t>& repeaters = std::as_const(memory).Repeaters();
  b.memory.index.assign(repeaters.begin(), repeaters.begin() + std::min<size_t>(repeaters.size(), memory.Count()));
  qz::ByteWriter boards;
  BoardTextTable::Instance().Write(boards);
  b.memory.boards = boards.Take();
  b.warningMarks = SpanTableSaveBlock();
  b.blockCells = BlockCellsSaveBlock();
  b.doubleClaims = SaveDoubleClaimBlock();
  b.autoActionRoutes = SaveRequestBlock(AutoActionList());
  b.autoActionSwitches = SaveAddressBlock(AutoActionSwitchList());
  b.departures = SaveDepartureBlock();
  b.scenarioInputs = ScenarioInputsSaveBlock();
  b.routeRequests = SaveRequestBlock(RouteRequestList());
  if (FaultManagerFacade* faults = GetFaultManager()) b.faults = faults->SaveBlock();
  for (int32_t s = 1; s <= SeGlobal().StationCount(); ++s) {
    const StationRecord* station = StationRecordByIndex(s);
    b.controlModes.push_back(station ? station->ControlMode : 0);
  }
  qz::ByteWriter sidings;
  SaveSidings(sidings);
  b.freightPoints = sidings.Take();
  b.humpYards = HumpYardsSaveBlock();
  qz::ByteWriter depots;
  WriteDepots(depots);
  b.depots = depots.Take();
  COocBellList::Instance().Save(b.bells);
  return b;
}

namespace {

std::array<uint32_t, gamestate::kHemRecordSize / 4> HemStateWords() {
  const THemGlobal& g = HEM_global();
  return {g.options,
          g.options2,
          static_cast<uint32_t>(g.accountFrom),
          static_cast<uint32_t>(g.accountTo),
          g.extract.real_mask,
          static_cast<uint32_t>(g.extract.real_from),
          static_cast<uint32_t>(g.extract.real_to),
          g.extract.norm_mask,
          static_cast<uint32_t>(g.extract.norm_from),
          static_cast<uint32_t>(g.extract.norm_to)};
}

// The saved record goes back into the graph; its bit 0x800 (a graph being
// received from the server) is cleared, since no transfer runs.
void SetHemStateWords(const std::array<uint32_t, gamestate::kHemRecordSize / 4>& w) {
  THemGlobal& g = HEM_global();
  g.options = w[0] & ~uint32_t{0x800};
  g.options2 = w[1];
  g.accountFrom = static_cast<int32_t>(w[2]);
  g.accountTo = static_cast<int32_t>(w[3]);
  g.extract.real_mask = w[4];
  g.extract.real_from = static_cast<int32_t>(w[5]);
  g.extract.real_to = static_cast<int32_t>(w[6]);
  g.extract.norm_mask = w[7];
  g.extract.norm_from = static_cast<int32_t>(w[8]);
  g.extract.norm_to = static_cast<int32_t>(w[9]);
}

}  // namespace

std::string ComposeCurrentGameState() {
  gamestate::Header header;
  GameClock& clock = GameClock::Instance();
  header.gameTime = clock.CurrentGameTime();
  header.speed = clock.RunningSpeed();
  header.hemRecord = gamestate::HemRecordBytes(HemStateWords());
  header.memorySize = ModelMemory::Instance().Count();
  return gamestate::ComposeGameState(header, CurrentGameStateBlocks());
}

bool WriteGameStateFile(const std::string& path) {
  return gamestate::WriteFileReplacing(path, ComposeCurrentGameState());
}

bool ReadFaultBlock(qz::ByteReader& in, std::string& error) {
  // A game saved without a fault service wrote no fault block.
  if (gamestate::PeekTag(in, gamestate::kControlModesBlock)) return true;
  FaultManagerFacade* faults = GetFaultManager();
  if (!faults) {
    error = "нет службы неисправностей";
    return false;
  }
  qz::ByteReader probe = in;
  const std::string_view rest = probe.View(probe.Left());
  try {
    in.Skip(faults->LoadBlock(rest));
    return in.ok();
  } catch (const ParseError& e) {
    error = "блок неисправностей повреждён (" + std::to_string(e.code) + ")";
    return false;
  }
}

bool ReadFreightPointsBlock(qz::ByteReader& in) { return LoadSidings(in); }

namespace {

bool RestoreClockAndGraph(const gamestate::Header& header) {
  GameClock& clock = GameClock::Instance();
  const bool paused = clock.IsPaused();
  clock.Resume();
  // A speed outside 0..10 leaves the running speed as it is.
  clock.Set(header.gameTime, -1);
  if (paused) clock.Pause();
  SetHemStateWords(gamestate::HemRecordWords(header.hemRecord));
  return true;
}

// Blocks 5 and 6: value i of the index vector replaces the repeaters'
// entry i (a longer vector grows the model memory to hold it), and the
// number boards take their texts back.
bool RestoreIndexAndBoards(const gamestate::ModelMemoryPart& part, std::string& error) {
  ModelMemory& memory = ModelMemory::Instance();
  if (part.index.size() > memory.Count()) memory.SetCount(static_cast<uint32_t>(part.index.size()));
  std::vector<uint32_t>& repeaters = memory.Repeaters();
  std::copy(part.index.begin(), part.index.end(), repeaters.begin());
  // The server derives again which workstations see a station through the
  // repeaters of a station they view: the restored vector may link other
  // stations than the loaded one did.
  SyncRepeaterRights();
  const std::vector<BoardTextEntry> before = BoardTextTable::Instance().Entries();
  if (!BoardTextRead(part.boards.data(), part.boards.size())) {
    error = "табло-номера: блок повреждён";
    return false;
  }
  TraceCounterChanges(before);
  return true;
}

bool RestoreControlModes(std::string_view blob, std::string& error) {
  std::vector<int32_t> modes;
  if (!gamestate::ReadControlModes(blob, SeGlobal().StationCount(), modes)) {
    error = "режимы управления: больше значений, чем станций";
    return false;
  }
  const bool server = ExchangeMode() == Exchange::Server;
  for (size_t i = 0; i < modes.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    // A restored server has set no mode of its own (the loading leaves the
    // modes to the saved game), so each station takes the saved one here
    // too, and the workstations that serve it by their roles get their
    // rights for it again: a pupil that held the station's control when
    // the game was saved holds it again. The lamps came back with the
    // model memory and stay as they are.
    SetStationControlMode(n, modes[i]);
    if (server) ReportStationMode(n, modes[i]);
  }
  return true;
}

// Why and where a restore was refused.
struct Refusal {
  gamestate::BlockPlace place;
  std::string reason;
};

// Blocks 17 to 22 read as their owners read them, with nothing taken, from
// `in` standing where block 17 begins: a damaged block is refused before
// any owner has taken one.
bool CheckBack(qz::ByteReader& in, Refusal& refusal) {
  std::string& error = refusal.reason;
  const auto begin = [&](int block, const char* name) { refusal.place = {block, name, in.Position()}; };
  begin(17, "Блок неисправностей");
  if (!gamestate::PeekTag(in, gamestate::kControlModesBlock)) {
    FaultManagerFacade* faults = GetFaultManager();
    if (!faults) {
      error = "нет службы неисправностей";
      return false;
    }
    qz::ByteReader probe = in;
    try {
      in.Skip(faults->CheckBlock(probe.View(probe.Left())));
    } catch (const ParseError& e) {
      error = "блок неисправностей повреждён (" + std::to_string(e.code) + ")";
      return false;
    }
  }
  begin(18, gamestate::kControlModesBlock);
  std::string blob;
  std::vector<int32_t> modes;
  if (!gamestate::ReadBlob(in, gamestate::kControlModesBlock, blob)) return false;
  if (!gamestate::ReadControlModes(blob, SeGlobal().StationCount(), modes)) {
    error = "режимы управления: больше значений, чем станций";
    return false;
  }
  begin(19, "Грузовые пункты");
  if (!CheckSidings(in, error)) return false;
  begin(20, gamestate::kHumpYardsTag);
  if (!gamestate::ExpectTag(in, gamestate::kHumpYardsTag) || !HumpYardsCheckFrom(in, error)) return false;
  begin(21, gamestate::kDepotsBlock);
  if (!gamestate::ExpectTag(in, gamestate::kDepotsBlock) || !CheckYards(in)) return false;
  if (in.AtEnd()) return true;
  begin(22, gamestate::kBellsBlock);
  if (!gamestate::ExpectTag(in, gamestate::kBellsBlock)) return false;
  const uint32_t n = in.U32();
  return in.ok() && in.Has(n);
}

// Blocks 17 to 22, from `in` standing where block 17 begins. `taken` tells
// whether an owner of them took its block.
bool RestoreBack(qz::ByteReader& in, Refusal& refusal, bool& taken) {
  std::string& error = refusal.reason;
  const auto begin = [&](int block, const char* name) { refusal.place = {block, name, in.Position()}; };
  begin(17, "Блок неисправностей");
  if (!ReadFaultBlock(in, error)) return false;
  taken = true;
  begin(18, gamestate::kControlModesBlock);
  std::string modes;
  if (!gamestate::ReadBlob(in, gamestate::kControlModesBlock, modes) || !RestoreControlModes(modes, error))
    return false;
  begin(19, "Грузовые пункты");
  if (!ReadFreightPointsBlock(in)) return false;
  begin(20, gamestate::kHumpYardsTag);
  if (!gamestate::ExpectTag(in, gamestate::kHumpYardsTag) || !HumpYardsRestoreFrom(in, error)) return false;
  begin(21, gamestate::kDepotsBlock);
  if (!gamestate::ExpectTag(in, gamestate::kDepotsBlock) || !ReadYards(in)) return false;
  // The bells came later: a file may end before them.
  if (in.AtEnd()) return true;
  begin(22, gamestate::kBellsBlock);
  if (!gamestate::ExpectTag(in, gamestate::kBellsBlock)) return false;
  const uint32_t n = in.U32();
  if (!in.ok() || !in.Has(n)) return false;
  COocBellList::Instance().Load(in.View(n));
  return in.ok();
}

// The owners take their blocks in file order; the first that refuses names
// its block in `refusal`.
bool RestoreOwners(std::string_view file, const gamestate::Header& header, const gamestate::GameStateBlocks& b,
                   const std::vector<gamestate::BlockPlace>& places, size_t end, bool clock, bool back,
                   Refusal& refusal, bool& backTaken) {
  std::string& error = refusal.reason;
  const auto at = [&](int block) {
    for (const gamestate::BlockPlace& p : places)
      if (p.block == block) refusal.place = p;
    return true;
  };
  qz::ByteWriter events;
  events.I32(static_cast<int32_t>(b.events.size()));
  events.Bytes(b.events);
  if (!(at(1) && MovementEventQueue::Instance().RestoreBlock(events.Out(), error))) return false;
  ModelMemory& memory = ModelMemory::Instance();
  memory.Live() = b.memory.memory;
  memory.SetCount(static_cast<uint32_t>(b.memory.memory.size()));
  const bool front = at(6) && RestoreIndexAndBoards(b.memory, error) && at(7) &&
                     SpanTableRestoreBlock(b.warningMarks, error) && at(9) &&
                     BlockCellsRestoreBlock(b.blockCells, error) && at(10) &&
                     RestoreDoubleClaimBlock(b.doubleClaims, error) && at(11) &&
                     RestoreRequestBlock(b.autoActionRoutes, AutoActionList(), error) && at(12) &&
                     RestoreAddressBlock(b.autoActionSwitches, AutoActionSwitchList(), error) && at(13) &&
                     RestoreDepartureBlock(b.departures, error) && at(14) &&
                     ScenarioInputsRestoreBlock(b.scenarioInputs, error) && at(15) &&
                     RestoreRequestBlock(b.routeRequests, RouteRequestList(), error);
  if (!front) return false;
  if (clock) RestoreClockAndGraph(header);
  if (!back) return true;
  qz::ByteReader in(file);
  in.Skip(end);
  return RestoreBack(in, refusal, backTaken);
}

// A refused restore leaves the game as it was: the owners take back the
// game's own state, composed through the save road before the first of
// them took a block.
bool RestoreAll(std::string_view file, const VersionQuestionFn& askOtherVersion, bool back, Refusal& refusal) {
  gamestate::Header header;
  refusal = {{0, "заголовок", 0}, "заголовок повреждён"};
  {
    qz::ByteReader in(file);
    if (!gamestate::ReadHeader(in, header)) return false;
  }
  const bool otherVersion = gamestate::IsOtherVersion(header);
  if (otherVersion && !(askOtherVersion && askOtherVersion(header.version))) {
    refusal.reason = "другая версия, восстановление отменено";
    return false;
  }
  gamestate::GameStateBlocks b;
  std::vector<gamestate::BlockPlace> places;
  size_t end = 0;
  if (!gamestate::ReadGameStateFront(file, header, b, &end, &places)) {
    if (!places.empty()) refusal.place = places.back();
    refusal.reason = "блок повреждён или выходит за конец файла";
    return false;
  }
  if (back) {
    qz::ByteReader in(file);
    in.Skip(end);
    if (!CheckBack(in, refusal)) {
      if (refusal.reason.empty()) refusal.reason = "блок повреждён или выходит за конец файла";
      return false;
    }
  }
  // The game's own state through the save road, for an owner that refuses
  // its block after others took theirs. The blocks 17 to 22 are put back
  // only when one of their owners took its block.
  const std::string own = ComposeCurrentGameState();
  bool backTaken = false;
  if (RestoreOwners(file, header, b, places, end, !otherVersion, back, refusal, backTaken)) return true;
  if (refusal.reason.empty()) refusal.reason = "блок повреждён или выходит за конец файла";
  gamestate::Header ownHeader;
  gamestate::GameStateBlocks ownBlocks;
  std::vector<gamestate::BlockPlace> ownPlaces;
  size_t ownEnd = 0;
  Refusal again;
  if (!gamestate::ReadGameStateFront(own, ownHeader, ownBlocks, &ownEnd, &ownPlaces) ||
      !RestoreOwners(own, ownHeader, ownBlocks, ownPlaces, ownEnd, true, backTaken, again, backTaken))
    LogError("%s", gamestate::LoadErrorLine("игра до восстановления", again.place, again.reason).c_str());
  return false;
}

bool Restore(std::string_view file, const VersionQuestionFn& askOtherVersion, bool back, std::string_view name) {
  Refusal refusal;
  if (RestoreAll(file, askOtherVersion, back, refusal)) return true;
  LogError("%s", gamestate::LoadErrorLine(name, refusal.place, refusal.reason).c_str());
  LogError("%s", gamestate::kLoadError);
  return false;
}

}  // namespace

bool RestoreGameStateFront(std::string_view file) { return Restore(file, {}, false, "game.sav"); }

bool RestoreGameState(std::string_view file, const VersionQuestionFn& askOtherVersion, std::string_view name) {
  return Restore(file, askOtherVersion, true, name);
}

bool RestoreGameStateFromSettings(const VersionQuestionFn& askOtherVersion) {
  char path[260] = {};
  ProfileReadPath("вводные", "СохрДанные", "", path, sizeof path, false);
  if (path[0] == '\0') return false;
  std::string file;
  if (!gamestate::ReadWholeFile(plat::ToUtf8(path), file)) {
    LogError("%s", gamestate::kLoadError);
    return false;
  }
  const std::string_view named(path);
  return RestoreGameState(file, askOtherVersion, named.substr(named.find_last_of("/\\") + 1));
}
