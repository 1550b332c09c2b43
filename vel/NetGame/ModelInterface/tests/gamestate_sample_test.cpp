// The game-state file of the sample polygon's game, written from the model's
// owners and read back by the station loading's restore.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "Dspr/SpanTable.h"
#include "Net/ClientRights.h"
#include "Net/GameStateSave.h"
#include "Net/NetModel.h"
#include "Net/TeamFeature.h"
#include "Se/Boards.h"
#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/ScenarioInputs.h"
#include "Hem/HemGlobal.h"
#include "Lgk/FaultManager.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "interlocking/BellLists.h"
#include "interlocking/Routes.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Qz_class.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

using namespace gamestate;

class SampleGameState : public SampleSinkFixture {};

TEST_F(SampleGameState, TheSavedFileGivesBackTheModelMemoryAndNamesItsBlocksInOrder) {
  ModelMemory& memory = ModelMemory::Instance();
  ASSERT_GT(memory.Count(), 0u);
  // A memory that is not the composition's, so the read-back proves the file.
  memory.Live()[0] ^= 0x5A;
  memory.Live()[memory.Count() - 1] ^= 0x33;
  testsupport::TempFolder folder("samplesav");
  const std::string path = (folder / "game.sav").string();
  ASSERT_TRUE(WriteGameStateFile(path));
  const std::string file = folder.Read("game.sav");

  uint32_t size = 0;
  std::memcpy(&size, file.data() + 98, 4);
  EXPECT_EQ(size, memory.Count());
  Header header;
  ModelMemoryPart part;
  ASSERT_TRUE(ReadModelMemoryRestore(file, header, part));
  EXPECT_EQ(header.version, kVersion);
  ASSERT_EQ(part.memory.size(), memory.Count());
  EXPECT_EQ(0, std::memcmp(part.memory.data(), memory.Live().data(), memory.Count()));

  // The blocks' tags stand in the file's order, the bells last.
  const char* order[] = {kEventsBlock, kMemoryBlock, "Вектор ячеек автоблокировки", "Вектор маршрутов АД",
                         "глобальная структура по вводным", "Блок текущих задаваемых маршрутов",
                         kControlModesBlock, "Блок с описанием локомотивных депо", kBellsBlock};
  size_t at = 0;
  for (const char* tag : order) {
    SCOPED_TRACE(tag);
    const size_t found = file.find(std::string(tag) + '\0', at);
    ASSERT_NE(found, std::string::npos);
    at = found + 1;
  }
  // Control modes: one value a station.
  const size_t modes = file.find(std::string(kControlModesBlock) + '\0') + std::strlen(kControlModesBlock) + 1;
  uint32_t modesBytes = 0;
  std::memcpy(&modesBytes, file.data() + modes, 4);
  EXPECT_EQ(modesBytes, 2u * 4u) << "the sample has two stations";
}

// What the game's owners hold of blocks 1 to 16, as their own blocks.
std::string FrontImage() {
  std::string image = MovementEventQueue::Instance().SaveBlock();
  ModelMemory& memory = ModelMemory::Instance();
  image.append(reinterpret_cast<const char*>(memory.Live().data()), memory.Count());
  image += SaveRequestBlock(RouteRequestList()) + SaveRequestBlock(AutoActionList()) + SaveDoubleClaimBlock() +
           SaveDepartureBlock() + SaveAddressBlock(AutoActionSwitchList());
  return image;
}

