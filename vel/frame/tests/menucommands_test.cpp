// The command table of the main menu, the station items and the language
// switch of the live menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Net/DutyrollEncapsulation.h"
#include "Dspr/DsprCommands.h"
#include "Dspr/ForecastShell.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/IdentifyDialog.h"
#include "Layout/DbgHitch.h"
#include "Prd/NormForecastDlg.h"
#include "Se/StationNames.h"
#include "frame/ModelHooks.h"
#include "Net/Logon.h"
#include "Net/TeamFeature.h"
#include "Station/StationShell.h"
#include "frame/AppCommands.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/MenuTexts.h"
#include "frame/Printers.h"
#include "frame/PrintSetupDlg.h"
#include "StationWindow/StationPopup.h"
#include "Uart/ChannelTexts.h"
#include "Uart/ProtocolWindows.h"
#include "HemWindow/HemPeriodicWork.h"
#include "frame/StationPopup.h"
#include "frame/WindowCommands.h"
#include "frame_support.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "shell/ExchangeMode.h"
#include "wl/filedialog.h"
#include "wl/printer.h"
#include "wl/printout.h"
#include "wl/printpreview.h"
#include "wl/propsheet.h"
#include "wl/testing.h"
#include "testsupport/wait.h"
#include "qzlib/Packed.h"

namespace {

using ft::FrameTest;
using ft::U8;

class StationDoc : public wl::TWindow, public WindowStateIdentity {
 public:
  StationDoc(int32_t code, int32_t number) : wl::TWindow(nullptr), code_(code), number_(number) {}
  int32_t WindowStateKind() const override { return code_ >= 700 && code_ <= 799 ? kWsStation700 : kWsStation; }
  int32_t StationCode() const override { return code_; }
  int32_t StationNumber() const override { return number_; }
  wl::TSize NaturalSize() const override { return {200, 100}; }
 private:
  int32_t code_, number_;
};

// The facts of a station's item: its code has a display name unless it is
// 123; station 3 has no short name.
StationItemFacts Facts(int32_t n, int32_t code) {
  StationItemFacts f;
  f.code = code;
  f.displayName = code == 123 ? std::string() : "Ст" + std::to_string(code);
  f.shortName = n == 3 ? std::string() : "Короткое";
  return f;
}

// While it lives the working folder is `folder` and no printer is kept
// (the prints without a printer become documents there); after it, the
// folder before and no printer again.
class OwnFolder {
 public:
  explicit OwnFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
    DeletePrinters();
  }
  ~OwnFolder() {
    DeletePrinters();
    std::filesystem::current_path(before_);
  }
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;

 private:
  std::filesystem::path before_;
};

class MenuCommands : public FrameTest {
 protected:
  void SetUp() override {
    // Each test plays a game of its own, with a fresh train graph.
    game_ = std::make_unique<GameSlots>();
    game_->Install();
    FrameTest::SetUp();
    UseRussian();
    UseSettings("[настройка]\r\nРежим=управление\r\nВремя=клавиша\r\n");
    SetExchangeMode(Exchange::Field);
    ObjectWatchState() = 0;
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
    app_ = std::make_unique<wl::TApplication>("vel");
    app_->SetLangId(CurrentLanguageId());
    frame_ = BuildMainWindow(*app_, LanguageModule(), "vel");
    ASSERT_TRUE(frame_->Create());
    frame_->Show(wl::SW_SHOWNORMAL);
    wl::testing::Pump();
  }
  void TearDown() override {
    delete frame_;
    app_.reset();
    wl::testing::SetMessageBoxHook(nullptr);
    SetExchangeMode(Exchange::Field);
    if (CurrentLanguageId() == 1062) SwitchLanguage();
    FrameTest::TearDown();
    game_.reset();
  }
  TVelMDIChild* OpenStation(int32_t code, int32_t number) {
    auto* child = new TVelMDIChild(*VelMDIClient(), "station", new StationDoc(code, number));
    EXPECT_TRUE(child->Create());
    wl::testing::Pump();
    return child;
  }
  bool Bound(unsigned id) {
    wl::TEventInfo ev{wl::TResponseEntry::Command, wl::WM_COMMAND, id, 0, nullptr};
    return FindCommandRow(id) || frame_->Find(ev) || app_->Find(ev);
  }
  void Send(unsigned id) {
    frame_->SendMessage(wl::WM_COMMAND, id, 0);
    wl::testing::Pump();
  }
  wl::TCommandEnabler Ask(unsigned id) {
    wl::TCommandEnabler ce(id);
    frame_->EvCommandEnable(ce);
    return ce;
  }
  static void Commands(const std::vector<wl::TMenuItem>& items, std::vector<unsigned>& out) {
    for (const auto& it : items) {
      if (it.separator) continue;
      if (it.IsPopup()) Commands(it.popup, out);
      else out.push_back(it.id);
    }
  }

  std::unique_ptr<GameSlots> game_;
  std::unique_ptr<wl::TApplication> app_;
  TVelDecMDIFrame* frame_ = nullptr;
};

