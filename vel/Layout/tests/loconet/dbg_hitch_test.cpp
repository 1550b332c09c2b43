// The uncoupling debug sheet on a LocoNet layout: the pages are filled as
// the operator fills them, the buttons pressed, and the command station on
// the pseudo-terminal hears what the sheet sends. The one-second end of an
// uncoupling is driven by handing the page its timer tick.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Layout/DbgHitch.h"
#include "Layout/LayoutShell.h"
#include "loconet_fixture.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

namespace wt = wl::testing;

// The locomotive and the decoders, known to the command station in slots
// of their own.
constexpr uint16_t kLoco = 3;
constexpr uint8_t kLocoSlot = 5;
// Row n's decoder (n = 1..6) is 10 + n, in slot 20 + n.
uint16_t Decoder(int row) { return static_cast<uint16_t>(10 + row); }
const TInfoHitch::RowIds& Ids(int row) { return TInfoHitch::kRowIds[row]; }
uint8_t SlotOf(uint16_t decoder) { return decoder == kLoco ? kLocoSlot : static_cast<uint8_t>(decoder + 10); }

class DbgHitchTest : public LocoNetLayoutTest {
 public:  // the cases' lambdas fill the pages
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LocoNetLayoutTest::SetUp());
    LoadLanguage(25);
    ASSERT_NO_FATAL_FAILURE(Start(kStart));
    station_.Take(8);  // the start-up's power on, busy and clock slot
    kLocoNetTablesSlot->locos[kLoco] = {kLocoSlot, 0};
    for (int row = 1; row <= 6; ++row) kLocoNetTablesSlot->locos[Decoder(row)] = {SlotOf(Decoder(row)), 0};
    wt::BoxLog().clear();
    parent_ = std::make_unique<wl::TWindow>(nullptr, "main");
    ASSERT_TRUE(parent_->Create());
    RunDbgHitch(parent_.get());
    for (wl::TWindow* c : parent_->Children())
      if (auto* s = dynamic_cast<TDbgHitch*>(c)) sheet_ = s;
    ASSERT_NE(sheet_, nullptr);
    ASSERT_TRUE(sheet_->IsWindow());
    ASSERT_TRUE(sheet_->SelectPage(1));
    wt::Pump();
  }
  void TearDown() override {
    parent_.reset();
    LocoNetLayoutTest::TearDown();
  }
  TInfoHitch& Info() { return sheet_->Info(); }
  TActHitch& Act() { return sheet_->Act(); }

  void Choose(wl::TWindow& page, int id, int number) {
    auto* c = dynamic_cast<wl::TComboBox*>(wt::FindControl(page, id));
    ASSERT_NE(c, nullptr) << id;
    c->SetSelIndex(number);  // entry 0 is the empty one, entry n the number n
  }
  void Type(wl::TWindow& page, int id, const std::string& text) {
    auto* e = dynamic_cast<wl::TEdit*>(wt::FindControl(page, id));
    ASSERT_NE(e, nullptr) << id;
    e->SetText(text.c_str());
  }
  // Row `row` with its address and its two commands.
  void Row(int row, const std::string& address, int first, int second) {
    const TInfoHitch::RowIds& ids = TInfoHitch::kRowIds[row];
    Type(Info(), ids.address, address);
    Choose(Info(), ids.first, first);
    Choose(Info(), ids.second, second);
  }
  // A train of the locomotive and six wagons: row n's commands are n and
  // n + 1 (row 0: 7 and 8); the vehicle boxes hold the rows 1..6 in order.
  void Train() {
    Row(0, std::to_string(kLoco), 7, 8);
    for (int row = 1; row <= 6; ++row) Row(row, std::to_string(Decoder(row)), row, row + 1);
    for (int k = 0; k < TActHitch::kVehicles; ++k) Choose(Act(), TActHitch::kVehicleIds[k], k + 1);
    Type(Act(), TActHitch::kSpeed, "40");
  }
  void Place(int place) {
    auto* r = dynamic_cast<wl::TCheckBox*>(wt::FindControl(Act(), TActHitch::kPlaceIds[place]));
    ASSERT_NE(r, nullptr);
    r->SetCheck(wl::TCheckBox::BF_CHECKED);
  }
  // The function bytes the command station holds, as the sheet's commands
  // change them: each change goes out as the slot's whole byte, then the
  // slot's data request.
  struct Station {
    std::map<uint16_t, uint8_t> functions;
    Bytes Set(uint16_t loco, uint8_t value, uint8_t mask) {
      uint8_t& f = functions[loco];
      f = static_cast<uint8_t>((f & ~mask) | (value & mask));
      return Join({Msg({0xA1, SlotOf(loco), f}), Msg({0xBB, SlotOf(loco), 0x00})});
    }
    // An uncoupling of the decoders a and b with the bits fa and fb, the
    // locomotive forward or not at `speed` (with the null move first when
    // `nullMove`).
    Bytes Uncoupling(uint16_t a, uint8_t fa, uint16_t b, uint8_t fb, bool forward, uint8_t speed, bool nullMove) {
      Bytes out = Join({Set(kLoco, forward ? 0x20 : 0x00, 0x20), Set(a, 0, 0x0F), Set(b, 0, 0x0F), Set(a, fa, 0x0F),
                        Set(b, fb, 0x0F)});
      if (nullMove) out = Join({out, Msg({0xBA, kLocoSlot, kLocoSlot})});
      return Join({out, Msg({0xA0, kLocoSlot, speed})});
    }
    Bytes Clear(uint16_t a, uint16_t b) { return Join({Set(a, 0, 0x0F), Set(b, 0, 0x0F)}); }
  };
  // Nothing more came from the program after what was taken: a switch
  // request sent now is the next thing heard.
  void ExpectNothingMore(const std::string& why) {
    ASSERT_TRUE(LocoNetSwitchRequest(1, 't'));
    EXPECT_EQ(station_.Take(8), Join({Msg({0xB0, 0x00, 0x10}), Msg({0xB0, 0x00, 0x00})})) << why;
  }

  std::unique_ptr<wl::TWindow> parent_;
  TDbgHitch* sheet_ = nullptr;
};