TEST_F(SampleGameState, ARestoreBringsBackTheMemoryQueueAndRoutesByteForByteAndRefusesDamage) {
  ModelMemory& memory = ModelMemory::Instance();
  for (uint32_t i = 0; i < memory.Count(); i += 17) memory.Live()[i] ^= 0x21;
  DoubleClaimList().push_back({5, 6, 7});
  DepartureRouteList().push_back({8, 9});
  AutoActionSwitchList() = {11, 12};
  const std::string saved = FrontImage();
  const std::string file = ComposeCurrentGameState();

  // The game moves on: the memory and the lists change.
  for (uint32_t i = 0; i < memory.Count(); i += 5) memory.Live()[i] ^= 0x0F;
  DoubleClaimList().clear();
  DepartureRouteList().clear();
  AutoActionSwitchList().clear();
  ASSERT_NE(FrontImage(), saved);
  ASSERT_TRUE(RestoreGameStateFront(file));
  EXPECT_EQ(FrontImage(), saved);

  // Cut at every length, the file is refused with the error line and leaves
  // what was restored before.
  for (size_t n = 0; n + 1 < file.size(); n += 1) {
    if (RestoreGameStateFront(std::string_view(file).substr(0, n))) {
      // Blocks 17 to 22 are not read here: a file cut after block 16 restores.
      ASSERT_GE(n, file.find("Испорченные объекты")) << n;
    }
  }
}

}  // namespace

