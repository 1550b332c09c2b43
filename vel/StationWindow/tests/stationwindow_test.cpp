// The station windows of the sample polygon, offscreen: zoom steps with
// their scale, cell size and scroll pages, the zoom limits, one window per
// station, and the screenshots of both stations in which the track icons
// and the painted track sections show in the track colour.
#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationStep.h"
#include "Se/o_base.h"
#include "StationWindow/VelStation.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "Se/composition/VectorIcon.h"
#include "interlocking/RedCaps.h"
#include "qzlib/text_utils.h"
#include "sample_fixture.h"
#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/printer.h"
#include "wl/printout.h"
#include "wl/scrollbar.h"
#include "wl/testing.h"
#include "testsupport/support.h"

namespace {

const wl::TColor kTrack = static_cast<wl::TColor>(PaletteRgb(7));

class StationWindowTest : public SampleFixture {
 protected:
  void SetUp() override {
    // A set whose file the table holds already stays without icons: the
    // table of the previous test's read must not count.
    IconSetTable().clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    // The dialog templates of the Russian pack beside the test.
    LoadLanguage(25);
  }
  CommandRoad road_{RoadMode::LocalModel, &SimExecuteCommand};
  // A top-level frame of the given client size holding the station's window.
  TVelStation* Open(int index, int width, int height) {
    frame_ = std::make_unique<wl::TWindow>(nullptr, "станция");
    frame_->Attr.W = width;
    frame_->Attr.H = height;
    auto* w = new TVelStation(frame_.get(), index, "станция", road_);
    w->Attr.X = w->Attr.Y = 0;
    w->Attr.W = width;
    w->Attr.H = height;
    EXPECT_TRUE(frame_->Create());
    wl::testing::Pump();
    return w;
  }
  void TearDown() override {
    frame_.reset();
    SampleFixture::TearDown();
  }
  std::unique_ptr<wl::TWindow> frame_;
};

TEST_F(StationWindowTest, FourZoomStepsFromOneHundredGiveTwoHundredPercent) {
  // 400 x 280 pixels: the 50 columns never fit, the 14 rows always do.
  TVelStation* w = Open(0, 400, 280);
  StationRecord& s = w->Station();
  EXPECT_EQ(s.Scale, 1.0);
  // At 100 % the 50 columns fit (402 / 8); from 125 % on they do not, and
  // the horizontal bar takes its height from the client area. The station
  // is 15 rows high: the panel's texts on row 13 reach into row 14.
  const int bar = wl::ScrollBarExtent();
  EXPECT_FALSE(wl::GetScrollInfo(*w, wl::SB_HORZ).Shown());
  EXPECT_EQ(w->GetClientRect(), wl::TRect(0, 0, 400, 280));
  struct Step {
    int percent, cell, columnsPage;
  } steps[] = {{125, 10, 402 / 10}, {150, 12, 403 / 12}, {175, 14, 403 / 14}, {200, 16, 404 / 16}};
  for (const Step& st : steps) {
    w->ZoomIn();
    EXPECT_EQ(static_cast<int>(s.Scale * 100), st.percent);
    EXPECT_EQ(s.ScaleNumerator, st.percent);
    EXPECT_EQ(s.ScaleDenominator, 100);
    EXPECT_EQ(s.CellWidth, st.cell);
    EXPECT_EQ(s.CellHeight, st.cell);
    const wl::TScrollInfo h = wl::GetScrollInfo(*w, wl::SB_HORZ), v = wl::GetScrollInfo(*w, wl::SB_VERT);
    EXPECT_EQ(h.max, 49);
    EXPECT_EQ(v.max, 14);
    EXPECT_EQ(static_cast<int>(h.page), st.columnsPage) << st.percent;
      // The rows fit with the horizontal bar: centred, no vertical scrolling.
    EXPECT_TRUE(h.Shown());
    const int rows = (280 + st.cell / 4 - bar) / st.cell;
    EXPECT_EQ(static_cast<int>(v.page), rows) << st.percent;
    EXPECT_EQ(s.CellOffset[1], (rows - 15) / 2) << st.percent;
    EXPECT_EQ(h.pos, 0);
    EXPECT_EQ(v.pos, 0);
  }
  EXPECT_EQ(w->GetClientRect(), wl::TRect(0, 0, 400, 280 - bar));
  // Scrolled to the right end, the origin follows the position.
  w->ScrollToColumn(100);
  EXPECT_EQ(wl::GetScrollInfo(*w, wl::SB_HORZ).pos, 50 - 25);
  EXPECT_EQ(s.CellOffset[0], -(50 - 25));
  // The bar moved by the user scrolls the same way.
  w->SendMessage(wl::WM_HSCROLL, wl::MakeWParam(wl::SB_THUMBPOSITION, 10));
  EXPECT_EQ(wl::GetScrollInfo(*w, wl::SB_HORZ).pos, 10);
  EXPECT_EQ(s.CellOffset[0], -10);
}

using ScrollerMnsTest = StationWindowTest;

// At 200 % the 50 columns do not fit: the scroller takes column positions
// within 0 .. range - page, moves the origin by the distance scrolled and
// leaves the rows (which fit) where they are.
TEST_F(ScrollerMnsTest, ScrollsWithinTheRangeAndMovesTheOriginByTheDistance) {
  TVelStation* w = Open(0, 400, 280);
  StationRecord& s = w->Station();
  for (int i = 0; i < 4; ++i) w->ZoomIn();
  const wl::TScrollInfo h = wl::GetScrollInfo(*w, wl::SB_HORZ);
  const int last = h.max + 1 - static_cast<int>(h.page);
  ASSERT_GT(last, 3);
  const int16_t row = s.CellOffset[1];
  const struct {
    int x, y;
    bool moves;
    int column;
  } cases[] = {
      {3, 0, true, 3}, {3, 0, false, 3}, {1000, 0, true, last}, {last + 1, 5, false, last},
      {-7, 0, true, 0}, {2, -4, true, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(w->Scroller().ScrollTo(c.x, c.y), c.moves) << c.x << "," << c.y;
    EXPECT_EQ(wl::GetScrollInfo(*w, wl::SB_HORZ).pos, c.column) << c.x;
    EXPECT_EQ(s.CellOffset[0], -c.column) << c.x;
    EXPECT_EQ(wl::GetScrollInfo(*w, wl::SB_VERT).pos, 0) << c.y;
    EXPECT_EQ(s.CellOffset[1], row) << c.y;
  }
}

// A station without scroll extent stays put whatever the bars and keys send.
TEST_F(ScrollerMnsTest, NeverScrollsAStationWithoutExtent) {
  TVelStation* w = Open(0, 400, 280);
  StationRecord& s = w->Station();
  for (int i = 0; i < 4; ++i) w->ZoomIn();
  ASSERT_TRUE(wl::GetScrollInfo(*w, wl::SB_HORZ).Shown());
  w->Scroller().SetExtent(0, 0);
  const int16_t ox = s.CellOffset[0], oy = s.CellOffset[1];
  EXPECT_FALSE(w->Scroller().ScrollTo(5, 5));
  w->SendMessage(wl::WM_HSCROLL, wl::MakeWParam(wl::SB_THUMBPOSITION, 10));
  w->SendMessage(wl::WM_HSCROLL, wl::MakeWParam(wl::SB_THUMBTRACK, 12));
  w->SendMessage(wl::WM_VSCROLL, wl::MakeWParam(wl::SB_THUMBPOSITION, 3));
  w->ScrollToColumn(20);
  w->ScrollToRow(2);
  EXPECT_EQ(wl::GetScrollInfo(*w, wl::SB_HORZ).pos, 0);
  EXPECT_EQ(wl::GetScrollInfo(*w, wl::SB_VERT).pos, 0);
  EXPECT_EQ(s.CellOffset[0], ox);
  EXPECT_EQ(s.CellOffset[1], oy);
}

TEST_F(StationWindowTest, ZoomStopsAtItsLimits) {
  TVelStation* w = Open(0, 400, 200);
  StationRecord& s = w->Station();
  // The print preview's scale: the previous one back as a percentage.
  EXPECT_EQ(w->SetScaleRatio(3, 2), std::make_pair(100, 100));
  EXPECT_EQ(w->PictureSize(), wl::TSize(50 * 8 * 3 / 2, 14 * 8 * 3 / 2));
  EXPECT_EQ(s.CellWidth, 12);
  EXPECT_EQ(w->SetScaleRatio(1, 1), std::make_pair(150, 100));
  struct Case {
    int numerator, denominator;
    bool zoomIn;
    double scale;
  } cases[] = {{10, 1, true, 10.0}, {1, 2, false, 0.5}, {975, 100, true, 10.0}, {75, 100, false, 0.5}};
  for (const Case& c : cases) {
    w->SetScaleRatio(c.numerator, c.denominator);
    if (c.zoomIn) w->ZoomIn();
    else w->ZoomOut();
    EXPECT_DOUBLE_EQ(s.Scale, c.scale) << c.numerator << "/" << c.denominator;
  }
}

TEST_F(StationWindowTest, PrintoutScalesTheStationToItsPrintedSizeAndGivesTheScaleBack) {
  TVelStation* w = Open(0, 400, 200);
  StationRecord& s = w->Station();
  w->SetScaleRatio(3, 2);
  // The picture is 400 x 112 at scale 1.
  const struct {
    wl::TSize room;
    double scale;
  } cases[] = {
      {{1123, 794}, 2.0},  // an A4 sheet on its side at 96 pixels per inch
      {{900, 900}, 2.0},
      {{4000, 2000}, 10.0},
      {{300, 100}, 1.0},  // smaller than the picture: scale 1, never 0
  };
  for (const auto& c : cases) {
    wl::TMemoryDC dc(10, 10);
    dc.SetMapMode(wl::MM_ISOTROPIC);
    dc.SetWindowExt(c.room);
    w->EnterPrintForm(dc, wl::TSize(c.room.cx * 6, c.room.cy * 6));  // a printer of 576 pixels per inch
    EXPECT_DOUBLE_EQ(s.Scale, c.scale) << c.room.cx << " x " << c.room.cy;
    w->LeavePrintForm();
    EXPECT_EQ(s.ScaleNumerator, 3);
    EXPECT_EQ(s.ScaleDenominator, 2);
  }
  // A whole print of the window: its size and scale as before.
  const wl::TRect before = w->GetWindowRect();
  testsupport::TempFolder folder{"vel-station-print"};
  auto printer = wl::TPrinter::ToFile((folder / "station.pdf").string());
  wl::TApxPrintout printout(printer.get(), "station", w, wl::kPrintOtherWindow);
  ASSERT_TRUE(wl::PrintPrintout(*printer, printout));
  EXPECT_TRUE(folder.Exists("station.pdf"));
  EXPECT_EQ(w->GetWindowRect().Size(), before.Size());
  EXPECT_DOUBLE_EQ(s.Scale, 1.5);
  // Leaving without entering changes nothing.
  w->LeavePrintForm();
  EXPECT_DOUBLE_EQ(s.Scale, 1.5);
}

TEST_F(StationWindowTest, ASecondWindowForOneStationIsRefused) {
  TVelStation* w = Open(0, 400, 200);
  EXPECT_EQ(StationTable()[0].Window, w);
  EXPECT_EXIT(new TVelStation(frame_.get(), 0, "вторая", road_), ::testing::ExitedWithCode(1), "");
  const std::string err = dir_.Read("system.err");
  EXPECT_NE(err.find("\"У станции уже существует окно\""), std::string::npos) << err;
  EXPECT_EXIT(new TVelStation(frame_.get(), 7, "нет", road_), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(dir_.Read("system.err").find("\"Нет такой станции\""), std::string::npos);

  // A slot holding a destroyed window is taken by the next one.
  w->Destroy();
  EXPECT_EQ(StationTable()[0].Window, nullptr);
  auto* again = new TVelStation(frame_.get(), 0, "снова", road_);
  EXPECT_EQ(StationTable()[0].Window, again);
}

// Where the grid has a straight track icon ('-', rows 3 and 4 of the cell in
// colour 7), the window's picture has the track colour.
// A signal's state colour fills its round head; the icon's mast stays white
// and the rest of its cell the background, so that it does not look like a
// square button. Ч (cell 28,5) is closed: red.
TEST_F(StationWindowTest, ASignalShowsItsStateInItsHeadBesideItsMast) {
  namespace fs = std::filesystem;
  fs::create_directories(VEL_SCREENSHOT_DIR);
  TVelStation* w = Open(0, 600, 200);
  wl::testing::Pump();
  const std::string path = std::string(VEL_SCREENSHOT_DIR) + "/signal-head.png";
  ASSERT_TRUE(wl::testing::SaveScreenshot(*w, path));
  wl::TDib picture;
  ASSERT_TRUE(picture.LoadFile(path));
  const StationRecord& s = w->Station();
  const int x = (28 + s.CellOffset[0]) * 8, y = (5 + s.CellOffset[1]) * 8;
  EXPECT_EQ(picture.GetPixel(x + 2, y + 3), static_cast<wl::TColor>(PaletteRgb(12)));  // the head
  EXPECT_EQ(picture.GetPixel(x + 6, y + 3), static_cast<wl::TColor>(PaletteRgb(15)));  // the mast
  EXPECT_EQ(picture.GetPixel(x + 7, y + 7), static_cast<wl::TColor>(PaletteRgb(0)));   // the background
}

// A paint of a small rectangle draws that rectangle and nothing beyond it,
// with or without a visible area (Березино has none, Озёрная one): an
// element that blinks costs the cells under it, not the whole picture.
TEST_F(StationWindowTest, APaintDrawsOnlyItsRectangle) {
  const wl::TColor untouched = wl::Rgb(1, 2, 3);
  for (int index = 0; index < 2; ++index) {
    TVelStation* w = Open(index, 1000, 300);
    wl::testing::Pump();
    const StationRecord& s = w->Station();
    std::vector<wl::TPoint> tracks;  // the middles of the track cells, in pixels
    for (int y = 0; y < s.Rows; ++y)
      for (int x = 0; x < s.Columns; ++x)
        if (s.Grid[static_cast<size_t>(y) * s.Columns + x] == '-')
          tracks.emplace_back((x + s.CellOffset[0]) * 8 + 4, (y + s.CellOffset[1]) * 8 + 3);
    ASSERT_GT(tracks.size(), 10u) << index;
    const wl::TPoint inside = tracks[tracks.size() / 2];
    wl::TRect rect(inside.x - 6, inside.y - 6, inside.x + 6, inside.y + 6);
    wl::TMemoryDC dc(1000, 300, untouched);
    w->Paint(dc, true, rect);
    EXPECT_EQ(dc.GetPixel(inside.x, inside.y), kTrack) << index;
    int outside = 0;
    for (const wl::TPoint& p : tracks) {
      if (std::abs(p.x - inside.x) < 16 && std::abs(p.y - inside.y) < 16) continue;
      ++outside;
      EXPECT_EQ(dc.GetPixel(p.x, p.y), untouched) << "station " << index + 1 << " at " << p.x << "," << p.y;
    }
    EXPECT_GT(outside, 0);
    frame_.reset();
  }
}

// At 100 % and at 200 %: a station with a visible area (Озёрная) draws the
// whole of it at either scale.
TEST_F(StationWindowTest, ScreenshotsOfBothStationsShowTheTrack) {
  namespace fs = std::filesystem;
  fs::create_directories(VEL_SCREENSHOT_DIR);
  for (int zoomSteps : {0, 4}) {
    for (int index = 0; index < 2; ++index) {
      TVelStation* w = Open(index, 1000, 300);
      w->ZoomIn();
      w->ZoomOut();
      for (int i = 0; i < zoomSteps; ++i) w->ZoomIn();
      wl::testing::Pump();
      const std::string path = std::string(VEL_SCREENSHOT_DIR) + "/station-" + std::to_string(index + 1) +
                               (zoomSteps ? "-200.png" : ".png");
      ASSERT_TRUE(wl::testing::SaveScreenshot(*w, path));
      wl::TDib picture;
      ASSERT_TRUE(picture.LoadFile(path));
      const StationRecord& s = w->Station();
      const int cell = s.CellWidth;
      EXPECT_EQ(cell, zoomSteps ? 16 : 8);
      int tracks = 0;
      for (int y = 0; y < s.Rows; ++y)
        for (int x = 0; x < s.Columns; ++x) {
          if (s.Grid[static_cast<size_t>(y) * s.Columns + x] != '-') continue;
          ++tracks;
          const int px = (x + s.CellOffset[0]) * cell + cell / 2, py = (y + s.CellOffset[1]) * cell + 3 * cell / 8;
          EXPECT_EQ(picture.GetPixel(px, py), kTrack)
              << "station " << index + 1 << " cell " << x << "," << y << " at " << cell << " pixels";
        }
      EXPECT_GT(tracks, 10) << index;
      frame_.reset();
    }
  }
}

}  // namespace

namespace {

// The zoom dialog on a station window: what it shows at opening and the
// scale its OK gives for presets and typed percentages.
TEST_F(StationWindowTest, TheZoomDialogSetsTheScaleItsChoiceGives) {
  TVelStation* w = Open(0, 400, 200);
  StationRecord& s = w->Station();
  struct Case {
    int openNumerator, openDenominator;
    const char* typed;  // none: leave the edit
    int click;          // a preset to click, 0 none
    bool fit;
    // At opening:
    const char* shown;
    int checkedAtOpen;
    // Before OK, and after:
    int checkedBeforeOk;
    int numerator, denominator, mode;
  } cases[] = {
      {2, 1, nullptr, 0, false, "200", 102, 102, 2, 1, 1},
      {1, 1, "130", 0, false, "100", 101, 0, 150, 100, 1},
      {1, 1, "10", 0, false, "100", 101, 0, 25, 100, 1},
      {1, 1, "250", 0, false, "100", 101, 104, 250, 100, 1},
      {1, 1, nullptr, 103, false, "100", 101, 103, 150, 100, 1},
      {1, 1, nullptr, 0, true, "100", 101, 101, 1, 1, 0},
  };
  for (const Case& c : cases) {
    w->SetScaleRatio(c.openNumerator, c.openDenominator);
    s.ScaleMode = 1;
    std::string shown;
    int checkedAtOpen = -1, checkedBeforeOk = -1;
    auto checked = [](wl::TWindow& d) {
      int found = 0;
      for (int id : {101, 102, 103, 104})
        if (auto* b = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(d, id));
            b && b->GetCheck() == wl::TCheckBox::BF_CHECKED)
          found = found ? -1 : id;
      return found;
    };
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      shown = wl::testing::TextOf(*wl::testing::FindControl(d, 105));
      checkedAtOpen = checked(d);
      if (c.typed) {
        dynamic_cast<wl::TEdit*>(wl::testing::FindControl(d, 105))->SetText("");
        wl::testing::TypeText(d, 105, c.typed);
      }
      if (c.click) wl::testing::Click(d, c.click);
      if (c.fit) wl::testing::Click(d, 107);
      checkedBeforeOk = checked(d);
      wl::testing::Click(d, wl::IDOK);
    });
    EXPECT_TRUE(w->ZoomDialog());
    wl::testing::SetModalHook(nullptr);
    EXPECT_EQ(shown, c.shown) << c.typed;
    EXPECT_EQ(checkedAtOpen, c.checkedAtOpen) << shown;
    EXPECT_EQ(checkedBeforeOk, c.checkedBeforeOk) << (c.typed ? c.typed : "");
    EXPECT_EQ(s.ScaleNumerator, c.numerator) << (c.typed ? c.typed : "");
    EXPECT_EQ(s.ScaleDenominator, c.denominator);
    EXPECT_EQ(s.ScaleMode, c.mode);
    if (c.mode == 1) {
      EXPECT_EQ(s.CellWidth, static_cast<int>(8.0 * c.numerator / c.denominator));
    }
  }
}