TEST_F(DbgHitchTest, PlacesAtTheEndsUseTheLocomotiveAndTheTimerClearsBothDecoders) {
  Train();
  struct Case {
    int place;
    uint16_t first, second;  // the decoders beside the place
    uint8_t firstBits, secondBits;  // the first's second command, the second's first
    int button;
    bool forward;
  };
  const Case cases[] = {
      // Place 0: the locomotive, then the wagon of vehicle box 0 (row 1).
      {0, kLoco, Decoder(1), 8, 1, TActHitch::kUncoupleBackward, true},
      // Place 6: the wagon of vehicle box 5 (row 6), then the locomotive.
      {6, Decoder(6), kLoco, 7, 7, TActHitch::kUncoupleForward, false},
      // Place 3: the wagons of vehicle boxes 2 and 3 (rows 3 and 4).
      {3, Decoder(3), Decoder(4), 4, 4, TActHitch::kUncoupleForward, false},
  };
  Station station;
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    ASSERT_NO_FATAL_FAILURE(Place(c.place));
    ASSERT_TRUE(wt::Click(Act(), c.button));
    EXPECT_TRUE(wt::BoxLog().empty()) << (wt::BoxLog().empty() ? "" : wt::BoxLog()[0].text);
    // The same locomotive's speed again within two minutes: no null move.
    const Bytes expected = station.Uncoupling(c.first, c.firstBits, c.second, c.secondBits, c.forward, 40, first);
    first = false;
    EXPECT_EQ(Hex(station_.Take(expected.size())), Hex(expected));
    EXPECT_TRUE(Act().Running());
    EXPECT_EQ(Act().FirstDecoder(), c.first);
    EXPECT_EQ(Act().SecondDecoder(), c.second);

    // A second press within the second does nothing.
    ASSERT_TRUE(wt::Click(Act(), c.button));
    ASSERT_TRUE(wt::Click(Act(), TActHitch::kUncoupleForward + TActHitch::kUncoupleBackward - c.button));

    // The second's tick: F1-F4 of both decoders cleared, once.
    Act().SendMessage(wl::WM_TIMER, TActHitch::kTimerId);
    EXPECT_FALSE(Act().Running());
    EXPECT_EQ(Hex(station_.Take(16)), Hex(station.Clear(c.first, c.second)));
    Act().SendMessage(wl::WM_TIMER, TActHitch::kTimerId);
    ASSERT_NO_FATAL_FAILURE(ExpectNothingMore("the presses while running and the late tick sent nothing"));
  }
}