namespace {

using namespace gamestate;

// The state the full restore brings back beyond blocks 1 to 16: the
// repeaters' index vector and the number boards' texts, the control modes,
// the bells and the game time.
struct BackState {
  std::vector<uint32_t> repeaters;
  std::string boards;
  std::vector<int32_t> modes;
  std::vector<uint8_t> bells;
  int32_t gameTime = 0;
  uint32_t hemOptions = 0;
  bool operator==(const BackState&) const = default;
};

BackState TakeBackState() {
  BackState s;
  const ModelMemory& memory = ModelMemory::Instance();
  s.repeaters.assign(memory.Repeaters().begin(), memory.Repeaters().begin() + memory.Count());
  qz::ByteWriter boards;
  BoardTextTable::Instance().Write(boards);
  s.boards = boards.Take();
  for (int32_t n = 1; n <= SeGlobal().StationCount(); ++n) s.modes.push_back(StationRecordByIndex(n)->ControlMode);
  COocBellList::Instance().Save(s.bells);
  s.gameTime = GameClock::Instance().CurrentGameTime();
  s.hemOptions = HEM_global().options;
  return s;
}

class SampleFullRestore : public SampleGameState {
 protected:
  void SetUp() override {
    SampleGameState::SetUp();
    StartGameFaultManager(nullptr);
    board_ = FindObjectRecordByName(std::string("№1") + '\x01');
    ASSERT_NE(board_, 0u);
  }
  void TearDown() override {
    BoardTextTable::Instance().Clear();
    SampleGameState::TearDown();
  }
  // The sample's board №1 shows `number`.
  void ShowOnBoard(int32_t number) const {
    BoardTextEntry e;
    e.display.Init(board_, nullptr);
    e.display.number = number;
    e.display.text = std::to_string(number);
    ASSERT_TRUE(BoardTextStore(e));
  }
  // A game whose state differs from the composition's everywhere the file
  // carries it; its file, and its state as the owners hold it.
  void MakeSavedGame() {
    ModelMemory& memory = ModelMemory::Instance();
    for (uint32_t i = 0; i < memory.Count(); i += 13) memory.Live()[i] ^= 0x44;
    memory.Repeaters()[3] = 5;
    ShowOnBoard(2);
    SetStationControlMode(1, 3);
    SetStationControlMode(2, 2);
    HEM_global().options = 0x1234;
    GameClock::Instance().Set(36300, -1);
    front_ = FrontImage();
    back_ = TakeBackState();
    file_ = ComposeCurrentGameState();
  }
  // The game moves on and changes all of it.
  void MoveOn() const {
    ModelMemory& memory = ModelMemory::Instance();
    for (uint32_t i = 0; i < memory.Count(); i += 7) memory.Live()[i] ^= 0x0F;
    memory.Repeaters()[3] = 9;
    ShowOnBoard(1502);
    SetStationControlMode(1, 1);
    SetStationControlMode(2, 1);
    HEM_global().options = 0x0800;
    GameClock::Instance().Set(37000, -1);
  }
  std::string front_, file_;
  BackState back_;
  recstore::DbAddr board_ = 0;
};

TEST_F(SampleFullRestore, TheWholeFileBringsBackEveryBlockAndTheHeaderAndTheBellsMayBeMissing) {
  MakeSavedGame();
  // The header: version padded with zeros to 50, game time, speed, graph
  // record, model memory size.
  ASSERT_GE(file_.size(), kHeaderSize);
  EXPECT_EQ(file_.substr(0, 50), std::string(kVersion) + std::string(50 - std::strlen(kVersion), '\0'));
  Header header;
  qz::ByteReader in(file_);
  ASSERT_TRUE(ReadHeader(in, header));
  EXPECT_EQ(header.gameTime, 36300);
  EXPECT_EQ(HemRecordWords(header.hemRecord)[0], 0x1234u);
  EXPECT_EQ(header.memorySize, ModelMemory::Instance().Count());

  const size_t bells = file_.rfind(std::string(kBellsBlock) + '\0');
  ASSERT_NE(bells, std::string::npos);
  for (const std::string& file : {file_, file_.substr(0, bells)}) {
    SCOPED_TRACE(file.size());
    MoveOn();
    ASSERT_NE(FrontImage(), front_);
    ASSERT_NE(TakeBackState(), back_);
    int asked = 0;
    ASSERT_TRUE(RestoreGameState(file, [&](const std::string&) { return ++asked, true; }));
    EXPECT_EQ(asked, 0) << "a file of this version asks nothing";
    EXPECT_EQ(FrontImage(), front_);
    EXPECT_EQ(TakeBackState(), back_);
  }
}

// A restored game's counter takes its saved count back, and the debug
// trace's last line of the counter gives that count (the lines a reader of
// the trace compares with a client's).
TEST_F(SampleFullRestore, TheRestoredCounterCountIsTheTracesLastLineOfTheCounter) {
  o_counter counter(FindObjectRecordByName(std::string("СЧ") + '\x01'));
  ASSERT_EQ(counter.Class(), SeClass::o_counter);
  counter.SetCount(7);
  MakeSavedGame();
  MoveOn();
  counter.SetCount(42);
  ASSERT_TRUE(RestoreGameState(file_, [](const std::string&) { return true; }));
  EXPECT_EQ(counter.Count(), 7);
  FlushTraces();
  const std::string trace = dir_.Read("system.dbg");
  const std::string line = "Счётчик СЧ станции Березино: ";
  const size_t last = trace.rfind(line);
  ASSERT_NE(last, std::string::npos) << trace;
  EXPECT_EQ(trace.substr(last + line.size(), trace.find('\n', last) - last - line.size()), "7");
}

TEST_F(SampleFullRestore, AnotherVersionIsAskedAboutAndNoStopsWhileYesKeepsTheClock) {
  MakeSavedGame();
  std::string other = file_;
  std::memcpy(other.data(), "5.1 build 900", 13);
  std::string question;
  MoveOn();
  EXPECT_FALSE(RestoreGameState(other, [&](const std::string& version) {
    question = VersionQuestion(version);
    return false;
  }));
  EXPECT_NE(question.find("другой версией тренажера \"5.1 build 900"), std::string::npos) << question;
  EXPECT_NE(FrontImage(), front_) << "No restores nothing";

  ASSERT_TRUE(RestoreGameState(other, [](const std::string&) { return true; }));
  EXPECT_EQ(FrontImage(), front_);
  const BackState after = TakeBackState();
  EXPECT_EQ(after.modes, back_.modes);
  EXPECT_EQ(after.gameTime, 37000) << "the workstation's clock stays";
  EXPECT_EQ(after.hemOptions, 0x0800u) << "and its graph record";
}

TEST_F(SampleFullRestore, DamagedFilesAreRefused) {
  MakeSavedGame();
  const auto at = [&](const std::string& tag) {
    const size_t found = file_.find(tag + '\0');
    EXPECT_NE(found, std::string::npos) << tag;
    return found + tag.size() + 1;
  };
  struct Damage {
    const char* what;
    std::string file;
  };
  std::vector<Damage> table;
  const auto patched = [&](size_t offset, uint32_t value) {
    std::string f = file_;
    std::memcpy(f.data() + offset, &value, 4);
    return f;
  };
  table.push_back({"index count of 65 536 values", [&] {
    // Block 5 is written only with values; put one in with k = 65 536.
    std::string f = file_;
    const size_t boards = f.find(std::string(kBoardsBlock) + '\0');
    qz::ByteWriter w;
    WriteTag(w, kIndexBlock);
    w.U32(65536u * 4);
    return f.substr(0, boards) + w.Take() + f.substr(boards);
  }()});
  table.push_back({"control modes beyond the stations", patched(at(kControlModesBlock), 3 * 4)});
  table.push_back({"depot count flipped", patched(at(kDepotsBlock), 0x7FFFFFFF)});
  table.push_back({"hump yard count flipped", patched(at(kHumpYardsTag), 0x40000000)});
  table.push_back({"route count flipped", patched(at("Блок текущих задаваемых маршрутов"), 0x10000)});
  table.push_back({"bells longer than the file", patched(at(kBellsBlock), 1000)});
  for (const Damage& d : table) {
    SCOPED_TRACE(d.what);
    EXPECT_FALSE(RestoreGameState(d.file, [](const std::string&) { return true; }));
  }
  // Cut at every length, only a cut just before the bells' block restores.
  const size_t bells = file_.rfind(std::string(kBellsBlock) + '\0');
  for (size_t n = 0; n < file_.size(); ++n) {
    if (RestoreGameState(std::string_view(file_).substr(0, n), [](const std::string&) { return true; })) {
      ASSERT_EQ(n, bells) << "a file cut at " << n << " restored";
    }
  }
}

// The teacher's server restores a game in which Березино's duty officer
// held the station's control: the station takes that mode again, and so
// does the pupil's row of the client table take its control right, which
// the table built at the start (no station had a mode yet) did not give.
TEST_F(SampleFullRestore, OnTheServerTheSavedModesGiveThePupilsRowsTheirControlAgain) {
  SetStationControlMode(1, 1);
  SetStationControlMode(2, 3);
  const std::string file = ComposeCurrentGameState();
  for (const char* role : {"ДСП_1", "ДСП_2"}) {
    const char* code = role[4] == '1' ? "12340" : "12350";
    ProfileWriteString(role, "Просмотр", code);
    ProfileWriteString(role, "УправлениеПрямое", code);
    ProfileWriteString(role, "тип_роли", "2");
  }
  struct Server {
    Server() {
      SetExchangeMode(Exchange::Server);
      SeGlobal().SetModelCommandSink(true);
      SetExchangeMode(Exchange::Server);
    }
    ~Server() {
      SetExchangeMode(Exchange::Field);
      SetExchangeMode(Exchange::Local);
      SeGlobal().SetModelCommandSink(true);
      ClientTable::Instance().Clear();
      ClientTable::Instance().ResetRights(0, 0);
    }
  } server;
  ClientTable::Instance().Clear();
  ClientTable::Instance().ResetRights(0, 0);
  const auto rights = [](size_t row) {
    return std::vector<uint8_t>{ClientTable::Instance().RightsAt(row, 0), ClientTable::Instance().RightsAt(row, 1)};
  };
  // The restored server's start: no station has a mode, and the rows of
  // the saved game's participants are made, not yet connected.
  SetStationControlMode(1, 0);
  SetStationControlMode(2, 0);
  AddServerOwnRecord();
  std::vector<size_t> rows;
  for (const char* role : {"ДСП_1", "ДСП_2"}) {
    ClientRecordView v;
    v.roleName = role;
    v.roleType = 2;
    rows.push_back(ClientTable::Instance().Add(MakeClientRecord(v)));
    ASSERT_TRUE(LoadClientRights(rows.back(), role));
    ASSERT_EQ(rights(rows.back())[role[4] == '1' ? 0 : 1], 0x11) << role;
  }

  ASSERT_TRUE(RestoreGameState(file, [](const std::string&) { return true; }));
  EXPECT_EQ(StationRecordByIndex(1)->ControlMode, 1);
  EXPECT_EQ(StationRecordByIndex(2)->ControlMode, 3);
  EXPECT_EQ(rights(rows[0]), (std::vector<uint8_t>{0x13, 0x00})) << "Березино's duty officer controls it again";
  EXPECT_EQ(rights(rows[1]), (std::vector<uint8_t>{0x00, 0x11})) << "Озёрная stays with the dispatcher";
}

// The scenario inputs as the store holds them: its global record, and each
// input's fields (the block handles left out) with its orders and text.
struct ScenarioState {
  std::vector<int32_t> global;
  std::vector<std::string> inputs;
  bool operator==(const ScenarioState&) const = default;
};

std::string StoredBlockBytes(uint32_t handle) {
  int32_t size = 0;
  const void* data = HeapBlockData(ScenarioTextBlock(handle), &size);
  return data && size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string("-");
}

ScenarioState TakeScenarioState() {
  const ScenarioInputStore& store = ScenarioInputs();
  ScenarioState s{{store.NextDueId, store.NextDueTime, store.NextId, store.Value1, store.Value2}, {}};
  qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
  for (uint32_t i = 0; i < inputs.Count(); ++i) {
    ScenarioInput input = inputs[i];
    const std::string orders = StoredBlockBytes(input.Orders), text = StoredBlockBytes(input.Text);
    input.Orders = input.Text = 0;
    s.inputs.push_back(std::string(reinterpret_cast<const char*>(&input), sizeof input) + '|' + orders + '|' + text);
  }
  return s;
}

uint32_t AdoptBlock(std::string_view bytes) {
  HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(bytes.size()));
  std::memcpy(HeapBlockData(block), bytes.data(), bytes.size());
  return ScenarioTextAdopt(block);
}

