// The sample game of the safety tests: loading, the commands and the rules.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "Lgk/FaultBlank.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "Lgk/QuickFaultEntry.h"
#include "Se/ModelMemory.h"
#include "engine/CommandRoad.h"
#include "Simulate/SimulationStep.h"
#include "Tu/TuCommand.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLoading.h"
#include "Tu/TuSystem.h"
#include "wl/testing.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "interlocking/ControlModes.h"
#include "interlocking/RouteRelease.h"
#include "interlocking/Routes.h"
#include "sample_game_fixture.h"

namespace {

using recstore::DbAddr;

std::string Lesson() {
  return (std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson" / "trains.txt").string();
}

std::string Full(const std::string& name, int station) { return name + static_cast<char>(station); }

uint8_t Live(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return index > 0 && memory.Contains(index) ? memory.LiveView()[static_cast<size_t>(index)] : 0;
}

// The switches, the train and shunting signals and the trains of the sample.
struct Named {
  const char* name;
  int station;
};
constexpr Named kSwitches[] = {{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"1", 2}};
constexpr Named kSignals[] = {{"Ч", 1},  {"Ч2", 1}, {"Н1", 1}, {"Н3", 1}, {"М1", 1},
                              {"М2", 1}, {"М3", 1}, {"Н", 2},  {"Ч1", 2}};
constexpr int32_t kTrains[] = {2, 2001};

// A route's element as the rules look at it.
struct RouteElement {
  DbAddr object = 0;
  int nature = 0;
  int wanted = 0;  // a switch's OR_STATE
  int16_t signal = 0;
};

std::vector<RouteElement> ElementsOf(DbAddr route) {
  std::vector<RouteElement> out;
  for (const RoutePair& pair : RouteObjects(route)) {
    RouteElement e;
    e.object = pair.object;
    e.nature = o_base(pair.object).OBJ_NATURE;
    recstore::OrRec link{};
    if (recstore::SetCurrentRecord(pair.routeObject) == recstore::kOk && recstore::ReadRecord(link) == recstore::kOk) {
      e.wanted = link.OR_STATE;
      e.signal = link.SEMA_HP;
    }
    out.push_back(e);
  }
  return out;
}

// The routes that start at the signal: those of its route buttons "=" and
// "^" whose first signal it is.
std::vector<DbAddr> RoutesOfSignal(const std::string& name, DbAddr signal) {
  std::vector<DbAddr> routes;
  for (const char* prefix : {"=", "^"}) {
    const ButtonRecord button = ButtonRecord::FindByName(prefix + name, true);
    if (button.Empty() || recstore::SetCurrentOwner(recstore::BUTN_BR_SET, button.Address) != recstore::kOk) continue;
    std::vector<DbAddr> links;
    for (int s = recstore::FirstMember(recstore::BUTN_BR_SET); s == recstore::kOk;
         s = recstore::NextMember(recstore::BUTN_BR_SET)) {
      DbAddr at = 0;
      if (recstore::GetCurrentMember(recstore::BUTN_BR_SET, &at) == recstore::kOk) links.push_back(at);
    }
    for (DbAddr link : links) {
      DbAddr route = 0;
      recstore::RouteRec image{};
      if (recstore::SetCurrentRecord(link) != recstore::kOk || recstore::FindOwner(recstore::ROUTE_BR_SET) != recstore::kOk ||
          recstore::GetCurrentRecord(&route) != recstore::kOk || recstore::ReadRecord(image) != recstore::kOk)
        continue;
      if (image.SEMA_FIRST == signal && std::find(routes.begin(), routes.end(), route) == routes.end())
        routes.push_back(route);
    }
  }
  return routes;
}

// Whether the route stands: its switches claimed by it and in position, its
// sections claimed by it and locked free. A shunting route's last section
// may be occupied, and then held by no route, by this one or by another
// shunting route, as for the route's setting.
bool Stands(DbAddr route, const std::vector<RouteElement>& elements) {
  DbAddr last = 0;
  for (const RouteElement& e : elements)
    if (e.nature == 1) last = e.object;
  const int type = RouteTypeAndFirstSignal(route, nullptr);
  for (const RouteElement& e : elements) {
    const o_base part(e.object);
    const DbAddr claim = part.OBJ_IN_ROUTE;
    if (type == 6 && e.object == last && (Live(part.HARD_POS) & 0x7F) == 1 &&
        (claim == 0 || RouteOfRecord(claim) == route || RouteTypeAndFirstSignal(claim, nullptr) != 7))
      continue;
    if (claim == 0 || RouteOfRecord(claim) != route) return false;
    // A section marked for a manual cancel blinks (0x80) and stays locked.
    const uint8_t state = Live(part.HARD_POS) & 0x7F;
    if (e.nature == 4 && (state & 3) != e.wanted) return false;
    if (e.nature == 1 && state != 2 && !(type == 6 && e.object == last && state == 1)) return false;
  }
  return true;
}

std::string NameOf(DbAddr object) { return object != 0 ? o_base(object).BaseName() : std::string("?"); }

}  // namespace

std::string GameCommand::Text() const {
  const std::string at = name + "@" + std::to_string(station);
  switch (kind) {
    case kPress: return at;
    case kRightClick: return "right " + at;
    case kHold: return "hold " + at + " " + std::to_string(value) + " s";
    case kMark: return (value ? "mark " : "unmark ") + at;
    case kTu: return "tu " + std::to_string(value);
    case kCrank: return "crank " + at + (value == 2 ? " plus" : " minus");
    case kRedCap: return "cap " + at + (value ? " on" : " off");
    case kFault: return "fault " + at + " " + kQuickFaults[value].text;
    case kComplete: return "complete " + at;
    case kWait: return std::to_string(value) + " s";
  }
  return {};
}

GameCommand SampleGameFixture::Parse(const std::string& text) {
  std::istringstream words(text);
  std::string first, second, third;
  words >> first >> second >> third;
  GameCommand c;
  auto place = [&c](const std::string& ref) {
    const size_t at = ref.rfind('@');
    c.name = ref.substr(0, at);
    c.station = at == std::string::npos ? 1 : std::stoi(ref.substr(at + 1));
  };
  if (second == "s") {
    c.kind = GameCommand::kWait;
    c.value = std::stoi(first);
  } else if (first == "hold") {
    c.kind = GameCommand::kHold;
    place(second);
    c.value = std::stoi(third);
  } else if (first == "tu") {
    c.kind = GameCommand::kTu;
    c.value = std::stoi(second);
  } else if (first == "mark" || first == "unmark") {
    c.kind = GameCommand::kMark;
    place(second);
    c.value = first == "mark" ? 1 : 0;
  } else if (first == "right") {
    c.kind = GameCommand::kRightClick;
    place(second);
  } else if (first == "crank") {
    c.kind = GameCommand::kCrank;
    place(second);
    c.value = third == "plus" ? 2 : 1;
  } else if (first == "cap") {
    c.kind = GameCommand::kRedCap;
    place(second);
    c.value = third == "on" ? 1 : 0;
  } else if (first == "fault") {
    c.kind = GameCommand::kFault;
    place(second);
    const auto kind = std::find_if(std::begin(kQuickFaults), std::end(kQuickFaults),
                                   [&third](const QuickFaultKind& k) { return third == k.text; });
    if (kind == std::end(kQuickFaults)) ADD_FAILURE() << "no quick fault \"" << third << "\"";
    c.value = kind == std::end(kQuickFaults) ? 0 : static_cast<int>(kind - std::begin(kQuickFaults));
  } else if (first == "complete") {
    c.kind = GameCommand::kComplete;
    place(second);
  } else {
    c.kind = GameCommand::kPress;
    place(first);
  }
  return c;
}

std::string SampleGameFixture::MoreSettings() const {
  // The lesson's fault templates, without its faults: a session makes its
  // own.
  const std::filesystem::path lesson = std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson";
  // It follows the section "настройка": telecontrol on, with the Neva
  // tables of the sample.
  return "ТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n[вводные]\r\nшаблоны_неисправности=" +
         (lesson / "fault_templates.txt").string() + "\r\n";
}

void SampleGameFixture::StartGame() {
  InitSimulationParameters(false, false);
  MovementEventQueue::Instance().Clear();
  RestrictionProfiles().clear();
  ClearWaitingLists();
  RedCapList::Instance().Clear();
  SimulationLoadingStep(true);
  StartFaultService();
  InitTelecontrol();
  ReadInitialMovementFile(Lesson());
  // Each station in its starting control mode, as the loading pass sets it
  // after the initial movement: the road takes this workstation's commands
  // on the stations it controls.
  InitStationControlModes(false);
  seen_.clear();
  heads_.clear();
  breaks_.clear();
  lastBreak_.clear();
  CheckRules();
}

void SampleGameFixture::TearDown() {
  EndGame();
  SampleSinkFixture::TearDown();
  std::error_code ignored;
  // The forked children of a series leave their folders there too.
  if (StoreBase() != dir_.path()) std::filesystem::remove_all(StoreBase(), ignored);
  else if (restarts_ > 0) std::filesystem::remove_all(StoreFolder(), ignored);
}

void SampleGameFixture::EndSeries() {
  EndGame();
  recstore::Close();
  std::error_code ignored;
  for (int i = 0; i < 2; ++i) std::filesystem::remove_all(StoreBase() / (storeTag_ + "store" + std::to_string(i)), ignored);
}

void SampleGameFixture::EndGame() {
  // The teacher deletes every fault of the game (the full list's deletion
  // completes it first) and the second passes: the fault service, which
  // outlives a restart, starts the next game with none.
  if (FaultManagerFacade* faults = GetFaultManager()) {
    std::vector<int32_t> keys;
    for (size_t i = 0; i < faults->Manager().Count(); ++i) keys.push_back(faults->Manager().At(i)->key);
    const char text[] = "Неисправность удалена";
    for (const int32_t key : keys) rpcfaultCreate(key, 0, "", text, kStatusDeleted);
    faults->Tick(static_cast<int32_t>(SimSecond()));
    EXPECT_EQ(faults->Processes().Size(), 0u) << "a fault's process outlives its game";
  }
  MovementEventQueue::Instance().Clear();
  RestrictionProfiles().clear();
  ClearWaitingLists();
  RedCapList::Instance().Clear();
  TimedCommandQueue::Instance().Clear();
  ClearRouteLists();
}

void SampleGameFixture::RestartGame() {
  EndGame();
  recstore::Close();
  // Each game keeps its record store in the other of two folders: the one
  // before stays claimed by this process until the next store is opened.
  // (A folder of its own for each game left one lock file behind per game
  // in the user's lock folder, which a long series filled.)
  // The record store writes its files through to the disk; a series of
  // games keeps them in memory where the system offers a memory file
  // system.
  namespace fs = std::filesystem;
  std::error_code ignored;
  if (restarts_ > 0) fs::remove_all(StoreFolder(), ignored);
  ++restarts_;
  fs::create_directories(StoreFolder(), ignored);
  const fs::path settings = StoreFolder() / "ambrin.ini";
  std::ofstream(settings, std::ios::binary)
      << "[пути]\r\nВремФайлы=" + StoreFolder().string() + "\r\n[настройка]\r\nУправлениеПрямое=да\r\n" +
             MoreSettings();
  ASSERT_TRUE(ProfileSetFile(settings.string().c_str()));
  ReadStationComposition((dir_ / "out" / "sample.mnc").string(), false);
  LoadObjectTable(false);
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  GameClock::Instance().Set(36000, 0);
  LastSimulatedSecond() = 36000;
  SimSecond() = 36000;
  StartGame();
}

std::filesystem::path SampleGameFixture::StoreBase() const {
  namespace fs = std::filesystem;
  const fs::path memory = "/dev/shm";
  return fs::is_directory(memory) ? memory / ("vel-safety-" + dir_.path().filename().string()) : dir_.path();
}

std::filesystem::path SampleGameFixture::StoreFolder() const {
  return StoreBase() / (storeTag_ + "store" + std::to_string(restarts_ % 2));
}

void SampleGameFixture::Note(const std::string& after) {
  const std::string broken = CheckRules();
  // A break that lasts is told once, and a few are enough to read.
  if (broken.empty() || broken == lastBreak_) return;
  lastBreak_ = broken;
  if (breaks_.size() < 20) breaks_.push_back(broken + "(after " + after + ")");
}

void SampleGameFixture::Run(const GameCommand& c) {
  const std::string full = Full(c.name, c.station);
  switch (c.kind) {
    case GameCommand::kPress:
    case GameCommand::kRightClick:
      // A click goes as the station window sends it: the left button
      // presses, the right one sends the release.
      SimExecuteCommand(nullptr, 0, full.c_str(), c.kind == GameCommand::kPress ? 1 : 0, 1, 1, 515);
      break;
    case GameCommand::kHold:
      SimExecuteCommand(nullptr, 0, full.c_str(), 1, 1, 1, 515);
      ++commands_;
      Note("the press of " + c.Text());
      for (int i = 0; i < c.value; ++i) {
        Step();
        ++seconds_;
        Note(c.Text());
      }
      SimExecuteCommand(nullptr, 0, full.c_str(), 0, 1, 1, 515);
      break;
    case GameCommand::kMark: {
      OperatorCommand mark;
      mark.kind = c.value ? OperatorCommand::Kind::SwitchMark : OperatorCommand::Kind::SwitchUnmark;
      mark.name = full;
      mark.object = static_cast<uint32_t>(FindObjectByName(full));
      CommandRoad(RoadMode::LocalModel, nullptr).Execute(mark);
      break;
    }
    case GameCommand::kTu: {
      TuSystem& tu = TheTuSystem();
      TuCommand record{};
      if (!tu.ready || tu.stations.empty() || FindTuCommand(c.value, record, tu.Commands(tu.stations[0])) != 1) {
        breaks_.push_back("no telecontrol command " + std::to_string(c.value));
        break;
      }
      // Nothing is confirmed in a window: a box is answered no, a window
      // closed, and either is a broken rule.
      std::string shown;
      wl::testing::SetMessageBoxHook([&shown](const wl::testing::BoxRecord&) {
        shown = "a box";
        return 7;  // IDNO
      });
      wl::testing::SetModalHook([&shown](wl::TWindow& w) {
        shown = "a window";
        w.CloseWindow(2);
      });
      CommandRoad road(RoadMode::LocalModel, &SimExecuteCommand);
      ExecuteTuCommand(road, 1, record, 10);
      wl::testing::SetMessageBoxHook(nullptr);
      wl::testing::SetModalHook(nullptr);
      if (!shown.empty() && breaks_.size() < 20) breaks_.push_back("telecontrol showed " + shown + " (after " + c.Text() + ")");
      break;
    }
    case GameCommand::kCrank: {
      crankCode_ = crankFlag_ = 0;
      crankAnswer_ = rpcgetObjectState(static_cast<int32_t>(c.value == 2 ? kThrowPlusByCrank : kThrowMinusByCrank),
                                       static_cast<int32_t>(FindObjectByName(full)), c.station, &crankCode_,
                                       &crankFlag_);
      break;
    }
    case GameCommand::kRedCap: {
      int32_t station = 0;
      rpcsetRedCap(full.c_str(), c.value ? 0 : 1, &station);
      break;
    }
    case GameCommand::kFault: {
      FaultManagerFacade* faults = GetFaultManager();
      const o_base object(full, true);
      if (faults == nullptr || object.Address() == 0) break;
      const QuickFaultKind& kind = kQuickFaults[c.value];
      QuickEntryChoice choice;
      choice.templateName = kind.templateName;
      const std::vector<QuickCriterionRow> rows = QuickObjectCriteria(object.OBJ_NATURE);
      for (size_t i = 0; i < rows.size(); ++i)
        if (std::string(rows[i].text) == kind.condition) choice.objectCondition = static_cast<int>(i);
      CreateQuickFault(faults->Manager(), static_cast<int32_t>(object.Address()), 0, choice,
                       static_cast<int32_t>(SimSecond()));
      break;
    }
    case GameCommand::kComplete: {
      int32_t fault = 0;
      rpcfaultGetObjectFaultByName(full.c_str(), &fault);
      const char text[] = "Неисправность устранена";
      if (fault != 0) rpcfaultCreate(fault, 0, "", text, kStatusRepaired);
      break;
    }
    case GameCommand::kWait:
      for (int i = 0; i < c.value; ++i) {
        Step();
        ++seconds_;
        Note(c.Text());
      }
      return;
  }
  ++commands_;
  Note(c.Text());
}

std::string SampleGameFixture::CheckRules() {
  std::ostringstream broken;
  // The switches: a claimed one keeps its position (a route's own throw
  // may bring it from no position into the route's, a fault may take it
  // out of control), and none moves under
  // an occupied section or the lit lock-all lamp.
  std::vector<SwitchSeen> now;
  for (const Named& s : kSwitches) {
    const std::string name = Full(s.name, s.station);
    recstore::ObjRec image{};
    const DbAddr at = FindObjectByName(name, &image);
    SwitchSeen seen;
    seen.position = Live(image.HARD_POS) & 3;
    seen.claim = image.OBJ_IN_ROUTE;
    seen.occupied = (SwitchMasterState(name, nullptr) & 1) != 0;
    const StationRecord* station = SeGlobal().Station(static_cast<unsigned char>(s.station));
    seen.lockAll = station && station->LockAllLamp != 0 && Live(station->LockAllLamp) != 0;
    int32_t fault = 0;
    rpcfaultGetObjectFaultByName(name.c_str(), &fault);
    seen.faulted = fault != 0;
    seen.kept = seen.position;
    if (!seen_.empty()) {
      const SwitchSeen& was = seen_[now.size()];
      if (seen.position == 0) seen.kept = was.kept;
      // A fault may take a switch out of control (it shows no position
      // then, and the signals over it must be closed), and its end gives
      // it back the position it had: neither is a move.
      const bool lost = seen.position == 0 && seen.faulted;
      const bool regained = was.position == 0 && was.faulted && seen.position == was.kept;
      const bool moved = was.position != seen.position && !lost && !regained;
      int wanted = 0;
      for (const RouteElement& e : ElementsOf(RouteOfRecord(seen.claim)))
        if (e.object == at) wanted = e.wanted;
      if (moved && was.claim != 0 && was.claim == seen.claim && !(was.position == 0 && seen.position == wanted))
        broken << "switch " << s.name << "@" << s.station << " moved " << was.position << "->" << seen.position
               << " while claimed; ";
      if (moved && was.occupied && seen.occupied)
        broken << "switch " << s.name << "@" << s.station << " moved under an occupied section; ";
      if (moved && was.lockAll && seen.lockAll)
        broken << "switch " << s.name << "@" << s.station << " moved under the lock-all lamp; ";
    }
    now.push_back(seen);
  }
  seen_ = now;

  // An open train or shunting signal has a route of its own that stands:
  // switches claimed and in position, sections claimed and free (a
  // shunting route's last section may be occupied); two such routes share
  // no section and no switch in different positions.
  std::vector<std::vector<RouteElement>> standing;
  for (const Named& s : kSignals) {
    o_base element(Full(s.name, s.station), true);
    if (element.Address() == 0) continue;
    ClassifyObject(element);
    const o_sema signal(element);
    if (!signal.IsOpen()) continue;
    const std::string what = std::string("signal ") + s.name + "@" + std::to_string(s.station);
    std::vector<RouteElement> elements;
    bool found = false;
    for (DbAddr route : RoutesOfSignal(Full(s.name, s.station), element.Address())) {
      elements = ElementsOf(route);
      if ((found = Stands(route, elements))) break;
    }
    if (!found) {
      broken << what << " open while no route of its own stands; ";
      continue;
    }
    for (const std::vector<RouteElement>& other : standing)
      for (const RouteElement& a : elements)
        for (const RouteElement& b : other)
          if (a.object == b.object && (a.nature == 1 || a.wanted != b.wanted))
            broken << what << " shares " << NameOf(a.object) << " with another open route; ";
    standing.push_back(elements);
  }

  // Two trains never stand on one section, and none runs onto a switch
  // that shows no position.
  std::vector<std::vector<DbAddr>> places;
  std::vector<DbAddr> heads;
  for (int32_t number : kTrains) {
    CPe unit;
    const bool found = unit.FindByNumber(number);
    heads.push_back(found ? DbAddr(unit.G_PE) : 0);
    if (!found) continue;
    places.push_back({unit.G_PE, unit.H_PE});
    const DbAddr head = heads.back();
    if (head == 0 || (heads_.size() == heads.size() && heads_.back() == head)) continue;
    for (const Named& s : kSwitches) {
      recstore::ObjRec image{};
      const DbAddr sw = FindObjectByName(Full(s.name, s.station), &image);
      if (sw != 0 && o_base(sw).MasterAddress() == head && (Live(image.HARD_POS) & 3) == 0)
        broken << "train " << number << " ran onto switch " << s.name << "@" << s.station << " without position; ";
    }
  }
  heads_ = heads;
  for (size_t i = 0; i < places.size(); ++i)
    for (size_t j = i + 1; j < places.size(); ++j)
      for (DbAddr a : places[i])
        if (a != 0 && std::find(places[j].begin(), places[j].end(), a) != places[j].end())
          broken << "two trains on " << NameOf(a) << "; ";
  return broken.str();
}

int SessionSeconds(const std::vector<GameCommand>& session) {
  int seconds = 0;
  for (const GameCommand& c : session) seconds += c.Seconds();
  return seconds;
}

std::vector<GameCommand> RandomSession(uint32_t seed, int length) {
  // Every operator command of the sample: the route buttons (left and
  // right click, and a press held a few seconds), the switch buttons, the
  // manual cancel, the cancel list, auto-action, the lock-all lamp, the
  // block buttons, the crank handle, the switches' marks, the red caps and
  // Березино's telecontrol commands;
  // and the teacher's quick faults on the routes' sections and switches
  // with their forced completion.
  static const std::vector<Named> kButtons = {
      {"=Ч", 1},   {"=Ч2", 1},  {"=Н1", 1},  {"=Н3", 1},  {"=М1", 1},  {"=М2", 1},  {"=М3", 1},  {"^Ч", 1},
      {"^Ч2", 1},  {"+1", 1},   {"-1", 1},   {"!1", 1},   {"+2", 1},   {"-2", 1},   {"!2", 1},   {"+3", 1},
      {"-3", 1},   {"!3", 1},   {"+4", 1},   {"-4", 1},   {"!4", 1},   {"?1СП", 1}, {"?2СП", 1}, {"?3СП", 1},
      {"?4СП", 1}, {"?IП", 1},  {"?IIП", 1}, {"?3П", 1},  {"?4П", 1},  {"man_can", 1}, {"~Ч", 1},  {"AЧ", 1},
      {"ЗС", 1},   {"xН", 1},   {"xЧ", 1},   {"=Н", 2},   {"=Ч1", 2},  {"+1", 2},   {"-1", 2},   {"xН", 2},
      {"xЧ", 2},   {"bП", 2},   {"bП1", 2},  {"bП2", 2}};
  static const std::vector<Named> kCapped = {{"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"1", 2}, {"IП", 1}, {"IIП", 1}};
  static const std::vector<Named> kRouteSections = {{"1СП", 1}, {"2СП", 1}, {"3СП", 1}, {"4СП", 1},
                                                    {"IП", 1},  {"IIП", 1}, {"4П", 1},  {"IП", 2}};
  std::mt19937 random(seed);
  auto pick = [&random](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  // A fault's object: a section (its two occupancy faults) or a switch
  // (its two losses of control).
  auto faultObject = [&](GameCommand& c) {
    const size_t at = pick(kRouteSections.size() + std::size(kSwitches));
    const bool section = at < kRouteSections.size();
    const Named& n = section ? kRouteSections[at] : kSwitches[at - kRouteSections.size()];
    c.name = n.name;
    c.station = n.station;
    return section;
  };
  std::vector<GameCommand> session;
  for (int i = 0; i < length; ++i) {
    GameCommand c;
    const size_t roll = pick(100);
    if (roll < 38) {
      c.kind = GameCommand::kWait;
      // Mostly a few seconds; now and then long enough for a cancel's
      // delay or a crank throw to run out.
      c.value = pick(10) == 0 ? 60 + static_cast<int>(pick(130)) : 1 + static_cast<int>(pick(8));
    } else if (roll < 76) {
      const Named& b = kButtons[pick(kButtons.size())];
      const size_t how = pick(8);
      c.kind = how < 2 ? GameCommand::kRightClick : how < 3 ? GameCommand::kHold : GameCommand::kPress;
      if (c.kind == GameCommand::kHold) c.value = 1 + static_cast<int>(pick(5));
      c.name = b.name;
      c.station = b.station;
    } else if (roll < 83) {
      const Named& s = kSwitches[pick(std::size(kSwitches))];
      c.kind = GameCommand::kCrank;
      c.name = s.name;
      c.station = s.station;
      c.value = pick(2) == 0 ? 2 : 1;
    } else if (roll < 88) {
      const Named& s = kCapped[pick(kCapped.size())];
      c.kind = GameCommand::kRedCap;
      c.name = s.name;
      c.station = s.station;
      c.value = static_cast<int>(pick(2));
    } else if (roll < 89) {
      c.kind = GameCommand::kTu;
      c.value = 1 + static_cast<int>(pick(8));
    } else if (roll < 91) {
      const Named& s = kSwitches[pick(std::size(kSwitches))];
      c.kind = GameCommand::kMark;
      c.name = s.name;
      c.station = s.station;
      c.value = static_cast<int>(pick(2));
    } else if (roll < 96) {
      c.kind = GameCommand::kFault;
      c.value = (faultObject(c) ? 0 : 2) + static_cast<int>(pick(2));
    } else {
      c.kind = GameCommand::kComplete;
      faultObject(c);
    }
    session.push_back(c);
  }
  return session;
}