TEST_F(MenuCommands, EveryCommandOfTheMainMenuRunsItsHandlerOrSaysItIsNotAvailable) {
  // Without a printer the print of the station goes to a document in the
  // working folder: the test's own.
  const OwnFolder own(folder_.path());
  SetExchangeMode(Exchange::Local);  // local simulation
  SetTeamMode(1);
  HEM_global().graphOn = true;
  OpenStation(1234, 2);
  std::vector<unsigned> ids;
  Commands(frame_->GetMenu()->Items(), ids);
  ASSERT_GT(ids.size(), 100u);
  // Commands whose windows come with later subsystems: a box names them
  // (the forecast's computation runs: it has none).
  std::set<unsigned> standIns = {
      kCmProtocolPe,
      kCmFileErrors,
      kCmParticipants, kCmScenario, kCmTrainOnOffTime, kCmFaultInjection, kCmRepair, kCmFailures,
      kCmRollingUnits, kCmLocomotives, kCmConsists, kCmLoads, kCmStationWork, kCmAsoupMessages, kCmLgkTrace,
      kCmLgkJournal};
  // A command whose dialog is built opens it: closed at once.
  wl::testing::SetModalHook([](wl::TWindow& d) { d.Destroy(wl::IDCANCEL); });
  // A command that asks for a file gets a cancel of its dialog.
  wl::testing::SetFileDialogHook([](const wl::testing::FileDialogRecord&) { return std::optional<std::string>(""); });
  // The station timetable is the active station window's command: the
  // frame's routing takes it there, and the frame has no row of its own.
  const std::set<unsigned> stationCommands = {kCmStationTimetable};
  for (unsigned id : ids) {
    if (stationCommands.count(id)) {
      EXPECT_EQ(FindCommandRow(id), nullptr) << id;
      continue;
    }
    EXPECT_TRUE(Bound(id)) << id;
    if (id == kCmExit || id == kCmMinimizeProgram || id == kCmMaximizeAllScreens || id == kCmRestoreProgram ||
        id == kCmSwitchLanguage)
      continue;  // leave the frame as it is
    size_t before = wl::testing::BoxLog().size();
    Send(id);
    if (standIns.count(id)) {
      EXPECT_GT(wl::testing::BoxLog().size(), before) << id;
    }
  }
  // The not-available box names the missing function.
  bool named = false;
  for (const auto& b : wl::testing::BoxLog()) named |= b.text.find("TViewFileError") != std::string::npos;
  EXPECT_TRUE(named);
  wl::testing::SetModalHook(nullptr);
  wl::testing::SetFileDialogHook(nullptr);
  SetTeamMode(0);
}

// The normative trains' forecast command opens its dialog (through the
// forecast's entries the start-up installs).
TEST_F(MenuCommands, TheNormativeForecastCommandOpensItsDialog) {
  InstallForecastHooks();
  bool opened = false;
  wl::testing::SetModalHook([&opened](wl::TWindow& d) {
    opened = opened || dynamic_cast<TNormForecastDlg*>(&d) != nullptr;
    d.Destroy(wl::IDCANCEL);
  });
  const size_t boxes = wl::testing::BoxLog().size();
  Send(kCmForecastNorms);
  wl::testing::SetModalHook(nullptr);
  // The shell's forecast entries as the other tests find them: none.
  SetForecastShellEntries(ForecastShellEntries{});
  EXPECT_TRUE(opened);
  EXPECT_EQ(wl::testing::BoxLog().size(), boxes) << (wl::testing::BoxLog().empty() ? "" : wl::testing::BoxLog().back().text);
}

TEST(StationItems, TextsAndTheirHints) {
  struct Case { int32_t n, code, k; std::u16string text; } cases[] = {
      {1, 121, 0, u"Ст121 (00121)\t1"},
      {3, 705, 1, u"Ст705\t2"},             // code 705: no code suffix
      {7, 127, 2, u"Ст127 (00127)\t3"},
      {3, 705, 10, u"Ст705\tShift+1"},      // the 11th displayed station
      {3, 705, 20, u"Ст705"},               // the 21st: no hint
      {2, 123, 0, u"Короткое (00123)\t1"},  // no display name: the short name
      {3, 123, 0, u"??? (00123)\t1"},       // nor a short name
  };
  for (const Case& c : cases) EXPECT_EQ(StationMenuItemText(Facts(c.n, c.code), c.k), qz::Value(c.text)) << c.n << " " << c.k;
  StationItemFacts shared = Facts(2, 123);
  shared.codeShared = true;
  shared.distinctName = "Б";
  EXPECT_EQ(StationMenuItemText(shared, 0), u"Короткое {Б} (00123)\t1");
}

TEST(CommandTable, EveryIdHasOneRowWithAHandler) {
  const CommandRows& rows = CommandTableRows();
  ASSERT_GT(rows.size(), 100u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_LE(rows[i].first, rows[i].last) << rows[i].first;
    EXPECT_NE(rows[i].run, nullptr) << rows[i].first;
    for (size_t j = i + 1; j < rows.size(); ++j)
      EXPECT_TRUE(rows[i].last < rows[j].first || rows[j].last < rows[i].first)
          << "two rows for " << rows[i].first << ".." << rows[i].last << " and " << rows[j].first << ".." << rows[j].last;
  }
}