// Two inputs, one carried out and one waiting for it, come back with their
// states, orders and texts, replacing what the store holds then; an input
// of a kind the store cannot fire, or of no known state, refuses the file.
TEST_F(SampleFullRestore, TheScenarioInputsComeBackWithTheirStatesOrdersAndTexts) {
  ScenarioInputsClear();
  ScenarioInput first{};
  first.Kind = kScenarioKindText;
  first.Station = 1;
  first.Text = AdoptBlock(std::string("Отказ 4СП на станции Березино\n\r") + '\0');
  first.Orders = AdoptBlock(std::string("\x07\0\0\0\x09\0\0\0", 8));
  first.DueTime = 36060;
  first.Duration = 600;
  ASSERT_EQ(ScenarioInputPut(first, -1), kScenarioPutDone);
  ScenarioInput second{};
  second.Kind = kScenarioKindText;
  second.Station = 2;
  second.Text = AdoptBlock(std::string("Восстановление на Озёрной\n\r") + '\0');
  second.DueTime = kScenarioAfterAnother;
  second.Link = 1;
  ASSERT_EQ(ScenarioInputPut(second, -1), kScenarioPutDone);
  {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    inputs[0].State = kScenarioDone;
  }
  ScenarioInputs().NextDueId = 2;
  ScenarioInputs().NextDueTime = 36120;
  ScenarioInputs().Value1 = 7;
  const ScenarioState saved = TakeScenarioState();
  const std::string file = ComposeCurrentGameState();

  ScenarioInputsClear();
  ScenarioInput other{};
  other.Kind = kScenarioKindText;
  other.Text = AdoptBlock("другая");
  ASSERT_EQ(ScenarioInputPut(other, -1), kScenarioPutDone);
  ASSERT_NE(TakeScenarioState(), saved);
  ASSERT_TRUE(RestoreGameState(file, [](const std::string&) { return true; }));
  EXPECT_EQ(TakeScenarioState(), saved);

  // The first input's kind and state bytes, after its tag.
  const size_t list = file.find(std::string("Блок неисправностей") + '\0');
  ASSERT_NE(list, std::string::npos);
  const size_t record = file.find(std::string("Вводная") + '\0', list) + sizeof("Вводная");
  const struct {
    size_t offset;
    uint8_t value;
  } damage[] = {{8, 2}, {28, 5}};
  for (const auto& d : damage) {
    SCOPED_TRACE(d.offset);
    std::string bad = file;
    bad[record + d.offset] = static_cast<char>(d.value);
    EXPECT_FALSE(RestoreGameState(bad, [](const std::string&) { return true; }));
  }
  ScenarioInputsClear();
}