// The direction choice of the information page turns the buttons round.
TEST_F(DbgHitchTest, TheDirectionChoiceDecidesWhichButtonDrivesForward) {
  Train();
  ASSERT_NO_FATAL_FAILURE(Place(2));
  auto* choice1 = dynamic_cast<wl::TCheckBox*>(wt::FindControl(Info(), TInfoHitch::kDirection1));
  ASSERT_NE(choice1, nullptr);
  EXPECT_EQ(Info().DirectionChoice(), 0) << "choice 0 is checked when the page is set up";
  choice1->SetCheck(wl::TCheckBox::BF_CHECKED);
  ASSERT_EQ(Info().DirectionChoice(), 1);
  ASSERT_TRUE(wt::Click(Act(), TActHitch::kUncoupleForward));
  Station station;
  const Bytes expected = station.Uncoupling(Decoder(2), 3, Decoder(3), 3, true, 40, true);
  EXPECT_EQ(Hex(station_.Take(expected.size())), Hex(expected));
}

// Every wrong entry is told in the sheet's box and nothing is sent; an
// address past 255 is refused, not cut to its low eight bits.
TEST_F(DbgHitchTest, WrongEntriesAreRefusedWithTheirMessageAndSendNothing) {
  const std::string loco = plat::ToUtf8("Не указан адрес локомотива");
  const std::string place = plat::ToUtf8("Не указано место расцепа");
  const std::string wagons = plat::ToUtf8("Не указаны номера расцепляемых вагонов");
  const std::string decoders = plat::ToUtf8("Не указаны адреса декодеров для расцепа");
  const std::string commands = plat::ToUtf8("Не описаны все команды декодеров для расцепа");
  const std::string speed = plat::ToUtf8("Неверная скорость.\r\nСкорость расцепа может быть от 1 до 255.");
  struct Case {
    const char* what;
    std::function<void(DbgHitchTest&)> spoil;
    bool placed;
    const std::string& message;
  };
  const Case cases[] = {
      // First: a place once checked stays one of the group's.
      {"no place", [](DbgHitchTest&) {}, false, place},
      {"no locomotive address", [](DbgHitchTest& t) { t.Type(t.Info(), Ids(0).address, ""); }, true, loco},
      {"locomotive 259 (3 in its low bits)", [](DbgHitchTest& t) { t.Type(t.Info(), Ids(0).address, "259"); }, true,
       loco},
      {"locomotive address not a number", [](DbgHitchTest& t) { t.Type(t.Info(), Ids(0).address, "3a"); }, true, loco},
      {"empty vehicle box beside the place", [](DbgHitchTest& t) { t.Choose(t.Act(), TActHitch::kVehicleIds[3], 0); },
       true, wagons},
      {"a decoder without address", [](DbgHitchTest& t) { t.Type(t.Info(), Ids(3).address, ""); }, true, decoders},
      {"decoder 268 (12 in its low bits)", [](DbgHitchTest& t) { t.Type(t.Info(), Ids(4).address, "268"); }, true,
       decoders},
      {"a first command missing", [](DbgHitchTest& t) { t.Choose(t.Info(), Ids(3).first, 0); }, true, commands},
      {"a second command missing", [](DbgHitchTest& t) { t.Choose(t.Info(), Ids(4).second, 0); }, true, commands},
      {"speed 0", [](DbgHitchTest& t) { t.Type(t.Act(), TActHitch::kSpeed, "0"); }, true, speed},
      {"speed 256", [](DbgHitchTest& t) { t.Type(t.Act(), TActHitch::kSpeed, "256"); }, true, speed},
      {"no speed", [](DbgHitchTest& t) { t.Type(t.Act(), TActHitch::kSpeed, ""); }, true, speed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Train();
    // Place 3 lies between vehicle boxes 2 and 3: the rows 3 and 4.
    if (c.placed) {
      ASSERT_NO_FATAL_FAILURE(Place(3));
    }
    c.spoil(*this);
    wt::BoxLog().clear();
    ASSERT_TRUE(wt::Click(Act(), TActHitch::kUncoupleForward));
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    EXPECT_EQ(wt::BoxLog()[0].text, c.message);
    EXPECT_EQ(wt::BoxLog()[0].caption, plat::ToUtf8(kDbgHitchCaption));
    EXPECT_EQ(wt::BoxLog()[0].type & (wl::MB_TOPMOST | wl::MB_ICONERROR), unsigned(wl::MB_TOPMOST | wl::MB_ICONERROR));
    EXPECT_FALSE(Act().Running());
  }
  ASSERT_NO_FATAL_FAILURE(ExpectNothingMore("no refused press sent anything"));
  // Speeds 1 and 255 are the bounds that pass.
  for (const char* s : {"1", "255"}) {
    Train();
    Type(Act(), TActHitch::kSpeed, s);
    wt::BoxLog().clear();
    ASSERT_TRUE(wt::Click(Act(), TActHitch::kUncoupleForward));
    EXPECT_TRUE(wt::BoxLog().empty()) << s;
    EXPECT_TRUE(Act().Running()) << s;
    Act().SendMessage(wl::WM_TIMER, TActHitch::kTimerId);
  }
}

// The page's own timer ends the uncoupling once its second is over.
TEST_F(DbgHitchTest, ThePagesTimerEndsTheUncouplingAfterItsSecond) {
  Train();
  ASSERT_NO_FATAL_FAILURE(Place(1));
  ASSERT_TRUE(wt::Click(Act(), TActHitch::kUncoupleBackward));
  Station station;
  const Bytes expected = station.Uncoupling(Decoder(1), 2, Decoder(2), 2, true, 40, true);
  EXPECT_EQ(Hex(station_.Take(expected.size())), Hex(expected));
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        wt::Pump();
        return !Act().Running();
      },
      "the page's one-second timer to end the uncoupling"));
  EXPECT_EQ(Hex(station_.Take(16)), Hex(station.Clear(Decoder(1), Decoder(2))));
}

