// The station window's menus, tooltip and commands on the sample polygon,
// offscreen: routes set by clicking signal buttons, the object menus a
// right click opens (their items as the toolkit shows them), the submenus
// of the rolling units on a track, the tooltip of a track and a signal,
// the switch enablers and the object watch.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qzlib/trace.h"
#include "HemWindow/IdentifyDialog.h"
#include "Lgk/FaultDialogs.h"
#include "Se/ModelMemory.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/TimedCommandQueue.h"
#include "Station/StationShell.h"
#include "StationWindow/StationServices.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "movement/CPe.h"
#include "movement/Yards.h"
#include "movement/LayoutSync.h"
#include "Net/ClientRights.h"
#include "Net/Logon.h"
#include "Net/PeerExchange.h"
#include "Net/UserList.h"
#include "qzlib/DbSlots.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "WarningInput/ObjWarnList.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningEntry.h"
#include "wl/listview.h"
#include "wl/mdi.h"
#include "wl/menu.h"
#include "wl/scrollbar.h"
#include "wl/tooltip.h"
#include "platform/codepage.h"
#include "station_window_fixture.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

// A button's stored name with its suffix byte; the record was zeroed, so the
// name stays terminated.
void SetButtonName(recstore::ButtonRec& button, const std::string& name) {
  ASSERT_LT(name.size(), sizeof button.BUTTON_NAME);
  std::memcpy(button.BUTTON_NAME, name.data(), name.size());
}

class StationCommandsTest : public StationWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StationWindowFixture::SetUp());
    // The commands of a stand-alone workstation are its administrator's.
    LogOn(true);
  }
  void TearDown() override {
    wl::testing::SetPopupMenuHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    ObjectWatchState() = 0;
    HeapFreeBlock(UserList());
    UserList() = nullptr;
    SetCurrentUserId(0);
    StationWindowFixture::TearDown();
  }
  // The user list and its current user as the loading pass makes them:
  // "Администратор" with [отладка] "Админ" on, else "Пользователь".
  static void LogOn(bool administrator) {
    ProfileWriteString("отладка", "Админ", administrator ? "да" : "нет");
    HeapFreeBlock(UserList());
    UserList() = nullptr;
    BuildUserTable();
  }
  static std::string A(const std::string& base) { return base + '\x01'; }
  static uint8_t& State(const std::string& name) {
    recstore::ObjRec image{};
    EXPECT_NE(FindObjectByName(name, &image), 0u) << name;
    return ModelMemory::Instance().LiveView()[static_cast<size_t>(image.HARD_POS)];
  }
  static DbAddr PlaceUnit(DbAddr section, int kind, int32_t number, int32_t features = 0) {
    recstore::PeRec u{};
    u.TIP_PE = static_cast<char>(kind);
    u.NOMER_PE = number;
    u.FEATURES = features;
    u.G_PE = u.H_PE = section;
    EXPECT_EQ(recstore::CreateRecord(u), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
  // A unit as the simulation keeps it: with a wagon in its set.
  static DbAddr PlaceTrain(DbAddr section, int kind, int32_t number, int32_t features = 0) {
    const DbAddr unit = PlaceUnit(section, kind, number, features);
    recstore::WagRec w{};
    w.NOMER_WAG = number * 10;
    EXPECT_EQ(recstore::CreateRecord(w), recstore::kOk);
    DbAddr wagon = 0;
    recstore::GetCurrentRecord(&wagon);
    EXPECT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
    EXPECT_EQ(recstore::SetCurrentRecord(wagon), recstore::kOk);
    EXPECT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
    return unit;
  }
  // Train 100 and the special shunting unit 200 on Березино's IП, and the
  // object menu of IП opened (it lists both).
  void OpenMenuOfTwoUnits() {
    const DbAddr track = FindObjectByName(A("IП"));
    PlaceTrain(track, 0, 100);
    PlaceTrain(track, 1, 200, 4);
    WatchMenus();
    RightClick(14, 4);
    ASSERT_EQ(shown_.size(), 1u);
  }
  void RightClick(int column, int row) {
    wl::testing::QueueMouseButton(*window_, At(column, row), wl::MK_RBUTTON, true, wl::MK_RBUTTON);
    wl::testing::QueueMouseButton(*window_, At(column, row), wl::MK_RBUTTON, false, 0);
    wl::testing::Pump();
  }
  // The menus the toolkit was asked to show.
  std::vector<std::vector<wl::TMenuItem>> WatchMenus() {
    shown_.clear();
    wl::testing::SetPopupMenuHook([this](const std::vector<wl::TMenuItem>& items) {
      shown_.push_back(items);
      return 0u;
    });
    return {};
  }
  static std::vector<unsigned> Commands(const std::vector<wl::TMenuItem>& items) {
    std::vector<unsigned> ids;
    for (const wl::TMenuItem& it : items)
      if (!it.IsPopup() && !it.separator) ids.push_back(it.id);
    return ids;
  }
  static std::vector<const wl::TMenuItem*> Popups(const std::vector<wl::TMenuItem>& items) {
    std::vector<const wl::TMenuItem*> popups;
    for (const wl::TMenuItem& it : items)
      if (it.IsPopup()) popups.push_back(&it);
    return popups;
  }
  bool Enabled(unsigned id) {
    wl::TCommandEnabler ce(id);
    window_->EvCommandEnable(ce);
    return ce.WasHandled() ? ce.Enabled() : true;
  }
  std::vector<std::vector<wl::TMenuItem>> shown_;
};

// Clicking the entry signal's button and then the exit signal's sets both
// routes, as the interpreter sets them for the same presses.
TEST_F(StationCommandsTest, ClickingTheSignalButtonsSetsTheRoutes) {
  State(A("4")) = 2;  // switch 4 in plus: Ч leads onto IIП
  State(A("3")) = 2;  // switch 3 in plus: Н1 leads out over 3СП
  Click(27, 5);       // =Ч
  EXPECT_EQ(State(A("4СП")), 2);
  EXPECT_EQ(State(A("IIП")), 2);
  EXPECT_EQ(State(A("Ч")), 1) << "the entry signal opens";
  Click(27, 3);  // =Н1
  EXPECT_EQ(State(A("3СП")), 2);
  EXPECT_EQ(State(A("Н1П")), 2);
  EXPECT_EQ(State(A("Н1")), 1) << "the exit signal opens";
  EXPECT_EQ(State(A("4П")), 0) << "no other route";
}

// A button whose name holds "." opens the window of the station it names.
TEST_F(StationCommandsTest, ALinkButtonPostsTheCommandOfItsStation) {
  struct Client : wl::TMDIClient {
    std::vector<wl::WPARAM> commands;
    wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM w, wl::LPARAM l) override {
      if (msg == wl::WM_COMMAND) commands.push_back(w);
      return wl::TMDIClient::WindowProc(msg, w, l);
    }
  } client;
  ASSERT_TRUE(client.Create());
  SeGlobal().SetMainWindow(&client);
  std::snprintf(SeGlobal().Stations()[1].StationName, sizeof SeGlobal().Stations()[1].StationName, "%s", "ОЗ.СТ");
  recstore::ButtonRec link{};
  SetButtonName(link, std::string("оз.ст") + '\x01');
  link.BUTTON_X = 12;
  link.BUTTON_Y = 9;
  ASSERT_EQ(recstore::CreateRecord(link), recstore::kOk);
  Click(12, 9);
  wl::testing::Pump();
  SeGlobal().SetMainWindow(nullptr);
  ASSERT_EQ(client.commands.size(), 1u);
  EXPECT_EQ(wl::LoWord(static_cast<uintptr_t>(client.commands[0])), kCmStationWindowFirst + 1);
}