TEST_F(StationWindowTest, TheZoomDialogsArrowsStepByTwentyFiveAndCheckThePreset) {
  TVelStation* w = Open(0, 400, 200);
  std::string after;
  bool presetChecked = false;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    wl::testing::StepArrows(d, 106, 2);  // 100 -> 150
    after = wl::testing::TextOf(*wl::testing::FindControl(d, 105));
    presetChecked = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(d, 103))->GetCheck() == wl::TCheckBox::BF_CHECKED;
    wl::testing::Click(d, wl::IDCANCEL);
  });
  EXPECT_FALSE(w->ZoomDialog());
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(after, "150");
  EXPECT_TRUE(presetChecked);
  EXPECT_EQ(w->Station().Scale, 1.0);
}

}  // namespace

namespace {

// The redraw pass invalidates the changed elements of stations with an open
// window and brings their painted bytes up to date; a station without one
// keeps its painted bytes.
TEST_F(StationWindowTest, ThePassBringsThePaintedStatesOfOpenWindowsUpToDate) {
  ModelMemory& m = ModelMemory::Instance();
  // The switch sections 1СП: no number board brings their states back.
  const auto first = static_cast<uint32_t>(o_base("1СП\x01", true).HARD_POS);
  const auto second = static_cast<uint32_t>(o_base("1СП\x02", true).HARD_POS);
  for (int open : {0, 1}) {
    Open(open, 400, 200);
    const uint8_t state = static_cast<uint8_t>(open + 1);
    const uint8_t firstBefore = m.Painted()[first], secondBefore = m.Painted()[second];
    m.Live()[first] = m.Live()[second] = state;
    DrawObjectsPassAt(1000);
    EXPECT_EQ(m.Display()[first], state);
    EXPECT_EQ(m.Display()[second], state);
    EXPECT_EQ(m.Painted()[first], open == 0 ? state : firstBefore) << open;
    EXPECT_EQ(m.Painted()[second], open == 1 ? state : secondBefore) << open;
    frame_.reset();
  }
}

// Switches without position: shown as 2 while the toggle is on; off marks
// their master for redraw.
TEST_F(StationWindowTest, PositionlessSwitchesShowTwoWhileTheToggleIsOn) {
  ModelMemory& m = ModelMemory::Instance();
  const o_base sw("1\x01", true);
  const o_base master(sw.MasterAddress());
  ASSERT_NE(master.Address(), 0u);
  const auto i = static_cast<uint32_t>(sw.HARD_POS), k = static_cast<uint32_t>(master.HARD_POS);
  m.Processed()[k] = 0;
  m.Display()[i] = 0;
  ShowPositionlessSwitches(true, StationTable()[0]);
  EXPECT_EQ(m.Display()[i], 2);
  ShowPositionlessSwitches(false, StationTable()[0]);
  EXPECT_EQ(m.Processed()[k], kStateRedrawMark);
  // A master with a state: nothing changes.
  m.Processed()[k] = 1;
  m.Display()[i] = 0;
  ShowPositionlessSwitches(true, StationTable()[0]);
  EXPECT_EQ(m.Display()[i], 0);
}

}  // namespace