// The channel protocol command opens the list of the channel report once;
// the periodic task fills it, and the command again brings it forward.
TEST_F(MenuCommands, ChannelReportWindowOpensOnceAndTheTaskFillsIt) {
  auto lists = [&] {
    size_t n = 0;
    for (wl::TMDIChild* child : VelMDIClient()->GetMDIChildren())
      n += dynamic_cast<ZProtUart*>(child->GetClientWindow()) != nullptr;
    return n;
  };
  ASSERT_EQ(ZProtUart::Open(), nullptr);
  Send(kCmChannelProtocol);
  ASSERT_EQ(lists(), 1u);
  ZProtUart* list = ZProtUart::Open();
  ASSERT_NE(list, nullptr);
  PFunc_ProtUart();
  EXPECT_EQ(list->Text(), UartChannelReport(true));
  EXPECT_GT(list->GetCount(), 5);
  Send(kCmChannelProtocol);
  EXPECT_EQ(lists(), 1u);
  EXPECT_EQ(ZProtUart::Open(), list);
  EXPECT_EQ(VelMDIClient()->GetActiveMDIChild()->GetClientWindow(), list);
}

// The uncoupling debug command opens its sheet beside the main window,
// modeless, each time a new one; it says nothing and changes nothing.
TEST_F(MenuCommands, TheUncouplingCommandOpensAModelessSheet) {
  auto sheets = [&] {
    std::vector<TDbgHitch*> open;
    for (wl::TWindow* c : VelMDIClient()->Children())
      if (auto* s = dynamic_cast<TDbgHitch*>(c); s && s->IsWindow()) open.push_back(s);
    return open;
  };
  ASSERT_TRUE(sheets().empty());
  const size_t boxes = wl::testing::BoxLog().size();
  Send(kCmDebugHitch);
  ASSERT_EQ(sheets().size(), 1u);
  EXPECT_FALSE(sheets()[0]->IsModal());
  EXPECT_EQ(sheets()[0]->Pages().size(), 2u);
  EXPECT_EQ(wl::testing::BoxLog().size(), boxes);
  Send(kCmDebugHitch);
  EXPECT_EQ(sheets().size(), 2u);
}

TEST_F(MenuCommands, TheStationListHoldsTheShownStations) {
  // Without the station model the table is empty: the list holds no station.
  FillStationMenu(*frame_->GetMenu());
  wl::TMenuItem* popup = frame_->GetMenu()->FindPopup(ResourceText(kTextPopupStations).narrow);
  ASSERT_NE(popup, nullptr);
  for (const auto& it : popup->popup)
    EXPECT_FALSE(it.id >= kCmStationWindowFirst && it.id <= kCmStationWindowLast) << it.id;
  EXPECT_FALSE(Ask(kCmStationWindowFirst).Enabled());
  // The stations shown here, from a table: their items lead the pop-up.
  FillStationMenu(*frame_->GetMenu(), {{1, Facts(1, 121)}, {3, Facts(3, 705)}, {7, Facts(7, 127)}});
  std::vector<unsigned> ids;
  for (const auto& it : popup->popup) ids.push_back(it.id);
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(std::vector<unsigned>(ids.begin(), ids.begin() + 3), (std::vector<unsigned>{kCmStationWindowFirst, kCmTrainGraphWindow + 3, kCmTrainGraphWindow + 7}));
  EXPECT_EQ(qz::Value(popup->popup[1].text), U8(u8"Ст705\t2"));
  // Filled again, the old station items are replaced.
  FillStationMenu(*frame_->GetMenu(), {{2, Facts(2, 122)}});
  EXPECT_EQ(popup->popup[0].id, kCmTrainGraphWindow + 2);
  EXPECT_NE(popup->popup[1].id, kCmTrainGraphWindow + 3);
}

TEST(StationWindows, MayOpenOnlyForShownStationsWithRights) {
  struct Case { int32_t n, count; bool shown; uint8_t rights; int32_t mode; bool may; } cases[] = {
      {1, 0, true, 1, 1, false},   // no station table
      {3, 7, true, 0, 1, true},    // local simulation: no rights needed
      {3, 7, false, 1, 1, false},  // not shown here
      {8, 7, true, 1, 1, false},   // beyond the station count
      {3, 7, true, 0, 2, false},   // a pupil without the view right
      {3, 7, true, 1, 2, true},
      {3, 7, true, 0, 3, false},   // a server without it
  };
  for (const Case& c : cases) EXPECT_EQ(StationMayOpen(c.n, c.count, c.shown, c.rights, static_cast<Exchange>(c.mode)), c.may) << c.n << " " << c.mode;
}

TEST_F(MenuCommands, TrainGraphModeBits) {
  THemGlobal& g = HEM_global();
  wl::TWindow layout(nullptr);
  g.graphOn = true;
  g.layoutWindow = &layout;
  g.options2 = GID_SHOW;
  struct Case { uint32_t before; unsigned command; uint32_t after; } cases[] = {
      {kHemModeEdit, kCmStationInput, kHemModeStations | kHemModeFreeEdit},  // 0x2 off, 0x10000 and 0x2000 on
      {kHemModeShowForecast, kCmEditThreads, kHemModeEdit},                 // 0x2 on clears 0x400000
      {kHemModeEdit, kCmShowForecast, kHemModeShowForecast},                 // 0x400000 on leaves 0x2
      {kHemModeStations, kCmEditThreads, kHemModeEdit},                     // stations off first
      {kHemModeFreeEdit | kHemModeStations, kCmFreeEdit, 0},             // free edit off clears stations
      {0, kCmBind, kHemModeBind},
  };
  for (const Case& c : cases) {
    g.options = c.before;
    Send(c.command);
    EXPECT_EQ(g.options, c.after) << c.command;
  }
  // Without the graph edit condition nothing switches.
  g.options2 = 0;
  g.options = kHemModeEdit;
  Send(kCmStationInput);
  EXPECT_EQ(g.options, kHemModeEdit);
  EXPECT_FALSE(Ask(kCmEditThreads).Enabled());
  EXPECT_FALSE(Ask(kCmBind).Enabled());
  // The scale with the layout but no graph window stays unchecked.
  Send(kCmScale);
  EXPECT_FALSE(frame_->GetMenu()->IsChecked(kCmScale));
  g.layoutWindow = nullptr;
}