// A right click on a switch in the simulation opens the simulation menu:
// no watch, no red cap and no crank without a switch button at the cell,
// no journal without a fault, no approaching trains list without a
// neighbour of the station's approaches.
TEST_F(StationCommandsTest, ARightClickOpensTheObjectMenuWithItsItems) {
  WatchMenus();
  RightClick(6, 4);  // switch 1
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(o_base(window_->CurrentObject()).FullName(), A("1"));
  const std::vector<unsigned> want = {kCmObjectReference, kCmObjectFaultEntry, kCmObjectSpeedWarning, kCmObjectWarnings,
                                      kCmObjectWarningCancel, kCmTrainRadio, kCmStationTimetable};
  EXPECT_EQ(Commands(shown_[0]), want);
  EXPECT_TRUE(Popups(shown_[0]).empty()) << "the crank pop-up goes";
  // The plain user may not give commands: no fault entry.
  LogOn(false);
  RightClick(6, 4);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(Commands(shown_[1]), (std::vector<unsigned>{kCmObjectReference, kCmObjectSpeedWarning, kCmObjectWarnings,
                                                        kCmObjectWarningCancel, kCmTrainRadio, kCmStationTimetable}));
  shown_.pop_back();
  LogOn(true);

  // Outside the simulation the plain menu: the speed warning only for
  // tracks, the watch only while a replay can be scrolled.
  SetExchangeMode(Exchange::Field);
  RightClick(6, 4);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(Commands(shown_[1]), (std::vector<unsigned>{kCmObjectReference, kCmObjectWarnings}));

  // A chosen item comes back to the window as its command: the element's
  // reference dialog.
  std::vector<std::string> boxes;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    boxes.push_back(box.text);
    return wl::IDOK;
  });
  wl::testing::SetPopupMenuHook([](const std::vector<wl::TMenuItem>& items) { return items.at(0).id; });
  RightClick(14, 4);
  wl::testing::Pump();
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(wl::testing::FindTopLevel(plat::ToUtf8("Справка об объекте")), nullptr) << "the element's reference";
}

// Seven units on a track: the first five get a submenu each, in the order
// they stand, and the window lists them for the unit commands.
TEST_F(StationCommandsTest, SevenUnitsOnATrackGiveFiveSubmenus) {
  SetExchangeMode(Exchange::Field);
  const DbAddr track = FindObjectByName(A("IП"));
  std::vector<DbAddr> units;
  for (int i = 0; i < 7; ++i) units.push_back(PlaceUnit(track, 0, 2001 + i));
  WatchMenus();
  RightClick(14, 4);
  ASSERT_EQ(shown_.size(), 1u);
  const std::vector<const wl::TMenuItem*> subs = Popups(shown_[0]);
  ASSERT_EQ(subs.size(), 5u);
  for (size_t i = 0; i < subs.size(); ++i) {
    EXPECT_NE(subs[i]->text.find(std::to_string(2001 + i)), std::string::npos) << subs[i]->text;
    // Unit i's commands are the first unit's moved on by i; outside the
    // simulation the train dialog item goes.
    const std::vector<unsigned> ids = Commands(subs[i]->popup);
    EXPECT_NE(std::find(ids.begin(), ids.end(), kCmObjectNaturList + i), ids.end()) << i;
    EXPECT_EQ(std::find(ids.begin(), ids.end(), kCmObjectRecord + i), ids.end()) << i;
    EXPECT_EQ(window_->ObjectList()[i], units[i]);
  }
  EXPECT_NE(std::find(Commands(shown_[0]).begin(), Commands(shown_[0]).end(), kCmObjectSpeedWarning),
            Commands(shown_[0]).end())
      << "a track keeps the speed warning";

  // A right click while a menu is open opens no second one.
  wl::testing::SetPopupMenuHook([this](const std::vector<wl::TMenuItem>& items) {
    shown_.push_back(items);
    ShowObjectMenu(*window_);
    return 0u;
  });
  RightClick(14, 4);
  EXPECT_EQ(shown_.size(), 2u);
}