namespace {

// A painted rectangle draws the elements anchored in it and those whose
// drawing crosses its border: IП is anchored at (14, 4) and drawn over the
// cells 7 to 22 of row 4.
TEST_F(StationWindowTest, ARectanglePaintsTheElementsCrossingItsBorder) {
  TVelStation* w = Open(0, 400, 200);
  struct Case {
    wl::TRect cells;
    bool trackDrawn;
  } cases[] = {
      {wl::TRect(10, 4, 12, 4), true},   // IП crosses it, anchored outside
      {wl::TRect(10, 3, 12, 4), true},
      {wl::TRect(14, 4, 14, 4), true},   // its anchor
      {wl::TRect(40, 8, 42, 9), false},  // nothing crosses
  };
  for (const Case& c : cases) {
    wl::TMemoryDC dc(400, 100, wl::Rgb(0, 0, 0));
    PaintStationRect(w, dc, c.cells, wl::TRect(c.cells.left * 8, c.cells.top * 8, c.cells.right * 8 + 8, c.cells.bottom * 8 + 8));
    EXPECT_EQ(dc.GetPixel(11 * 8 + 4, 4 * 8 + 4) == kTrack, c.trackDrawn)
        << c.cells.left << "," << c.cells.top << "-" << c.cells.right << "," << c.cells.bottom;
  }
}

// The paint pass draws the window's red caps over the elements: switch 1
// of Березино (+1, -1, !1 at the cells 2 to 4 of row 9) gets the red frame
// of its rectangle, 16,72 to 41,80, while it carries a red cap.
TEST_F(StationWindowTest, ThePaintPassDrawsTheRedCapsOverTheElements) {
  TVelStation* w = Open(0, 400, 200);
  const std::string sw = std::string("1") + '\x01';
  const wl::TColor red = wl::Rgb(255, 0, 0);
  auto frameDrawn = [&](const wl::TRect& cells) {
    wl::TMemoryDC dc(400, 100, wl::Rgb(0, 0, 0));
    PaintStationRect(w, dc, cells, wl::TRect(cells.left * 8, cells.top * 8, cells.right * 8 + 8, cells.bottom * 8 + 8));
    return dc.GetPixel(16, 76) == red && dc.GetPixel(40, 76) == red;
  };
  const wl::TRect all(0, 0, 49, 9), away(30, 0, 49, 9);
  EXPECT_FALSE(frameDrawn(all));
  SetRedCapOnSwitch(sw);
  EXPECT_TRUE(frameDrawn(all));
  EXPECT_FALSE(frameDrawn(away)) << "a paint rectangle that does not meet the red cap";
  RemoveRedCapFromSwitch(sw);
  EXPECT_FALSE(frameDrawn(all));
}

}  // namespace