TEST_F(MenuCommands, WatchStateAndClosingStationWindowsByRange) {
  Send(kCmObjectWatch);
  EXPECT_EQ(ObjectWatchState(), 1);
  Send(kCmObjectWatch);
  EXPECT_EQ(ObjectWatchState(), 0);
  OpenStation(705, 3);
  OpenStation(1234, 1);
  EXPECT_TRUE(Ask(kCmCloseNode700Windows).Enabled());
  Send(kCmCloseNode700Windows);
  auto children = VelMDIClient()->GetMDIChildren();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(dynamic_cast<StationDoc*>(children[0]->GetClientWindow())->StationCode(), 1234);
  EXPECT_FALSE(Ask(kCmCloseNode700Windows).Enabled());
  Send(kCmCloseAllStationWindows);
  EXPECT_TRUE(VelMDIClient()->GetMDIChildren().empty());
}

TEST_F(MenuCommands, TheKeyStepMovesTheFrozenClockOneSecond) {
  // The settings ask for the key step; the start of the clock set its flag.
  SetKeyStepMode(true);
  GameClock& clock = GameClock::Instance();
  clock.Resume();  // an earlier test may have paused the process's clock
  clock.Set(1000, 1);
  ASSERT_TRUE(Ask(kCmAutoScrollStep).Enabled());
  Send(kCmAutoScrollStep);
  EXPECT_TRUE(clock.IsFrozen());
  const int32_t after = clock.CurrentGameTime();
  Send(kCmAutoScrollStep);
  EXPECT_EQ(clock.CurrentGameTime(), after + 1);
  SetKeyStepMode(false);
  // Without the key step in the settings the item is disabled.
  UseSettings("[настройка]\r\nВремя=x1\r\n");
  EXPECT_FALSE(Ask(kCmAutoScrollStep).Enabled());
}

TEST_F(MenuCommands, WithoutAStationTableNoStationWindowOpens) {
  size_t before = wl::testing::BoxLog().size();
  Send(kCmStationWindowFirst);
  Send(kCmTrainGraphWindow + 3);
  EXPECT_EQ(wl::testing::BoxLog().size(), before);
  EXPECT_TRUE(VelMDIClient()->GetMDIChildren().empty());
}

using PropertySheetCommands = MenuCommands;

TEST_F(PropertySheetCommands, TheGraphPropertiesOpenOnTheAskedPageAndTheFirstTwoNeedTheLayout) {
  // Each sheet is recorded by the page it shows first and cancelled.
  std::vector<std::string> shown;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    auto* sheet = dynamic_cast<wl::TPropertySheet*>(&d);
    shown.push_back(sheet && sheet->ActivePage() ? sheet->ActivePage()->Template().caption : "?");
    d.Destroy(wl::IDCANCEL);
  });
  THemGlobal& g = HEM_global();
  Send(kCmGraphProperties);
  Send(kCmGraphDistrict);
  EXPECT_TRUE(shown.empty()) << "no layout, no sheet";
  Send(kCmTrainCategories);
  wl::TWindow layout(nullptr);
  g.layoutWindow = &layout;
  Send(kCmGraphProperties);
  Send(kCmGraphDistrict);
  ASSERT_TRUE(CmSwitchLanguage(*VelMDIClient()));
  Send(kCmTrainCategories);
  g.layoutWindow = nullptr;
  wl::testing::SetModalHook(nullptr);
  // The categories command: the accounting categories page in the Russian
  // interface, the files page in the Latvian one, which has no such page.
  EXPECT_EQ(shown, (std::vector<std::string>{U8(u8"Учёт"), U8(u8"Вид"), U8(u8"Расчёт"), U8(u8"Faili")}));
}

TEST_F(MenuCommands, TheLanguageSwitchRelabelsTheLiveMenu) {
  wl::TMenu* menu = frame_->GetMenu();
  std::string russian = menu->FindCommand(kCmCloseAllStationWindows)->text;
  ASSERT_TRUE(CmSwitchLanguage(*VelMDIClient()));
  EXPECT_EQ(CurrentLanguageId(), 1062);
  EXPECT_NE(qz::Value(menu->FindCommand(kCmCloseAllStationWindows)->text), russian);
  EXPECT_EQ(qz::Value(menu->Items()[0].text), U8(u8"&Fails"));
  Send(kCmSwitchLanguage);
  EXPECT_EQ(CurrentLanguageId(), 1049);
  EXPECT_EQ(qz::Value(menu->FindCommand(kCmCloseAllStationWindows)->text), russian);
}