// The tooltip of a track lists its units with a line of ten dashes between
// two; a signal of the h kind shows its name and gradients; a switch shows
// nothing.
TEST_F(StationCommandsTest, TooltipTexts) {
  const DbAddr track = FindObjectByName(A("IП"));
  for (int i = 0; i < 3; ++i) PlaceUnit(track, 0, 3001 + i);
  // Each unit: its kind name and number, then its train number.
  const auto unitText = [](int32_t number) {
    return std::string(ResourceText(kTextKindTrain).narrow) + " №" + std::to_string(number) + "\r\n" +
           ResourceText(kTextUnitTrainNumber).narrow + std::to_string(number);
  };
  const std::string three = unitText(3001) + "\r\n----------\r\n" + unitText(3002) + "\r\n----------\r\n" + unitText(3003);
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(14, 4)), three);
  EXPECT_EQ(window_->CurrentObject(), track);
  EXPECT_EQ(window_->MouseColumn(), 14) << "the tip's point is the mouse cell";

  // A fourth unit arrives: staying on the track keeps the text; moving to
  // another object and back composes it again.
  PlaceUnit(track, 0, 3004);
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(13, 4)), three);
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(6, 4)), "") << "a switch has no tip";
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(14, 4)), three + "\r\n----------\r\n" + unitText(3004));

  // The toolkit's request shows the same lines; over nothing it shows none.
  wl::testing::QueueToolTipRequest(*window_, At(14, 4));
  wl::testing::Pump();
  const auto line = [&](int32_t number) {
    std::string text = AnsiToUtf8(unitText(number));
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  EXPECT_EQ(wl::testing::ShownWindowTip(), line(3001) + "\n----------\n" + line(3002) + "\n----------\n" +
                                               line(3003) + "\n----------\n" + line(3004));
  wl::testing::QueueToolTipRequest(*window_, At(12, 9));
  wl::testing::Pump();
  EXPECT_EQ(wl::testing::ShownWindowTip(), "");

  // A link button on an empty cell names the station of its code and its
  // kilometre on the line.
  recstore::ButtonRec link{};
  SetButtonName(link, std::string("..12350") + '\x01');
  link.BUTTON_X = 12;
  link.BUTTON_Y = 9;
  ASSERT_EQ(recstore::CreateRecord(link), recstore::kOk);
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(12, 9)), std::string("Станция Березино (12340), 100км 0пк"));
  window_->Station().EsrCode = 750;  // a node: the code after the dots
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(12, 9)), std::string("Станция Березино (12340), 100км 0пк")) << "kept";
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(6, 4)), "");
  EXPECT_EQ(wl::RequestWindowTip(*window_, At(12, 9)), std::string("Станция Озёрная (12350), 112км 5пк"));
  window_->Station().EsrCode = 12340;

  o_base signal(FindObjectByName(A("Ч")));
  signal.OBJTYPE = 20;
  signal.GRADIENT = 0x35;
  signal.write();
  EXPECT_EQ(ElementTooltipText(signal.Address()), std::string("Светофор Ч\r\nУклоны: 3 и 5"));
}

// The switch's flag word: value 1 enables the unmark and, like value 2,
// disables the throws and the mark.
TEST_F(StationCommandsTest, TheUnmarkIsEnabledOnlyWhileTheSwitchIsMarked) {
  recstore::ObjRec image{};
  ASSERT_NE(FindObjectByName(A("1"), &image), 0u);
  int32_t& flags = ObjectFlagWord(static_cast<uint16_t>(image.HARD_POS));
  window_->SetCurrentObject(FindObjectByName(A("1")));
  struct Case {
    int32_t flags;
    bool unmark, others;
  } cases[] = {{0, false, true}, {1, true, false}, {2, false, false}, {3, true, false}, {4, false, true}};
  for (const Case& c : cases) {
    flags = c.flags;
    EXPECT_EQ(Enabled(kCmSwitchUnmark), c.unmark) << c.flags;
    EXPECT_EQ(Enabled(kCmSwitchMark), c.others) << c.flags;
    EXPECT_EQ(Enabled(kCmCrankToPlus), c.others) << c.flags;
    EXPECT_EQ(Enabled(kCmCrankToMinus), c.others) << c.flags;
  }
  flags = 0;
  window_->SetCurrentObject(0);
  EXPECT_FALSE(Enabled(kCmSwitchUnmark));
}

// A rolling unit on the switch: the crank throws, and the unmark of a
// marked switch, are disabled, since the road refuses them; the mark is
// not. Each item's enabled state is what its command then does: an enabled
// one queues its timed command, a disabled one queues nothing and shows the
// occupied switch's box.
TEST_F(StationCommandsTest, ASwitchItemIsDisabledExactlyWhenItsCommandIsRefused) {
  recstore::ObjRec image{};
  ASSERT_NE(FindObjectByName(A("1"), &image), 0u);
  int32_t& flags = ObjectFlagWord(static_cast<uint16_t>(image.HARD_POS));
  struct Case {
    const char* what;
    bool unit;
    int32_t flags;
    unsigned id;
    bool enabled;
    uint32_t box;  // the text of the refusal's box, 0 for none
  } cases[] = {
      {"a throw to plus, free", false, 0, kCmCrankToPlus, true, 0},
      {"a throw to plus, unit", true, 0, kCmCrankToPlus, false, kTextSwitchOccupied},
      {"a throw to minus, unit", true, 0, kCmCrankToMinus, false, kTextSwitchOccupied},
      {"a mark, unit", true, 0, kCmSwitchMark, true, 0},
      {"an unmark, marked, free", false, 1, kCmSwitchUnmark, true, 0},
      {"an unmark, marked, unit", true, 1, kCmSwitchUnmark, false, kTextSwitchUnmarkOccupied},
      {"a throw, marked, free", false, 1, kCmCrankToPlus, false, 0},
  };
  window_->SetCurrentObject(FindObjectByName(A("1")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimedCommandQueue::Instance().Clear();
    boxes_.clear();
    flags = c.flags;
    const DbAddr unit = c.unit ? PlaceUnit(FindObjectByName(A("1СП")), 0, 2001) : 0;
    EXPECT_EQ(Enabled(c.id), c.enabled);
    window_->SendMessage(wl::WM_COMMAND, c.id);
    EXPECT_EQ(TimedCommandQueue::Instance().Size(), c.enabled ? 1u : 0u) << "the command's timed command";
    if (c.box == 0) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      char want[256];
      std::snprintf(want, sizeof want, ResourceText(c.box).narrow, "1");
      EXPECT_EQ(boxes_, std::vector<std::string>{AnsiToUtf8(want)});
    }
    if (unit != 0) {
      ASSERT_EQ(recstore::SetCurrentRecord(unit), recstore::kOk);
      recstore::DeleteRecord();
    }
  }
  flags = 0;
  TimedCommandQueue::Instance().Clear();
}