TEST_F(SampleFullRestore, TheSpanTableComesBackAsItWasSaved) {
  BuildSpanTable();
  const std::vector<SpanRecord> built = SpanRecords();
  ASSERT_EQ(built.size(), 2u);
  const std::string file = ComposeCurrentGameState();

  // Another table in the game: the file's comes back over it.
  std::string error;
  ASSERT_TRUE(SpanTableRestoreBlock(std::string_view(SpanTableSaveBlock()).substr(0, sizeof(SpanRecord)), error));
  ASSERT_EQ(SpanRecords().size(), 1u);
  ASSERT_TRUE(RestoreGameState(file, [](const std::string&) { return true; }));
  const std::vector<SpanRecord> restored = SpanRecords();
  ASSERT_EQ(restored.size(), built.size());
  EXPECT_EQ(std::memcmp(restored.data(), built.data(), built.size() * sizeof(SpanRecord)), 0);

  // A block cut inside a record is refused and the game keeps its table.
  EXPECT_FALSE(SpanTableRestoreBlock(std::string(30, '\0'), error));
  EXPECT_NE(error.find("29"), std::string::npos) << error;
  EXPECT_EQ(SpanRecords().size(), 2u);
}

// A repeater of Озёрная's slice that repeats a byte of Березино's, known only
// to the saved game: on the server, a workstation that views Озёрная sees
// Березино through it once the file is restored; elsewhere no rights change.
TEST_F(SampleFullRestore, TheRestoredRepeatersGiveTheServersViewersTheStationTheyRepeat) {
  NetModel& model = TheNetModel();
  const NetStation berezino = model.Station(1), ozernaya = model.Station(2);
  ASSERT_LT(berezino.first, berezino.last);
  ASSERT_LT(ozernaya.first, ozernaya.last);
  ModelMemory& memory = ModelMemory::Instance();
  const size_t repeater = static_cast<size_t>(ozernaya.first) + 1;
  ASSERT_LT(repeater, memory.Count());
  const uint32_t saved = std::exchange(memory.Repeaters()[repeater], static_cast<uint32_t>(berezino.first) + 1);
  const std::string file = ComposeCurrentGameState();
  memory.Repeaters()[repeater] = saved;
  ProfileWriteString("ДСП_2", "Просмотр", "12350");
  ProfileWriteString("ДСП_2", "тип_роли", "2");

  for (const Exchange mode : {Exchange::Server, Exchange::Local}) {
    SCOPED_TRACE(static_cast<int>(mode));
    struct Mode {
      explicit Mode(Exchange m) {
        SetExchangeMode(m);
        SeGlobal().SetModelCommandSink(true);
        SetExchangeMode(m == Exchange::Server ? Exchange::Server : Exchange::Field);
      }
      ~Mode() {
        SetExchangeMode(Exchange::Field);
        SetExchangeMode(Exchange::Local);
        SeGlobal().SetModelCommandSink(true);
        ClientTable::Instance().Clear();
        ClientTable::Instance().ResetRights(0, 0);
      }
    } set(mode);
    ClientTable::Instance().Clear();
    ClientTable::Instance().ResetRights(0, 0);
    AddServerOwnRecord();
    ClientRecordView v;
    v.roleName = "ДСП_2";
    v.roleType = 2;
    const size_t row = ClientTable::Instance().Add(MakeClientRecord(v));
    ASSERT_TRUE(LoadClientRights(row, "ДСП_2"));
    ASSERT_EQ(ClientTable::Instance().RightsAt(row, 1), kRightView);
    ASSERT_EQ(ClientTable::Instance().RightsAt(row, 0), 0);

    ASSERT_TRUE(RestoreGameState(file, [](const std::string&) { return true; }));
    EXPECT_EQ(memory.Repeaters()[repeater], static_cast<uint32_t>(berezino.first) + 1);
    EXPECT_EQ(ClientTable::Instance().RightsAt(row, 0), mode == Exchange::Server ? kRightRepeater : 0);
    EXPECT_EQ(ClientTable::Instance().RightsAt(row, 1), kRightView);
  }
}

}  // namespace