// The duty-shift registration is handed the train graph's rows, each with
// its station's name.
TEST_F(MenuCommands, TheDutyShiftRegistrationIsHandedTheGraphsStationRows) {
  InstallModelHooks();
  StationNamesList& names = StationNamesList::Instance();
  names.Clear();
  names.ReadText("12340=Березино,100.0\r\n12350=Озёрная,112.5\r\n12360=Лесная,125.0\r\n", kLanguageRussian);
  UseSettings("[настройка]\r\nРежим=управление\r\n[ГИД]\r\nлист=12340-12350;12350-12360\r\n");
  THemGlobal& g = HEM_global();
  g.SetupStationAxis({});
  const std::vector<DutyStationRow> rows = DutyGraphStationRows();
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows.size(), g.stationRows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].esr, g.stationRows[i].FirstESR) << i;
    EXPECT_EQ(rows[i].secondEsr, g.stationRows[i].SecondESR) << i;
    EXPECT_EQ(rows[i].flags, g.stationRows[i].flags) << i;
    if (rows[i].esr == 12340 && rows[i].secondEsr == 0) EXPECT_EQ(rows[i].name, "Березино") << i;
  }
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const DutyStationRow& r) { return r.esr == 12360; }));
}

// The graph's tabs are named by the stations of their sheets in the
// interface's language: the switch renames an open graph's tabs, keeping the
// one selected; Alt+F3 in the graph closes the active window.
TEST_F(MenuCommands, TheLanguageSwitchRenamesTheGraphsTabsAndAltF3ClosesTheActiveWindow) {
  InstallModelHooks();  // the graph's station names are the station model's
  StationNamesList& names = StationNamesList::Instance();
  names.Clear();
  names.ReadText("12340=Березино,100.0\r\n12350=Озёрная,112.5\r\n12360=Лесная,125.0\r\n", kLanguageRussian);
  names.ReadText("12340=Berezina\r\n12350=Ezera\r\n12360=Meza\r\n", kLanguageLatvian);
  UseSettings("[настройка]\r\nРежим=управление\r\n[ГИД]\r\nлист=12340-12350;12350-12360\r\n");
  THemGlobal& g = HEM_global();
  g.graphOn = true;
  g.SetupStationAxis({});
  g.sheets.Build(g.stationRows);
  Send(kCmTrainGraphWindow);
  auto* layout = dynamic_cast<THemLayoutGraph*>(g.layoutWindow);
  ASSERT_NE(layout, nullptr);
  THemTabControl* tabs = layout->Tabs();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->Count(), 2);
  EXPECT_EQ(tabs->TabName(0), "Березино - Озёрная");
  EXPECT_EQ(tabs->TabName(1), "Озёрная - Лесная");
  tabs->SelectTab(1);
  ASSERT_TRUE(CmSwitchLanguage(*VelMDIClient()));
  EXPECT_EQ(tabs->TabName(0), "Berezina - Ezera");
  EXPECT_EQ(tabs->TabName(1), "Ezera - Meza");
  EXPECT_EQ(tabs->Selected(), 1);
  EXPECT_EQ(g.sheets.SheetName(0), "Berezina - Ezera");

  OpenStation(1234, 2);
  ASSERT_EQ(VelMDIClient()->GetMDIChildren().size(), 2u);
  // Alt+F3 arrives as a system key; F3 alone does nothing.
  layout->SendMessage(wl::WM_KEYDOWN, 0x72, 1);
  wl::testing::Pump();
  EXPECT_EQ(VelMDIClient()->GetMDIChildren().size(), 2u);
  layout->SendMessage(wl::WM_SYSKEYDOWN, 0x72, 1 | (1 << 29));
  wl::testing::Pump();
  ASSERT_EQ(VelMDIClient()->GetMDIChildren().size(), 1u);
  EXPECT_EQ(VelMDIClient()->GetMDIChildren().front()->GetClientWindow(), layout) << "the station window was active";
  names.Clear();
}

TEST_F(MenuCommands, APackWithoutAnExpectedPopupIsRefused) {
  // A live pop-up that the other pack does not have.
  wl::TMenu* menu = frame_->GetMenu();
  wl::TMenuItem extra = wl::TMenu::MakePopup("Лишнее", {wl::TMenu::MakeCommand(61001, "x")});
  extra.id = 61000;
  menu->Items().push_back(extra);
  std::string before = menu->FindCommand(kCmCloseAllStationWindows)->text;
  EXPECT_FALSE(CmSwitchLanguage(*VelMDIClient()));
  EXPECT_EQ(CurrentLanguageId(), 1049);
  EXPECT_EQ(qz::Value(menu->FindCommand(kCmCloseAllStationWindows)->text), before);
  ASSERT_FALSE(wl::testing::BoxLog().empty());
  EXPECT_NE(wl::testing::BoxLog().back().text.find("id=61001"), std::string::npos) << wl::testing::BoxLog().back().text;
}