// The watch of the replay: armed by the command, stopped only after its
// question is answered Yes.
TEST_F(StationCommandsTest, TheWatchAsksBeforeItStops) {
  std::vector<std::string> questions;
  int answer = wl::IDNO;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    questions.push_back(box.text);
    return answer;
  });
  ObjectWatchState() = 0;
  window_->SendMessage(wl::WM_COMMAND, kCmObjectStateWatch);
  EXPECT_EQ(ObjectWatchState(), 2);
  EXPECT_TRUE(questions.empty());
  WatchObject(FindObjectByName(A("IП")));
  window_->SendMessage(wl::WM_COMMAND, kCmObjectStateWatch);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], AnsiToUtf8("На ст.Березино ведется слежение за состоянием IП. Остановить?"));
  EXPECT_EQ(ObjectWatchState(), 2) << "No keeps watching";
  answer = wl::IDYES;
  window_->SendMessage(wl::WM_COMMAND, kCmObjectStateWatch);
  EXPECT_EQ(ObjectWatchState(), 0);
  ObjectWatchState() = 1;
  window_->SendMessage(wl::WM_COMMAND, kCmObjectStateWatch);
  EXPECT_EQ(ObjectWatchState(), 0);
  EXPECT_EQ(questions.size(), 2u);
}

// A double click on a track opens the dialog of the one unit on it, or
// the train radio for several; a double click whose press was consumed (a
// route button) opens nothing.
TEST_F(StationCommandsTest, ADoubleClickOpensTheUnitsDialog) {
  const auto doubleClick = [this](int column, int row) {
    const wl::TPoint p = At(column, row);
    const wl::LPARAM at = static_cast<wl::LPARAM>(p.x | (p.y << 16));
    window_->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at);
    window_->SendMessage(wl::WM_LBUTTONUP, 0, at);
    window_->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at);
    window_->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON, at);
    window_->SendMessage(wl::WM_LBUTTONUP, 0, at);
    wl::testing::Pump();
  };
  // The open window of one of the captions, closed once found.
  const auto closeOpened = [](std::initializer_list<const char*> captions) {
    for (const char* caption : captions)
      if (wl::TWindow* w = wl::testing::FindTopLevel(AnsiToUtf8(caption)); w && w->IsWindow()) {
        w->Destroy(wl::IDCANCEL);
        wl::testing::Pump();
        return true;
      }
    return false;
  };
  SetExchangeMode(Exchange::Field);
  const DbAddr track = FindObjectByName(A("IП"));
  doubleClick(14, 4);
  EXPECT_FALSE(closeOpened({"Поезд", "Поезд №4001", "Поездная радиосвязь"})) << "no unit, no dialog";
  PlaceUnit(track, 0, 4001);
  doubleClick(14, 4);
  EXPECT_TRUE(closeOpened({"Поезд №4001", "Поезд"})) << "the train's dialog";
  PlaceUnit(track, 1, 4002);
  doubleClick(14, 4);
  EXPECT_TRUE(closeOpened({"Поездная радиосвязь"})) << "the train radio for two units";
  EXPECT_TRUE(boxes_.empty()) << boxes_.size();

  SetExchangeMode(Exchange::Local);
  doubleClick(27, 3);  // =Н1, consumed in a simulation
  EXPECT_FALSE(closeOpened({"Поезд", "Поезд №4001", "Поездная радиосвязь"}));
}

// The window asks this workstation's rights before it lets its operator
// act on Березино (the window's station). On the teacher's server, while
// pupil 1's row of the client table controls it, a double click opens no
// unit dialog and the unit's menu has no operations; handed back to the
// teacher, both come back. On a pupil's workstation whose own row only
// views Березино the double click does nothing, and no pupil opens a fault
// entry with the key "S".
TEST_F(StationCommandsTest, RightsDecideWhatTheWindowOffersAndDoes) {
  const auto doubleClick = [this](int column, int row) {
    const wl::TPoint p = At(column, row);
    const wl::LPARAM at = static_cast<wl::LPARAM>(p.x | (p.y << 16));
    window_->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at);
    window_->SendMessage(wl::WM_LBUTTONUP, 0, at);
    window_->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, at);
    window_->SendMessage(wl::WM_LBUTTONDBLCLK, wl::MK_LBUTTON, at);
    window_->SendMessage(wl::WM_LBUTTONUP, 0, at);
  };
  const auto addRow = [](const std::string& role, uint32_t address) {
    ClientRecordView v;
    v.roleName = role;
    v.address = address;
    const size_t row = ClientTable::Instance().Add(MakeClientRecord(v));
    ClientTable::Instance().AddRightsRow(static_cast<size_t>(SeGlobal().StationCount()));
    return row;
  };
  const auto unitOperations = [this] {
    WatchMenus();
    RightClick(14, 4);
    EXPECT_EQ(shown_.size(), 1u);
    // The menu outlives the pointers into it.
    const std::vector<wl::TMenuItem> menu = shown_.empty() ? std::vector<wl::TMenuItem>{} : shown_[0];
    for (const wl::TMenuItem* unit : Popups(menu)) {
      const std::vector<unsigned> ids = Commands(unit->popup);
      if (std::find(ids.begin(), ids.end(), kCmObjectRecord) != ids.end()) return true;
    }
    return false;
  };
  // Train 100's dialog, closed once found.
  const auto closeTrainDialog = [] {
    for (const char* caption : {"Поезд №100", "Поезд"})
      if (wl::TWindow* w = wl::testing::FindTopLevel(AnsiToUtf8(caption)); w && w->IsWindow()) {
        w->Destroy(wl::IDCANCEL);
        wl::testing::Pump();
        return true;
      }
    return false;
  };
  std::vector<std::string> entries;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    if (wl::TWindow* object = wl::testing::FindControl(d, 618)) entries.push_back(wl::testing::TextOf(*object));
    wl::testing::Click(d, 902);
  });
  const auto keyS = [this] {
    window_->MouseToCell(At(6, 4), 0);
    wl::testing::QueueKey(*window_, 'S', "s");
    wl::testing::Pump();
  };
  // What the window's trace says since the last look: the menu it showed
  // with its count of command items, and the refusals.
  size_t traced = testsupport::ReadFile(DebugTrace().Path()).size();
  const auto traceSince = [&traced] {
    const std::string all = testsupport::ReadFile(DebugTrace().Path());
    const std::string added = all.substr(std::min(traced, all.size()));
    traced = all.size();
    return added;
  };
  // The count of command items of the last object menu the trace
  // names; -1 without one.
  const auto controlItemsShown = [](const std::string& trace) {
    const size_t menu = trace.rfind("Меню объекта ");
    if (menu == std::string::npos) return -1;
    const std::string count = ", пунктов управления ";
    const size_t at = trace.find(count, menu);
    return at == std::string::npos ? -1 : std::atoi(trace.c_str() + at + count.size());
  };
  PlaceTrain(FindObjectByName(A("IП")), 0, 100);
  ClientTable::Instance().Clear();
  ClientTable::Instance().ResetRights(0, 0);
  traceSince();

  SetExchangeMode(Exchange::Server);
  addRow("Преподаватель", 0);
  const size_t pupil = addRow("ДСП_1", 0x0200007F);
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x12);
  doubleClick(14, 4);
  EXPECT_FALSE(closeTrainDialog()) << "refused while pupil 1 controls Березино";
  EXPECT_FALSE(unitOperations());
  std::string trace = traceSince();
  EXPECT_NE(trace.find("Двойной щелчок на станции "), std::string::npos) << trace;
  const int refusedItems = controlItemsShown(trace);
  EXPECT_GE(refusedItems, 0) << trace;
  ClientTable::Instance().SetRightsAt(pupil, 0, 0x32);
  doubleClick(14, 4);
  EXPECT_TRUE(closeTrainDialog()) << "the train's dialog once the teacher controls Березино";
  EXPECT_TRUE(unitOperations());
  trace = traceSince();
  EXPECT_EQ(trace.find("Двойной щелчок на станции "), std::string::npos) << trace;
  EXPECT_GT(controlItemsShown(trace), refusedItems) << "the station's control adds command items\n" << trace;
  keyS();
  EXPECT_EQ(entries.size(), 1u) << "the server may give commands";

  SetExchangeMode(Exchange::Pupil);
  ClientTable::Instance().Clear();
  ClientTable::Instance().ResetRights(0, 0);
  const size_t own = addRow("ДСП_1", 0x0100007F);
  ClientTable::Instance().SetRightsAt(own, 0, 0x01);
  doubleClick(14, 4);
  const bool viewerOpened = closeTrainDialog();
  EXPECT_FALSE(unitOperations());
  keyS();
  trace = traceSince();
  EXPECT_EQ(controlItemsShown(trace), 0) << trace;
  for (const char* refused : {"Двойной щелчок на станции ", "Клавиша S на станции "})
    EXPECT_NE(trace.find(refused), std::string::npos) << refused << "\n" << trace;
  SetExchangeMode(Exchange::Field);
  wl::testing::SetModalHook(nullptr);
  ClientTable::Instance().Clear();
  ClientTable::Instance().ResetRights(0, 0);
  EXPECT_FALSE(viewerOpened) << "the viewing pupil's double click opens nothing";
  EXPECT_EQ(entries.size(), 1u) << "a pupil opens no fault entry";
}