namespace {

// A run of cells is drawn from the vector icon of its code, then from those
// of the overlay codes that follow it, each over the whole run; the
// window's zoom scales it. '-' is the straight track (rows 3 and 4 in
// colour 7), '|' the upright one (columns 3 and 4).
TEST_F(StationWindowTest, ARunDrawsItsIconAndItsOverlaysScaledByTheZoom) {
  TVelStation* w = Open(0, 400, 200);
  StationRecord& s = w->Station();
  IconSet* icons = nullptr;
  for (IconSet& set : IconSetTable())
    if (strcasecmp(set.Name.c_str(), s.IconFile) == 0) icons = &set;
  ASSERT_NE(icons, nullptr);
  ASSERT_TRUE(icons->Vectors.Built);
  VectorIconDescriptor* straight = nullptr;
  for (VectorIconDescriptor& d : icons->Vectors.Descriptors)
    if (d.Number == '-') straight = &d;
  ASSERT_NE(straight, nullptr);
  const wl::TColor black = wl::Rgb(0, 0, 0);

  struct Case {
    int percent;
    uint8_t overlay;
  } cases[] = {{100, 255}, {200, 255}, {250, 255}, {100, '|'}, {200, '|'}, {100, '-'} /* a circle is cut */};
  for (const Case& c : cases) {
    straight->Overlay = c.overlay;
    w->SetScaleRatio(c.percent, 100);
    s.CellOffset[0] = s.CellOffset[1] = 0;
    wl::TMemoryDC dc(800, 100, black);
    CellToWindow(s, dc, 0, 0);
    ASSERT_TRUE(DrawIconRun(dc, *icons, '-', 0, 8, 3));
    // Read back in device pixels.
    dc.SetMapMode(wl::MM_TEXT);
    dc.SetViewportOrg(wl::TPoint(0, 0));
    // Device pixels of a logical point (the middle of a logical pixel).
    auto at = [&](double x, double y) {
      return dc.GetPixel(static_cast<int>((x + 0.5) * c.percent / 100), static_cast<int>((y + 0.5) * c.percent / 100));
    };
    for (int cell = 0; cell < 3; ++cell) {
      const int x = cell * 8;
      for (int px : {0, 1, 6, 7}) {
        EXPECT_EQ(at(x + px, 8 + 3), kTrack) << c.percent << "% cell " << cell;
        EXPECT_EQ(at(x + px, 8 + 4), kTrack) << c.percent << "% cell " << cell;
        EXPECT_EQ(at(x + px, 8 + 6), black) << c.percent << "% cell " << cell;
      }
      EXPECT_EQ(at(x + 3, 8 + 0), c.overlay == '|' ? kTrack : black) << c.percent << "% cell " << cell;
      EXPECT_EQ(at(x + 0, 8 + 0), black);
    }
    EXPECT_EQ(at(3 * 8 + 3, 8 + 3), black) << "the run ends after three cells";
  }
  straight->Overlay = 255;
  wl::TMemoryDC dc(100, 100, black);
  EXPECT_FALSE(DrawIconRun(dc, *icons, 200, 0, 0, 1)) << "a code without an icon draws nothing";
}

// The window keeps its icon set's background in the station record; the
// number boards of an approach take it when they are read afterwards.
TEST_F(StationWindowTest, TheStationTakesTheBackgroundOfItsIconSet) {
  for (IconSet& set : IconSetTable()) set.Attribute = 3;
  EXPECT_EQ(StationBackgroundIndex(StationTable()[0]), 0) << "no window yet";
  Open(0, 400, 200);
  EXPECT_EQ(StationTable()[0].BackgroundColorIndex, 3);
  EXPECT_EQ(StationBackgroundIndex(StationTable()[0]), 3);
  ReadNumberBoards(false);
  EXPECT_EQ(o_base("№Ч\x01", true).STATE[0].ICCLR, 3) << "the board of the approach Ч3П";
}

}  // namespace

