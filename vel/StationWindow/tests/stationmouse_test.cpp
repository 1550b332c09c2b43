// The mouse buttons of a station window on the sample polygon, offscreen,
// with the local simulation's command sink: clicks are queued to the
// window's widget as the system queues input, so they take the road a real
// click takes (the toolkit's event, the window's message, the sink, the
// interpreter, whose trace lines show what arrived).
#include "qzlib/text_utils.h"
#include "platform/codepage.h"
#include "station_window_fixture.h"

namespace {

class StationMouseTest : public StationWindowFixture {};

TEST_F(StationMouseTest, ALeftClickOnASwitchButtonReachesTheInterpreterWithItsKind) {
  Click(2, 0);
  EXPECT_EQ(window_->MouseColumn(), 2);
  EXPECT_EQ(window_->MouseRow(), 0);
  const std::string trace = Trace();
  EXPECT_EQ(Count(trace, ButtonCommandTraceLine(kPlus1, ButtonKind::SwitchThrow, 1)), 1u) << trace;
  // The release sends no button command, only the numbered command.
  EXPECT_EQ(Count(trace, ButtonCommandTraceLine(kPlus1, ButtonKind::SwitchThrow, 0)), 0u) << trace;
  EXPECT_FALSE(window_->RepeatTimerRunning()) << "the release stops the repeat timer";

  // A route button arrives with its kind too (route-button mode 2: 4).
  Click(27, 3);
  EXPECT_EQ(Count(Trace(), ButtonCommandTraceLine(kRoute, ButtonKind::SignalRoute, 1)), 1u);
}

TEST_F(StationMouseTest, ClicksOnAnEmptyCellSendNothing) {
  const std::string before = Trace();
  Click(10, 8);
  wl::testing::QueueMouseButton(*window_, At(10, 8), wl::MK_RBUTTON, true, wl::MK_RBUTTON);
  wl::testing::QueueMouseButton(*window_, At(10, 8), wl::MK_RBUTTON, false, 0);
  wl::testing::Pump();
  EXPECT_EQ(Count(Trace(), "кнопка "), Count(before, "кнопка ")) << Trace();
}

// Left down, right down, left up, right up on a switch button: the left
// press is sent; the right press and both releases, which follow the chord,
// send nothing.
TEST_F(StationMouseTest, AfterAChordOfBothButtonsTheReleasesSendNothing) {
  const wl::TPoint p = At(2, 0);
  wl::testing::QueueMouseButton(*window_, p, wl::MK_LBUTTON, true, wl::MK_LBUTTON);
  wl::testing::QueueMouseButton(*window_, p, wl::MK_RBUTTON, true, wl::MK_LBUTTON | wl::MK_RBUTTON);
  wl::testing::Pump();
  EXPECT_TRUE(window_->BothButtonsDown());
  EXPECT_EQ(window_->ClickFlags(), 0u);
  wl::testing::QueueMouseButton(*window_, p, wl::MK_LBUTTON, false, wl::MK_RBUTTON);
  wl::testing::QueueMouseButton(*window_, p, wl::MK_RBUTTON, false, 0);
  wl::testing::Pump();
  EXPECT_FALSE(window_->BothButtonsDown());
  const std::string trace = Trace();
  EXPECT_EQ(Count(trace, ButtonCommandTraceLine(kPlus1, ButtonKind::SwitchThrow, 1)), 1u) << trace;
  EXPECT_EQ(Count(trace, ButtonCommandTraceLine(kPlus1, ButtonKind::SwitchThrow, 0)), 0u) << trace;
  EXPECT_TRUE(boxes_.empty()) << "the release after the chord opens no menu";

  // The next right click is a click again: its press and release send the
  // button up, and the release, finding no element at the cell, opens the
  // train radio, which with no unit to list closes at once.
  wl::testing::QueueMouseButton(*window_, p, wl::MK_RBUTTON, true, wl::MK_RBUTTON);
  wl::testing::QueueMouseButton(*window_, p, wl::MK_RBUTTON, false, 0);
  wl::testing::Pump();
  wl::testing::Pump();
  EXPECT_EQ(Count(Trace(), ButtonCommandTraceLine(kPlus1, ButtonKind::SwitchThrow, 0)), 2u) << Trace();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(wl::testing::FindTopLevel(AnsiToUtf8("Поездная радиосвязь")), nullptr);
}

// The invitation button held for the station's code: the left release lets
// go of it (the numbered command), and so does the repeat timer when the
// release went to another window.
TEST_F(StationMouseTest, TheLeftReleaseLetsGoOfTheHeldButtons) {
  const int32_t code = window_->Station().EsrCode;
  HeldButtonList& held = HeldButtonList::Instance();
  held.Add(kInvitation, code);
  held.Add(kInvitation, code + 1);  // another station's: stays
  Click(10, 8);
  ASSERT_EQ(held.Entries().size(), 1u);
  EXPECT_EQ(held.Entries()[0].Number(), code + 1);

  // A press whose release this window never sees: the timer catches it.
  held.Add(kInvitation, code);
  window_->SendMessage(wl::WM_LBUTTONDOWN, wl::MK_LBUTTON, static_cast<wl::LPARAM>(At(10, 8).x | (At(10, 8).y << 16)));
  EXPECT_TRUE(window_->RepeatTimerRunning());
  EXPECT_EQ(held.Entries().size(), 2u);
  for (int i = 0; i < 50 && window_->RepeatTimerRunning(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    wl::testing::Pump();
  }
  EXPECT_FALSE(window_->RepeatTimerRunning());
  EXPECT_EQ(held.Entries().size(), 1u);

  // Without mouse control a click sends nothing and releases nothing; the
  // release opens the reference of the element at the cell (IП at 14, 4),
  // whose dialog this build does not have yet.
  SetMouseControl(false);
  held.Add(kInvitation, code);
  const std::string before = Trace();
  std::vector<std::string> boxes;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    boxes.push_back(box.text);
    return wl::IDOK;
  });
  Click(2, 0);
  boxes.clear();
  ASSERT_EQ(window_->ObjectAtCell(16, 9), 0u);
  Click(16, 9);
  EXPECT_TRUE(boxes.empty()) << "no element, no reference";
  Click(14, 4);
  wl::testing::SetMessageBoxHook(nullptr);
  EXPECT_EQ(held.Entries().size(), 2u);
  EXPECT_EQ(Count(Trace(), "кнопка "), Count(before, "кнопка "));
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(wl::testing::FindTopLevel(plat::ToUtf8("Справка об объекте")), nullptr) << "the element's reference";
}