// The keys of the window, pressed as the toolkit hands them over: the
// arrows scroll, Enter opens the object menu at the mouse cell, "." the
// train radio in a simulation only.
TEST_F(StationCommandsTest, Keys) {
  window_->ZoomIn();
  window_->ZoomIn();
  window_->ZoomIn();
  const int column = wl::GetScrollInfo(*window_, wl::SB_HORZ).pos;
  wl::testing::QueueKey(*window_, 0x27);  // Right
  wl::testing::Pump();
  EXPECT_EQ(wl::GetScrollInfo(*window_, wl::SB_HORZ).pos, column + 1);
  wl::testing::QueueKey(*window_, 0x25);  // Left
  wl::testing::Pump();
  EXPECT_EQ(wl::GetScrollInfo(*window_, wl::SB_HORZ).pos, column);

  WatchMenus();
  window_->SetScaleRatio(1, 1);
  window_->MouseToCell(At(6, 4), 0);
  wl::testing::QueueKey(*window_, 0x0D, "\r");  // Enter
  wl::testing::Pump();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(o_base(window_->CurrentObject()).FullName(), A("1"));

  // A unit with its locomotive at the station, so that the radio has one
  // to list and stays open.
  PlaceTrain(FindObjectByName(A("IП")), 1, 4005, 0x04);
  const std::string radio = AnsiToUtf8("Поездная радиосвязь");
  wl::testing::QueueKey(*window_, 0, ".");
  wl::testing::Pump();
  wl::TWindow* opened = wl::testing::FindTopLevel(radio);
  ASSERT_NE(opened, nullptr) << "the train radio";
  opened->Destroy(wl::IDCANCEL);
  wl::testing::Pump();
  SetExchangeMode(Exchange::Field);
  wl::testing::QueueKey(*window_, 0, ".");
  wl::testing::Pump();
  EXPECT_EQ(wl::testing::FindTopLevel(radio), nullptr) << "no radio outside a simulation";
  EXPECT_TRUE(boxes_.empty());
}

// In a simulation a unit's submenu follows its kind: a train keeps its
// identification and gets its dialog last as "Операции с ПЕ", without the
// fault pop-up; a special shunting unit loses the identification, keeps
// the fault pop-up and gets the fault entry. Without a fault no recovery
// train is offered.
TEST_F(StationCommandsTest, TheUnitSubmenusOfASimulation) {
  ASSERT_NO_FATAL_FAILURE(OpenMenuOfTwoUnits());
  const std::vector<const wl::TMenuItem*> subs = Popups(shown_[0]);
  ASSERT_EQ(subs.size(), 2u);
  const std::string faults = wl::TMenu::MakeCommand(0, ResourceText(kTextUnitFaultPopup).narrow).text;

  const std::vector<unsigned> train = Commands(subs[0]->popup);
  EXPECT_EQ(train.front(), kCmObjectIdentify);
  // The moved unit operations, then the removal every unit gets.
  ASSERT_GE(train.size(), 2u);
  EXPECT_EQ(train[train.size() - 2], kCmObjectRecord);
  EXPECT_EQ(train.back(), kCmUnitRemove);
  ASSERT_GE(subs[0]->popup.size(), 2u);
  EXPECT_EQ(subs[0]->popup[subs[0]->popup.size() - 2].text, AnsiToUtf8("Операции с ПЕ"));
  EXPECT_EQ(std::count(train.begin(), train.end(), kCmObjectLast), 0);
  EXPECT_EQ(std::count(train.begin(), train.end(), kCmUnitFaultEntry), 0);
  EXPECT_TRUE(Popups(subs[0]->popup).empty());

  const std::vector<unsigned> special = Commands(subs[1]->popup);
  EXPECT_EQ(std::count(special.begin(), special.end(), kCmObjectIdentify + 1), 0);
  ASSERT_GE(special.size(), 2u);
  EXPECT_EQ(special[special.size() - 2], kCmUnitFaultEntry + 1);
  EXPECT_EQ(special.back(), kCmUnitRemove + 1);
  ASSERT_EQ(Popups(subs[1]->popup).size(), 1u);
  EXPECT_EQ(qz::Value(Popups(subs[1]->popup)[0]->text), faults);
  EXPECT_EQ(std::count(special.begin(), special.end(), kCmObjectRecord + 1), 1);
}