namespace {

// The window's rectangle paints each element through its own class: the
// hard board №1 (cells 9 to 12 of row 5) shows its number, not only its
// picture.
TEST_F(StationWindowTest, ARectanglePaintsEachElementAsItsClassDraws) {
  TVelStation* w = Open(0, 400, 200);
  ModelMemory& memory = ModelMemory::Instance();
  const o_base board("№1\x01", true);
  NumberDisplayRecord shown;
  shown.Init(board.Address(), nullptr);
  shown.number = 2001;
  shown.text = "2001";
  shown.textColour = 12;
  o_numbas::At(board.Address()).PaintNumber(shown, o_base("IП\x01", true).Address(), 0x55);
  memory.Painted().at(board.HARD_POS) = memory.Processed().at(board.HARD_POS) = 1;
  wl::TMemoryDC dc(400, 100, wl::Rgb(0, 0, 0));
  PaintStationRect(w, dc, wl::TRect(9, 5, 12, 5), wl::TRect(72, 40, 104, 48));
  int reddish = 0;
  for (int y = 38; y < 50; ++y)
    for (int x = 72; x < 104; ++x) {
      const wl::TColor p = dc.GetPixel(x, y);
      reddish += wl::GetRValue(p) > 2 * wl::GetGValue(p) + 40;
    }
  EXPECT_GT(reddish, 10) << "the number in the colour of 12";
}

}  // namespace