TEST(MenuOperations, MergeMatchesTheStationPopupThroughItsRepresentative) {
  using wl::TMenu;
  std::vector<wl::TMenuItem> live, fresh;
  std::vector<wl::TMenuItem> stations;
  for (unsigned n = 1; n <= 40; ++n) stations.push_back(TMenu::MakeCommand(kCmTrainGraphWindow + n, "s"));
  wl::TMenuItem lp; lp.id = kCmTrainGraphWindow; lp.text = "old"; lp.popup = stations;
  live.push_back(lp);
  wl::TMenuItem fp; fp.id = kCmTrainGraphWindow; fp.text = "new"; fp.popup = {TMenu::MakeCommand(kCmStationWindowFirst, "p")};
  fresh.push_back(fp);
  std::string error;
  ASSERT_TRUE(MergeMenuTexts(live, fresh, true, &error)) << error;
  EXPECT_EQ(qz::Value(live[0].text), "new");
  EXPECT_EQ(live[0].popup.size(), 40u);
  // EnableMenuItemByText with a missing text changes nothing.
  EXPECT_EQ(EnableMenuItemByText(live[0].popup, u"nothing", false), -1);
  EXPECT_EQ(EnableMenuItemByText(live[0].popup, u"", false), 0);
  EXPECT_FALSE(live[0].popup[0].grayed);
}

TEST_F(MenuCommands, TextReportsOpenInTheEditorWithAnArgumentVector) {
  std::string script = Write("editor.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  UseSettings("[настройка]\r\nРедактор=" + script + "\r\n");
  Write("a b; rm x.txt", "");
  std::vector<std::string> argv = EditorCommand(folder_.path().string() + "/a b; rm x.txt");
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[1], folder_.path().string() + "/a b; rm x.txt");
  Send(kCmReportProfile);
  // The editor writes its arguments once it runs: waited for whole.
  const std::string expected = folder_.path().string() + "/profile.txt\n";
  std::string seen;
  testsupport::WaitUntil([&] { return (seen = Read("args.txt")) == expected; }, "the editor's arguments " + expected,
                         [&] { return "\"" + seen + "\""; });
}

TEST_F(MenuCommands, WithoutAPrinterThePagesGoToAPdfDocumentInTheWorkingFolder) {
  if (!wl::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed here";
  const OwnFolder own(folder_.path());
  EXPECT_EQ(GetPrinterFor(4), nullptr);
  ASSERT_NE(GetPrinterFor(1), nullptr);
  EXPECT_EQ(GetPrinterFor(1)->FileName(), (folder_.path() / "applications-print.pdf").string());
  ASSERT_NE(GetPrinterFor(3), nullptr);
  const std::filesystem::path file = folder_.path() / "station-print.pdf";
  EXPECT_EQ(GetPrinterFor(3)->FileName(), file.string());
  OpenStation(1234, 1);
  const size_t boxes = wl::testing::BoxLog().size();
  // Print opens the set-up dialog; its print button prints.
  wl::testing::SetModalHook([](wl::TWindow& w) {
    if (!dynamic_cast<TPrintSetupDlg*>(&w)) return;
    wl::testing::Click(w, kIdPrintSetupPrint);
    wl::testing::Click(w, wl::IDOK);
  });
  Send(kCmPrint);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(wl::testing::BoxLog().size(), boxes) << "no box: the document is the printer";
  EXPECT_EQ(Read("station-print.pdf").substr(0, 5), "%PDF-");
}

TEST_F(MenuCommands, PreviewAndPrintWithoutAnActiveWindowDoNothing) {
  ASSERT_EQ(VelMDIClient()->GetActiveMDIChild(), nullptr);
  int modals = 0;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    ++modals;
    w.PostMessage(wl::WM_CLOSE);
  });
  const size_t boxes = wl::testing::BoxLog().size();
  for (unsigned id : {kCmPrint, kCmPrintPreview}) Send(id);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(modals, 0);
  EXPECT_EQ(wl::testing::BoxLog().size(), boxes);
}

TEST_F(MenuCommands, PreviewRunsInThePlaceOfTheMainWindowAndGivesItBackWithTheWindowAsItWas) {
  TVelMDIChild* child = OpenStation(1234, 1);
  wl::TWindow* station = child->GetClientWindow();
  const wl::TRect stationBefore = station->GetWindowRect();
  const wl::TRect mainBefore = frame_->GetWindowRect();
  auto printer = wl::TPrinter::ToFile(folder_.path().string() + "/preview.pdf", false);
  bool seen = false;
  wl::testing::SetModalHook([&](wl::TWindow& shown) {
    auto* preview = dynamic_cast<wl::TApxPreviewWin*>(&shown);
    if (!preview) return;
    seen = true;
    EXPECT_FALSE(frame_->IsWindowVisible()) << "the main window is hidden while the preview runs";
    EXPECT_EQ(preview->GetWindowRect(), mainBefore);
    EXPECT_EQ(wl::PrintingCount(), 1);
    EXPECT_EQ(OpenPreviewCount(), 1);
    EXPECT_EQ(preview->Printout()->Mode(), wl::kPrintOtherWindow);
    // Moved while it runs: the main window comes back where it ended.
    preview->MoveWindow(wl::TRect(mainBefore.left + 30, mainBefore.top + 20, mainBefore.right + 30,
                                  mainBefore.bottom + 20));
    preview->PostMessage(wl::WM_CLOSE);
  });
  const int result = RunPrintPreview(*frame_, *printer, station, wl::kPrintOtherWindow);
  wl::testing::SetModalHook(nullptr);
  EXPECT_TRUE(seen);
  EXPECT_EQ(result, wl::IDCANCEL);
  EXPECT_TRUE(frame_->IsWindowVisible());
  EXPECT_EQ(frame_->GetWindowRect().Size(), mainBefore.Size());
  EXPECT_EQ(frame_->GetWindowRect().TopLeft(), wl::TPoint(mainBefore.left + 30, mainBefore.top + 20));
  EXPECT_EQ(station->GetWindowRect().Size(), stationBefore.Size());
  EXPECT_EQ(wl::PrintingCount(), 0);
  EXPECT_EQ(wl::PrintDrawingCount(), 0);
  EXPECT_EQ(OpenPreviewCount(), 0);
}