// The commands of a unit's submenu reach the window and act on the unit
// that submenu lists: the consist sheet of the first unit, the quick fault
// entry on the second, nothing for a unit the menu did not list.
TEST_F(StationCommandsTest, TheUnitSubmenusCommandsActOnTheirUnits) {
  ASSERT_NO_FATAL_FAILURE(OpenMenuOfTwoUnits());
  std::vector<std::string> entries;
  int sheets = 0;
  std::vector<int> identified;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    const std::string caption = d.GetCaption();
    if (caption.rfind("Натурный лист", 0) == 0 || caption.rfind("Сортировочный листок", 0) == 0) ++sheets;
    if (auto* identify = dynamic_cast<TIdentifyDialog*>(&d)) identified.push_back(identify->Mode());
    if (wl::TWindow* heading = wl::testing::FindControl(d, 618)) entries.push_back(wl::testing::TextOf(*heading));
    d.CloseWindow(wl::IDCANCEL);
  });
  window_->SendMessage(wl::WM_COMMAND, kCmObjectNaturList);
  window_->SendMessage(wl::WM_COMMAND, kCmUnitFaultEntry + 1);
  window_->SendMessage(wl::WM_COMMAND, kCmUnitFaultEntry + 2);  // no third unit
  // The train identification of the first and the second unit, in the
  // dialog's form for a unit without the graph.
  window_->SendMessage(wl::WM_COMMAND, kCmObjectIdentify);
  window_->SendMessage(wl::WM_COMMAND, kCmObjectIdentify + 1);
  window_->SendMessage(wl::WM_COMMAND, kCmObjectIdentify + 2);
  wl::testing::SetModalHook(nullptr);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(identified, (std::vector<int>{1, 1}));
  EXPECT_EQ(sheets, 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], reinterpret_cast<const char*>(u8"ПЕ: Маневровый состав №группа вагонов")) << entries[0];
}

// Where the workstation may give commands: the server always, a pupil's
// workstation never, any other by its right 31.
TEST_F(StationCommandsTest, UnitRemoveIsOfferedOnlyWhereTheWorkstationMayGiveCommands) {
  const struct {
    Exchange mode;
    bool may;
    bool administrator;
  } cases[] = {{Exchange::Server, true, true},  {Exchange::Pupil, false, true}, {Exchange::Local, true, true},
               {Exchange::Field, true, true},   {Exchange::Server, true, false}, {Exchange::Pupil, false, false},
               {Exchange::Local, false, false}, {Exchange::Field, false, false}};
  for (const auto& c : cases) {
    LogOn(c.administrator);
    SetExchangeMode(c.mode);
    EXPECT_EQ(MayGiveCommands(), c.may) << static_cast<int>(c.mode) << " " << c.administrator;
  }
  SetExchangeMode(Exchange::Local);
}

// "Снять ПЕ с модели" on train 2001 of IП: asked first with the unit's
// text; Cancel changes nothing; OK takes it off the model on the road, its
// wagon kept in the rolling-stock lists, and the free track then offers the
// set-train item (the sample's settings given a layout description).
TEST_F(StationCommandsTest, UnitRemoveAsksAndTakesTheUnitOffTheModelKeepingItsStock) {
  const std::string layout = (dir_ / "layout.ini").string();
  dir_.Write("layout.ini", "[макет]\r\n");
  const std::string settings = testsupport::ReadFile(ProfileFilePath());
  ASSERT_TRUE(ProfileSetFile(
      dir_.Write("with-layout.ini", settings + "\r\n[Файлы]\r\nописание_макета=" + layout + "\r\n").c_str()));
  RollingStockLists() = {};
  const DbAddr track = FindObjectByName(A("IП"));
  const DbAddr unit = PlaceTrain(track, 0, 2001);
  std::vector<DbAddr> members;
  for (const CPe::Member& m : CPe(unit).Members()) members.push_back(m.address);
  ASSERT_EQ(members.size(), 1u);

  WatchMenus();
  RightClick(14, 4);
  ASSERT_EQ(shown_.size(), 1u);
  const std::vector<const wl::TMenuItem*> subs = Popups(shown_[0]);
  ASSERT_EQ(subs.size(), 1u);
  ASSERT_FALSE(subs[0]->popup.empty());
  EXPECT_EQ(subs[0]->popup.back().id, kCmUnitRemove);
  EXPECT_EQ(qz::Value(subs[0]->popup.back().text), wl::TMenu::MakeCommand(0, ResourceText(kTextUnitRemove).narrow).text);
  const std::vector<unsigned> items = Commands(shown_[0]);
  EXPECT_EQ(std::count(items.begin(), items.end(), kCmSetTrain), 0) << "no stock waits, and the track is taken";
  EXPECT_TRUE(Enabled(kCmUnitRemove));
  EXPECT_FALSE(Enabled(kCmUnitRemove + 1)) << "the menu listed no second unit";

  std::vector<wl::testing::BoxRecord> asked;
  int answer = wl::IDCANCEL;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    asked.push_back(box);
    return answer;
  });
  window_->SendMessage(wl::WM_COMMAND, kCmUnitRemove);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, AnsiToUtf8("Выполнить"));
  EXPECT_EQ(asked[0].text.rfind(AnsiToUtf8("Снять с модели\r\n"), 0), 0u) << asked[0].text;
  EXPECT_NE(asked[0].text.find("2001"), std::string::npos) << asked[0].text;
  EXPECT_EQ(asked[0].text.back(), '?');
  // A record of that type at the address (a removed one is an answer here).
  auto stored = [](DbAddr at, auto& record) {
    const DbSlotHold tolerated(recstore::kBadAddress, recstore::kBadField);
    return recstore::SetCurrentRecord(at) == recstore::kOk && recstore::ReadRecord(record) == recstore::kOk;
  };
  recstore::PeRec record{};
  EXPECT_TRUE(stored(unit, record)) << "Cancel keeps the unit";
  EXPECT_FALSE(RollingStockListsNotEmpty());

  answer = wl::IDOK;
  window_->SendMessage(wl::WM_COMMAND, kCmUnitRemove);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(stored(unit, record) && record.NOMER_PE == 2001) << "OK takes the unit off the model";
  EXPECT_EQ(RollingStockLists().wagons, members);
  recstore::WagRec wagon{};
  EXPECT_TRUE(stored(members[0], wagon)) << "its wagon's record stays";
  const int32_t wagonNumber = wagon.NOMER_WAG;  // a packed field, read by value
  EXPECT_EQ(wagonNumber, 20010);
  EXPECT_FALSE(Enabled(kCmUnitRemove)) << "the unit is gone";

  // The layout reports the free track occupied (state 1) where the model
  // has no unit: the kept stock can be set into a train there.
  RightClick(14, 4);
  ASSERT_EQ(shown_.size(), 2u);
  std::vector<unsigned> free = Commands(shown_[1]);
  EXPECT_EQ(std::count(free.begin(), free.end(), kCmSetTrain), 0) << "the layout does not report the track occupied";
  recstore::ObjRec image{};
  FindObjectByName(A("IП"), &image);
  uint8_t& shown = ModelMemory::Instance().StateView()[static_cast<size_t>(image.HARD_POS)];
  const uint8_t was = shown;
  shown = 1;
  RightClick(14, 4);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_TRUE(Popups(shown_[2]).empty());
  free = Commands(shown_[2]);
  EXPECT_EQ(std::count(free.begin(), free.end(), kCmSetTrain), 1) << "the kept stock can be set into a train";
  shown = was;
  RollingStockLists() = {};
}