// The control-mode buttons clicked in the window: "РУ_" pressed while dark
// gives reserve control, released (a right click sends the button up) while
// lit gives dispatcher control; the window's title names the mode.
TEST_F(StationMouseTest, ControlModeButtonsClickedInTheWindowChangeItsTitle) {
  EXPECT_NE(window_->GetCaption().find("[ДУ]"), std::string::npos) << window_->GetCaption();
  Click(12, 12);
  EXPECT_EQ(StationControlModeOf(1), 2);
  const std::string reserve = "[" + ControlModeText(2, SeGlobal().Station(1)->ControlFlags) + "]";
  EXPECT_NE(window_->GetCaption().find(reserve), std::string::npos) << window_->GetCaption();
  wl::testing::QueueMouseButton(*window_, At(12, 12), wl::MK_RBUTTON, true, wl::MK_RBUTTON);
  wl::testing::QueueMouseButton(*window_, At(12, 12), wl::MK_RBUTTON, false, 0);
  wl::testing::Pump();
  EXPECT_EQ(StationControlModeOf(1), 3);
  EXPECT_NE(window_->GetCaption().find("[ДУ]"), std::string::npos) << window_->GetCaption();
  // "___СУ_" from the window asks for station control: its lamp blinks,
  // the mode stays until it is confirmed.
  Click(2, 12);
  EXPECT_EQ(Count(Trace(), ButtonCommandTraceLine(kSu, ButtonKind::ControlMode, 1)), 1u);
  EXPECT_EQ(StationControlModeOf(1), 3);
}