TEST_F(MenuCommands, PrintSetupThatThrowsShowsTheWarningAndTheProgramGoesOn) {
  const size_t boxes = wl::testing::BoxLog().size();
  EXPECT_FALSE(RunPrinterSetup([] { throw std::runtime_error("the printer's driver failed"); }));
  ASSERT_EQ(wl::testing::BoxLog().size(), boxes + 1);
  const auto& box = wl::testing::BoxLog().back();
  EXPECT_EQ(qz::Value(box.text), plat::ToUtf8(ResourceText(kTextPrinterCannotPrint).narrow));
  EXPECT_EQ(box.caption, plat::ToUtf8(ResourceText(kTextPrinterWarningCaption).narrow));
  EXPECT_NE(box.type & wl::MB_TOPMOST, 0u);
  EXPECT_NE(box.type & wl::MB_ICONWARNING, 0u);
  bool ran = false;
  EXPECT_TRUE(RunPrinterSetup([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(wl::testing::BoxLog().size(), boxes + 1);
}

// The printer set-up dialog of the print commands, on the printers of a
// system without one (PDF documents in the test's folder).
class PrintSetup : public MenuCommands {
 protected:
  void SetUp() override {
    MenuCommands::SetUp();
    if (!wl::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed here";
    own_.emplace(folder_.path());
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    own_.reset();
    MenuCommands::TearDown();
  }
  // What pdfinfo says of a document: its lines "Pages:" and "Title:".
  static std::string PdfField(const std::filesystem::path& pdf, const std::string& field) {
    const std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (line.rfind(field + ":", 0) == 0) {
          out = line.substr(field.size() + 1);
          out.erase(0, out.find_first_not_of(' '));
          while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        }
      }
      ::pclose(p);
    }
    return out;
  }
  std::optional<OwnFolder> own_;
};

TEST_F(PrintSetup, KindsHaveTheirCaptionsAndPrintTitles) {
  const struct {
    int kind;
    const char* caption;  // none: the template's stays
    const char* title;
  } cases[] = {
      {0, "Принтер для графика", "ГИД"},
      {1, "Принтер для приложений", "приложения"},
      {2, "Принтер для приказов", "приказы"},
      {3, "Принтер для мнемосхемы с текущим состоянием", "мнемосхема"},
      {4, nullptr, "неизвестно"},
      {-1, nullptr, "неизвестно"},
  };
  for (const auto& c : cases) {
    const char* caption = PrintSetupCaption(c.kind);
    EXPECT_EQ(caption ? std::string(caption) : std::string("<none>"), c.caption ? c.caption : "<none>") << c.kind;
    EXPECT_STREQ(PrintTitle(c.kind), c.title) << c.kind;
  }
  EXPECT_EQ(PrinterFile(4), "");
  EXPECT_EQ(PrinterFile(-1), "");
  EXPECT_EQ(std::filesystem::path(PrinterFile(1)).filename(), "prnAPP.prs");
}

// Print of the active station window: the dialog of kind 3 with its print
// button; the file printer has no printer or page to choose, so those
// buttons change nothing; print puts the window on one page of a document
// titled by the kind; OK only closes; the window is as before and nothing
// is kept in the kind's file.
TEST_F(PrintSetup, PrintOfTheActiveWindowPrintsItOnOnePageFromTheDialog) {
  TVelMDIChild* child = OpenStation(1234, 1);
  wl::TWindow* station = child->GetClientWindow();
  const wl::TRect before = station->GetWindowRect();
  const std::filesystem::path pdf = folder_.path() / "station-print.pdf";
  int shown = 0;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    auto* dlg = dynamic_cast<TPrintSetupDlg*>(&w);
    if (!dlg) return;
    ++shown;
    EXPECT_EQ(dlg->GetParent(), station);
    EXPECT_EQ(wl::testing::TextOf(w), plat::ToUtf8("Принтер для мнемосхемы с текущим состоянием"));
    wl::TWindow* device = wl::testing::FindControl(w, kIdPrintSetupDevice);
    wl::TWindow* print = wl::testing::FindControl(w, kIdPrintSetupPrint);
    ASSERT_TRUE(device && print);
    EXPECT_EQ(wl::testing::TextOf(*device), pdf.string());
    EXPECT_TRUE(print->IsWindowVisible());
    for (int id : {kIdPrintSetupPrinter, kIdPrintSetupPage}) {
      wl::testing::Click(w, id);
      EXPECT_EQ(wl::testing::TextOf(*device), pdf.string()) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    wl::testing::Click(w, kIdPrintSetupPrint);
    EXPECT_EQ(wl::PrintingCount(), 0) << "lowered once the page is printed";
    EXPECT_TRUE(w.IsWindow()) << "print leaves the dialog open";
    wl::testing::Click(w, wl::IDOK);
  });
  Send(kCmPrint);
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(PdfField(pdf, "Pages"), "1");
  EXPECT_EQ(PdfField(pdf, "Title"), plat::ToUtf8("мнемосхема"));
  EXPECT_EQ(station->GetWindowRect(), before);
  EXPECT_EQ(wl::PrintingCount(), 0);
  EXPECT_EQ(wl::PrintDrawingCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(PrinterFile(3))) << "print keeps no choice";
}

// The set-up commands of kinds 0 and 1: the dialog of the kind without
// print button, OK alone in the middle; the choice is kept in the kind's
// file (and only in that one).
TEST_F(PrintSetup, SetupCommandsShowTheKindWithoutPrintAndKeepItsFile) {
  const struct {
    unsigned command;
    int kind, other;
  } cases[] = {{kCmGraphPrinter, 0, 1}, {kCmApplicationsPrinter, 1, 0}};
  for (const auto& c : cases) {
    std::filesystem::remove(PrinterFile(0));
    std::filesystem::remove(PrinterFile(1));
    int shown = 0;
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      if (!dynamic_cast<TPrintSetupDlg*>(&w)) return;
      ++shown;
      EXPECT_EQ(wl::testing::TextOf(w), plat::ToUtf8(PrintSetupCaption(c.kind))) << c.kind;
      wl::TWindow* print = wl::testing::FindControl(w, kIdPrintSetupPrint);
      wl::TWindow* ok = wl::testing::FindControl(w, wl::IDOK);
      ASSERT_TRUE(print && ok);
      EXPECT_FALSE(print->IsWindowVisible()) << c.kind;
      const wl::TRect place = wl::testing::PlaceOf(*ok);
      const int middle = w.GetClientRect().Width() / 2;
      EXPECT_LE(std::abs((place.left + place.right) / 2 - middle), 1) << c.kind << " OK at " << place.left;
      wl::testing::Click(w, wl::IDOK);
    });
    const size_t boxes = wl::testing::BoxLog().size();
    Send(c.command);
    wl::testing::SetModalHook(nullptr);
    EXPECT_EQ(shown, 1) << c.kind;
    EXPECT_EQ(wl::testing::BoxLog().size(), boxes) << c.kind;
    EXPECT_TRUE(std::filesystem::exists(PrinterFile(c.kind))) << c.kind;
    EXPECT_FALSE(std::filesystem::exists(PrinterFile(c.other))) << c.kind;
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "graph-print.pdf")) << "set-up prints nothing";
  }
}