// The speed warning is offered on a section and a switch of a simulation,
// not on a signal; it opens the object's input, and once the object has its
// warning the input gives way to the object's warnings.
TEST_F(StationCommandsTest, TheSpeedWarningIsOfferedOnSectionsAndSwitchesAndOpensItsInput) {
  struct Case {
    const char* name;
    bool offered;
  };
  for (const Case& c : {Case{"IП", true}, Case{"1", true}, Case{"Ч", false}}) {
    window_->SetCurrentObject(FindObjectByName(A(c.name)));
    EXPECT_EQ(Enabled(kCmObjectSpeedWarning), c.offered) << c.name;
    EXPECT_FALSE(Enabled(kCmObjectWarnings)) << c.name;
    EXPECT_FALSE(Enabled(kCmObjectWarningCancel)) << c.name;
  }
  // The switch's input: OK with its default speeds enters the warning.
  const DbAddr sw = FindObjectByName(A("1"));
  window_->SetCurrentObject(sw);
  std::string template20;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    if (auto* d = dynamic_cast<CWarnToStation_Dlg*>(&w)) {
      template20 = "opened";
      EXPECT_TRUE(wl::testing::Click(*d, kWarnAccept));
    }
    if (w.IsWindow()) w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
  });
  window_->SendMessage(wl::WM_COMMAND, kCmObjectSpeedWarning);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(template20, "opened");
  EXPECT_EQ(GetWarningInfo(sw, nullptr, 1, 0), 1) << WarningLastError();
  EXPECT_FALSE(Enabled(kCmObjectSpeedWarning)) << "it has its warning";
  EXPECT_TRUE(Enabled(kCmObjectWarnings));
  // A window on the switch beside its restriction: the object's warnings
  // open in their list, one row each.
  WarningRecord window{};
  ASSERT_EQ(GetWarningInfo(sw, &window, 1, 1), 1);
  window.Id = 0;
  window.Vpas = window.Vgr = window.Vels = 0;
  SetWarningCommentBlock(window, 0);
  ASSERT_TRUE(RoadEnterWarning(window)) << WarningLastError();
  int rows = -1;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (auto* list = dynamic_cast<TObjWarnList*>(&w)) rows = list->List().GetItemCount();
    if (w.IsWindow()) w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
  });
  window_->SendMessage(wl::WM_COMMAND, kCmObjectWarnings);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(rows, 2);
  // Without an object nothing opens.
  window_->SetCurrentObject(0);
  EXPECT_FALSE(Enabled(kCmObjectSpeedWarning));
  window_->SendMessage(wl::WM_COMMAND, kCmObjectSpeedWarning);
  EXPECT_TRUE(boxes_.empty());
  ClearWarningsTable();
}

// In a simulation the object menu of a haul's block section offers the
// speed warning as a switch's does; chosen there it
// opens the span form, whose one speed of 25 km/h is entered for the
// section, and the trace names the section.
TEST_F(StationCommandsTest, TheObjectMenuOfABlockSectionOpensTheSpanForm) {
  BuildSpanTable();
  struct Case {
    const char* name;
    int column, row;
  };
  for (const Case& c : {Case{"Н1П", 33, 4}, Case{"1", 6, 4}}) {
    WatchMenus();
    RightClick(c.column, c.row);
    ASSERT_EQ(shown_.size(), 1u) << c.name;
    EXPECT_EQ(o_base(window_->CurrentObject()).FullName(), A(c.name));
    const std::vector<unsigned> ids = Commands(shown_[0]);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kCmObjectSpeedWarning), 1) << c.name;
    EXPECT_TRUE(Enabled(kCmObjectSpeedWarning)) << c.name;
  }
  const DbAddr haul = FindObjectByName(A("Н1П"));
  int spanForms = 0;
  wl::testing::SetPopupMenuHook([](const std::vector<wl::TMenuItem>&) { return kCmObjectSpeedWarning; });
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    if (dynamic_cast<CWarnToSpan_Dlg*>(&w) != nullptr) {
      ++spanForms;
      dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(w, 118))->SetCheck(1);
      w.SendMessage(wl::WM_COMMAND, 118, 0);
      dynamic_cast<wl::TEdit*>(wl::testing::FindControl(w, 119))->SetText("25");
      EXPECT_TRUE(wl::testing::Click(w, kWarnAccept));
    }
    if (w.IsWindow()) w.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
  });
  RightClick(33, 4);
  wl::testing::Pump();
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(spanForms, 1);
  WarningRecord entered{};
  ASSERT_EQ(GetWarningInfo(haul, &entered, 1, 1), 1) << WarningLastError();
  EXPECT_EQ(qz::Value(entered.Vpas), 25);
  EXPECT_EQ(qz::Value(entered.Way), 1) << "the odd track";
  EXPECT_EQ(WarningZoneNames(qz::Value(entered.Id)), "Н1П");
  EXPECT_EQ(WarningZoneNames(0), "") << "no warning has Id 0";
  ClearWarningsTable();
}