// What SendCellButton reports as consumed, by the button's first character
// and the exchange mode.
TEST_F(StationMouseTest, WhatASentButtonConsumes) {
  struct Case {
    int column, row, mode, press;
    bool consumed;
  } cases[] = {
      {2, 0, 1, 1, false},   // "+": sent, not consumed (its menu may follow)
      {3, 0, 1, 0, false},   // "-"
      {27, 3, 1, 1, true},   // "=" in a simulation
      {27, 3, 0, 1, false},  // "=" pressed in exchange mode 0: sent, not consumed
      {27, 3, 0, 0, true},
      {10, 8, 1, 1, false},  // no button
  };
  for (const Case& c : cases) {
    SetExchangeMode(static_cast<Exchange>(c.mode));
    window_->MouseToCell(At(c.column, c.row), 0);
    EXPECT_EQ(window_->SendCellButton(c.press), c.consumed) << c.column << "," << c.row << " mode " << c.mode;
  }
}

}  // namespace

namespace {

// The object at a cell, as the field channels' sink and the reference get
// it: the switch first, then the painted element whose picture covers the
// cell.
TEST_F(StationMouseTest, TheObjectAtACell) {
  struct Case {
    int column, row;
    const char* name;  // without the station character; none: no object
  } cases[] = {
      {6, 4, "1"},    // switch 1, inside the picture of 1СП
      {14, 4, "IП"},  // the anchor of IП
      {10, 4, "IП"},  // a cell its picture covers
      {16, 9, nullptr},
  };
  for (const Case& c : cases) {
    const uint32_t address = window_->ObjectAtCell(c.column, c.row);
    if (!c.name) {
      EXPECT_EQ(address, 0u) << c.column << "," << c.row;
      continue;
    }
    ASSERT_NE(address, 0u) << c.column << "," << c.row;
    EXPECT_EQ(o_base(address).FullName(), std::string(c.name) + '\x01') << c.column << "," << c.row;
  }
}

}  // namespace

namespace {

// A client point becomes a cell of the station through the window's scale
// and view origin; points up to 7 logical units left of or above the
// picture still count as column or row 0 (division toward zero).
TEST_F(StationMouseTest, APointBecomesTheCellUnderItAtEveryScale) {
  struct Case {
    int zoomSteps;        // 25 % each
    int column, row;      // the cell aimed at
    double dx, dy;        // logical units from the cell's corner
    int wantColumn, wantRow;
  } cases[] = {
      {0, 5, 3, 4, 4, 5, 3},   {0, 0, 0, -3, -5, 0, 0}, {0, 49, 9, 7, 7, 49, 9},
      {2, 5, 3, 4, 4, 5, 3},   {2, 0, 0, -3, -3, 0, 0}, {4, 20, 7, 1, 6, 20, 7},
  };
  for (const Case& c : cases) {
    StationRecord& s = window_->Station();
    window_->SetScaleRatio(1, 1);
    for (int i = 0; i < c.zoomSteps; ++i) window_->ZoomIn();
    const double scale = s.Scale;
    const int originX = static_cast<int>(std::ceil(s.CellOffset[0] * 8 * scale));
    const int originY = static_cast<int>(std::ceil(s.CellOffset[1] * 8 * scale));
    const wl::TPoint p(originX + static_cast<int>(std::lround((c.column * 8 + c.dx) * scale)),
                       originY + static_cast<int>(std::lround((c.row * 8 + c.dy) * scale)));
    window_->MouseToCell(p, 0);
    EXPECT_EQ(window_->MouseColumn(), c.wantColumn) << c.zoomSteps << " " << c.column << "," << c.row;
    EXPECT_EQ(window_->MouseRow(), c.wantRow) << c.zoomSteps << " " << c.column << "," << c.row;
  }
}

}  // namespace