// Closing the sheet while an uncoupling runs ends it at once: the
// decoders do not keep their uncoupling bits on.
TEST_F(DbgHitchTest, ClosingTheSheetWhileRunningClearsBothDecoders) {
  Train();
  ASSERT_NO_FATAL_FAILURE(Place(3));
  ASSERT_TRUE(wt::Click(Act(), TActHitch::kUncoupleForward));
  Station station;
  const Bytes expected = station.Uncoupling(Decoder(3), 4, Decoder(4), 4, false, 40, true);
  EXPECT_EQ(Hex(station_.Take(expected.size())), Hex(expected));
  sheet_->Destroy(wl::IDCANCEL);
  EXPECT_FALSE(sheet_->IsWindow());
  EXPECT_EQ(Hex(station_.Take(16)), Hex(station.Clear(Decoder(3), Decoder(4))));
  // The next command lets the closed sheet go and opens a new one.
  RunDbgHitch(parent_.get());
  int sheets = 0;
  for (wl::TWindow* c : parent_->Children()) sheets += dynamic_cast<TDbgHitch*>(c) != nullptr;
  EXPECT_EQ(sheets, 1);
  sheet_ = nullptr;
}

// The sheet's pages come from both packs with every control the code asks
// for; the command boxes hold an empty entry and 1..8, the vehicle boxes
// an empty entry and 1..6.
TEST_F(DbgHitchTest, BothPacksHoldThePagesWithTheirControls) {
  auto count = [](wl::TWindow& page, int id) {
    auto* c = dynamic_cast<wl::TComboBox*>(wt::FindControl(page, id));
    return c ? c->GetCount() : -1;
  };
  for (int language : {25, 38}) {
    SCOPED_TRACE(language);
    LoadLanguage(static_cast<uint16_t>(language));
    TDbgHitch sheet(parent_.get());
    ASSERT_TRUE(sheet.Create());
    ASSERT_TRUE(sheet.SelectPage(1));
    for (const TInfoHitch::RowIds& r : TInfoHitch::kRowIds) {
      EXPECT_EQ(count(sheet.Info(), r.first), 9);
      EXPECT_EQ(count(sheet.Info(), r.second), 9);
      EXPECT_NE(dynamic_cast<wl::TEdit*>(wt::FindControl(sheet.Info(), r.address)), nullptr);
    }
    for (int id : TActHitch::kVehicleIds) EXPECT_EQ(count(sheet.Act(), id), 7);
    for (int id : TActHitch::kPlaceIds) EXPECT_NE(dynamic_cast<wl::TRadioButton*>(wt::FindControl(sheet.Act(), id)), nullptr);
    for (int id : {TActHitch::kSpeed, TActHitch::kUncoupleForward, TActHitch::kUncoupleBackward})
      EXPECT_NE(wt::FindControl(sheet.Act(), id), nullptr) << id;
    EXPECT_TRUE(dynamic_cast<wl::TCheckBox*>(wt::FindControl(sheet.Info(), TInfoHitch::kDirection0))->GetCheck());
    if (language == 25) {
      std::filesystem::create_directories(LAYOUT_SCREENSHOT_DIR);
      EXPECT_TRUE(wt::SaveScreenshot(sheet, std::string(LAYOUT_SCREENSHOT_DIR) + "/dbg_hitch_act.png"));
      ASSERT_TRUE(sheet.SelectPage(0));
      EXPECT_TRUE(wt::SaveScreenshot(sheet, std::string(LAYOUT_SCREENSHOT_DIR) + "/dbg_hitch_info.png"));
    }
  }
  LoadLanguage(25);
}

}  // namespace