// The quick fault entry is offered in the Russian interface only; it and
// the journal open for the object under the cursor.
TEST_F(StationCommandsTest, TheFaultEntryAndTheJournal) {
  // Each quick entry opened: the object it names; closed at once.
  std::vector<std::string> entries;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    if (wl::TWindow* object = wl::testing::FindControl(d, 618)) entries.push_back(wl::testing::TextOf(*object));
    wl::testing::Click(d, 902);
  });
  window_->SetCurrentObject(FindObjectByName(A("1")));
  EXPECT_TRUE(Enabled(kCmObjectFaultEntry));
  LoadLanguage(38);
  EXPECT_FALSE(Enabled(kCmObjectFaultEntry));
  LoadLanguage(25);
  window_->SendMessage(wl::WM_COMMAND, kCmObjectFaultEntry);
  // The journal (a window library above this one) gets the object and its
  // fault, none here.
  static std::vector<std::pair<uint32_t, int32_t>> journals;
  journals.clear();
  SetFaultJournalOpener([](wl::TWindow*, uint32_t object, uint32_t, int32_t fault) {
    journals.emplace_back(object, fault);
  });
  window_->SendMessage(wl::WM_COMMAND, kCmObjectJournal);
  SetFaultJournalOpener(nullptr);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], reinterpret_cast<const char*>(u8"Стрелка: 1"));
  ASSERT_EQ(journals.size(), 1u);
  EXPECT_EQ(journals[0].first, FindObjectByName(A("1")));
  EXPECT_EQ(journals[0].second, 0);
  EXPECT_TRUE(boxes_.empty());
  window_->SetCurrentObject(0);
  window_->SendMessage(wl::WM_COMMAND, kCmObjectFaultEntry);
  EXPECT_EQ(entries.size(), 1u) << "no object, nothing";

  // The key S opens it for the element at the mouse cell, not for a lamp
  // (OBJ_NATURE 8) nor an empty cell.
  for (const auto& [column, row] : {std::pair{2, 9}, std::pair{12, 9}, std::pair{6, 4}}) {
    window_->MouseToCell(At(column, row), 0);
    wl::testing::QueueKey(*window_, 'S', "s");
    wl::testing::Pump();
  }
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(boxes_.empty());
}

// The red cap goes on and off the switch that the cell's switch button
// names; other buttons offer none.
TEST_F(StationCommandsTest, TheRedCapOfTheSwitchOfTheCellsButton) {
  window_->MouseToCell(At(27, 3), 0);  // =Н1
  EXPECT_FALSE(Enabled(kCmRedCapSet));
  window_->MouseToCell(At(2, 0), 0);  // +1
  EXPECT_TRUE(Enabled(kCmRedCapSet));
  window_->SendMessage(wl::WM_COMMAND, kCmRedCapSet);
  EXPECT_TRUE(IsRedCapSet(A("1")));
  window_->SendMessage(wl::WM_COMMAND, kCmRedCapRemove);
  EXPECT_FALSE(IsRedCapSet(A("1")));
}

// A crank throw is refused while a unit stands on the switch (its box
// names the switch under the station's caption), else it is requested of
// the interlocking, which queues the throw.
TEST_F(StationCommandsTest, ACrankThrowIsRefusedUnderRollingStock) {
  TimedCommandQueue::Instance().Clear();
  window_->SetCurrentObject(FindObjectByName(A("1")));
  // A unit stands on the switch's section.
  const DbAddr unit = PlaceUnit(FindObjectByName(A("1СП")), 0, 2001);
  State(A("1")) = 1;
  window_->SendMessage(wl::WM_COMMAND, kCmCrankToPlus);
  ASSERT_EQ(boxes_.size(), 1u);
  char want[256];
  std::snprintf(want, sizeof want, ResourceText(kTextSwitchOccupied).narrow, "1");
  EXPECT_EQ(boxes_[0], AnsiToUtf8(want));
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
  window_->SendMessage(wl::WM_COMMAND, kCmSwitchUnmark);
  EXPECT_EQ(boxes_.size(), 2u) << "nor is the mark taken off";

  ASSERT_EQ(recstore::SetCurrentRecord(unit), recstore::kOk);
  recstore::DeleteRecord();
  State(A("1")) = 2;
  window_->SendMessage(wl::WM_COMMAND, kCmCrankToMinus);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 1u) << "the throw is queued";
  TimedCommandQueue::Instance().Clear();

  // Not a switch: nothing.
  window_->SetCurrentObject(FindObjectByName(A("IП")));
  window_->SendMessage(wl::WM_COMMAND, kCmCrankToMinus);
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
}

// A track of a locomotive depot (Березино's 7П of the lesson's depot)
// offers the depot's item, its name in quotes, and the item opens the
// depot's dialog; its lead-in В7П, no depot's track, has no such item.
TEST_F(StationCommandsTest, ADepotsTrackOffersTheDepotDialog) {
  ASSERT_TRUE(LoadDepotLine("d:1,ТЧ-Березино,2,2,30,7П"));
  WatchMenus();
  RightClick(34, 13);
  RightClick(24, 13);
  ASSERT_EQ(shown_.size(), 2u);
  std::string text;
  for (const wl::TMenuItem& it : shown_[0])
    if (!it.IsPopup() && it.id == kCmDepotDialog) text = it.text;
  EXPECT_EQ(text, wl::TMenu::MakeCommand(0, (std::string(ResourceText(kTextDepotCaption).narrow) + "\"ТЧ-Березино\"").c_str()).text);
  const std::vector<unsigned> lead = Commands(shown_[1]);
  EXPECT_EQ(std::count(lead.begin(), lead.end(), kCmDepotDialog), 0);

  std::string caption;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    if (!w.IsWindow()) return;
    caption = w.GetCaption();
    w.CloseWindow(2);
  });
  window_->SetCurrentObject(FindObjectByName(A("7П")));
  window_->SendMessage(wl::WM_COMMAND, kCmDepotDialog);
  wl::testing::SetModalHook(nullptr);
  ClearLocomotiveYards();
  EXPECT_EQ(caption, std::string(ResourceText(kTextDepotCaption).narrow) + "ТЧ-Березино");
}

}  // namespace