TEST(AppCommands, SuspendIsRefused) {
  EXPECT_EQ(PowerMessageAnswer(0x0218, 0), 0x424D5144);
  EXPECT_EQ(PowerMessageAnswer(0x0218, 1), 0x424D5144);
  EXPECT_EQ(PowerMessageAnswer(0x0218, 7), 0);  // a resume notice
  EXPECT_EQ(PowerMessageAnswer(0x0048, 1), -1);
  EXPECT_EQ(PowerMessageAnswer(0x0048, 2), 1);
}

class PopupWindow : public wl::TWindow, public TStationPopupCommands {
 public:
  PopupWindow() : wl::TWindow(nullptr) {}
  wl::TWindow* PopupOwner() override { return this; }
  static const wl::TResponseTable* StaticResponseTable() {
    static const wl::TResponseTable t{{}, {&TStationPopupCommands::StaticResponseTable, &wl::TWindow::StaticResponseTable}};
    return &t;
  }
  const wl::TResponseTable* GetResponseTable() const override { return StaticResponseTable(); }
};

TEST_F(MenuCommands, ObjectPopupCommandsUseTheirSlots) {
  PopupWindow w;
  ASSERT_TRUE(w.Create());
  w.StationPopupSlots = {11, 12, 0, 0, 0};
  size_t before = wl::testing::BoxLog().size();
  // The identification dialog opens on the first and the second unit.
  int identified = 0;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    if (dynamic_cast<TIdentifyDialog*>(&d)) ++identified;
    d.CloseWindow(wl::IDCANCEL);
  });
  w.SendMessage(wl::WM_COMMAND, kCmObjectIdentify, 0);
  w.SendMessage(wl::WM_COMMAND, kCmObjectIdentify + 1, 0);
  w.SendMessage(wl::WM_COMMAND, kCmObjectIdentify + 2, 0);  // an empty slot
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(identified, 2);
  EXPECT_EQ(wl::testing::BoxLog().size(), before);
  w.SendMessage(wl::WM_COMMAND, kCmObjectRecord, 0);  // the record cannot be fetched
  EXPECT_EQ(wl::testing::BoxLog().size(), before);
  wl::TCommandEnabler ce(kCmObjectNaturList);
  w.EvCommandEnable(ce);
  EXPECT_TRUE(ce.Enabled());
  w.StationPopupSlots = {};
  wl::TCommandEnabler empty(kCmObjectNaturList);
  w.EvCommandEnable(empty);
  EXPECT_FALSE(empty.Enabled());
}

}  // namespace

// The settings file opens for a user with the administrator's rights only;
// the loading pass chooses the administrator with [отладка] "Админ".
TEST_F(MenuCommands, TheSettingsFileOpensOnlyForTheAdministrator) {
  UseSettings("[отладка]\r\nАдмин=нет\r\n");
  BuildUserTable();
  EXPECT_FALSE(Ask(kCmShowSettings).Enabled());
  UseSettings("[отладка]\r\nАдмин=да\r\n");
  BuildUserTable();
  EXPECT_TRUE(Ask(kCmShowSettings).Enabled());
}
