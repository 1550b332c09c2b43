// Placements and profiles in the registry substitute.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/MainFrame.h"
#include "frame/Placement.h"
#include "frame/RegKeys.h"
#include "frame_support.h"
#include "wl/geometry.h"
#include "wl/mdi.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;
using wl::TRect;

// Shared fixture for the placements of dialogs, windows and the indicator bar. The tests count on
// starting without the keys they use: several first check that a missing key is neither needed nor
// made, and only then create it.
class Registry : public FrameTest {};

// The rectangle moves but keeps its size, and each axis is judged alone. With a desktop of 1280 by
// 1024 the left edge may be at most 1280 - 64 = 1216 and the top edge at most 1024 - 64 = 960, so
// 64 pixels stay reachable. The last case starts inside the desktop at 1250 and still moves,
// because only 30 pixels would show.
TEST_F(Registry, DialogRectanglesBeyondTheDesktopComeBackInside) {
  const TRect desk(0, 0, 1280, 1024);
  struct Case {
    TRect stored, expected;
  } cases[] = {
      {TRect(100, 100, 400, 300), TRect(100, 100, 400, 300)},          // on the desktop: kept
      {TRect(2000, 1500, 2300, 1700), TRect(1216, 960, 1516, 1160)},   // beyond both edges
      {TRect(1250, 10, 1450, 110), TRect(1216, 10, 1416, 110)},        // beyond the right edge only
  };
  for (const Case& c : cases) EXPECT_EQ(DialogPosition::KeepOnDesktop(c.stored, desk), c.expected);
}

// Each coordinate takes six digits, so the text has the same length for every rectangle.
// FormatRect must therefore limit what it is given: a minus sign or a seventh digit would shift
// the fields after it.
TEST_F(Registry, DialogTextsAreFixedFieldsThatAlwaysReadBack) {
  EXPECT_EQ(DialogPosition::FormatRect(TRect(1, 22, 333, 4444)), "000001,000022,000333,004444");
  EXPECT_EQ(DialogPosition::ParseRect("000001,000022,000333,004444"), TRect(1, 22, 333, 4444));
  // A monitor left of the primary one and a seven-digit coordinate: the
  // text is kept in range so that its fields still line up.
  std::string clamped = DialogPosition::FormatRect(TRect(-300, 5, 1234567, 80));
  EXPECT_EQ(clamped, "000000,000005,999999,000080");
  EXPECT_EQ(DialogPosition::ParseRect(clamped.c_str()), TRect(0, 5, 999999, 80));
  // A text that ends early is no error: the fields it lacks read as zero.
  EXPECT_EQ(DialogPosition::ParseRect("12"), TRect(12, 0, 0, 0));
}

TEST_F(Registry, DialogPositionRoundTripAndMissingValue) {
  TRect desk = DesktopBoundingRect();
  {
    DialogPosition p("ASOUP_TrainInfo");
    EXPECT_TRUE(p.GetRect().IsEmpty());  // a first start: no value, the dialog's own place
    // The registry is read only after this object has left its scope, so the check below does not
    // depend on whether SetRect or the destructor stores the text.
    p.SetRect(10, 20, 210, 120);
  }
  {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Open(plat::RegHive::CurrentUser, DialogPosition::kKey, key), plat::RegOk);
    plat::RegValue v;
    ASSERT_EQ(key.QueryValue("ASOUP_TrainInfo", v), plat::RegOk);
    // The value holds text but carries the type None. Code that accepts string types only would
    // not find a position stored this way.
    EXPECT_EQ(v.type, plat::RegType::None);
    EXPECT_EQ(v.data, "000010,000020,000210,000120");
    DialogPosition p("ASOUP_TrainInfo");
    EXPECT_EQ(p.GetRect(), TRect(10, 20, 210, 120));
    // Stored 500 pixels beyond both edges with a size of 200 by 100, to see the desktop limit work
    // through the registry as well.
    p.SetRect(desk.right + 500, desk.bottom + 500, desk.right + 700, desk.bottom + 600);
  }
  DialogPosition p("ASOUP_TrainInfo");
  // The corner comes back 64 pixels inside, and the size is kept: -64 + 200 = 136 to the right of
  // the desktop and -64 + 100 = 36 below it.
  EXPECT_EQ(p.GetRect(), TRect(desk.right - 64, desk.bottom - 64, desk.right + 136, desk.bottom + 36));
}

// A window whose placement is kept in the registry. TWindow is a virtual base, so this class has
// to construct it itself, and both bases have their own SetupWindow and Destroy that must be
// called. The Attr values are the place and size used when nothing is saved.
class PlacedWindow : public TRegPosSaveWindow {
 public:
  PlacedWindow(bool keepSize) : wl::TWindow(nullptr, "placed"), TRegPosSaveWindow("\\HEM\\EventEditWin", nullptr, keepSize) {
    Attr.X = 30;
    Attr.Y = 40;
    Attr.W = 200;
    Attr.H = 150;
  }
  void SetupWindow() override {
    // The window is set up first and its placement second; Destroy goes the other way round, so
    // that the placement part still finds a live window.
    wl::TWindow::SetupWindow();
    TRegPosSaveWindow::SetupWindow();
  }
  void Destroy(int retVal = 0) override {
    TRegPosSaveWindow::Destroy(retVal);
    wl::TWindow::Destroy(retVal);
  }
};

TEST_F(Registry, APlacementIsKeptOnlyUnderAnExistingKey) {
  const std::string path = std::string(kVelRegistryRoot) + "\\HEM\\EventEditWin";
  {
    // Without the key a full create and destroy leaves the registry as it was: saving must not
    // make the key.
    PlacedWindow w(true);
    ASSERT_TRUE(w.Create());
    w.Destroy();
  }
  plat::RegKey key;
  EXPECT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, path, key), plat::RegFileNotFound);
  // Without the key the default comes back as given.
  EXPECT_EQ(PlacedWindow(true).ReadOption("Opt", 7), 7);

  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, path, key), plat::RegOk);
  {
    // With keepSize false only the position is saved, although the window is moved to a rectangle
    // with a size of its own.
    PlacedWindow w(false);
    ASSERT_TRUE(w.Create());
    w.MoveWindow(TRect(50, 60, 250, 210));
    w.Destroy();
  }
  uint32_t x = 0, y = 0, sw = 0, sh = 0;
  ASSERT_EQ(key.GetDword("Pos.X", x), plat::RegOk);
  key.GetDword("Pos.Y", y);
  key.GetDword("Size.W", sw);
  key.GetDword("Size.H", sh);
  // Registry numbers are unsigned, so the mark for "no size" is stored as 0xFFFFFFFF and has to be
  // cast back before it compares equal to -1.
  EXPECT_EQ(static_cast<int32_t>(sw), -1);  // the position only
  EXPECT_EQ(static_cast<int32_t>(sh), -1);

  // A saved position near the bottom-right corner: the window keeps its
  // own size and moves left and up to stay on the screen.
  int screenW = wl::GetSystemMetrics(wl::SM_CXSCREEN), screenH = wl::GetSystemMetrics(wl::SM_CYSCREEN);
  // Only 20 by 30 pixels of the window would be visible here. Its own size is 200 by 150, so it
  // must open at screenW - 200, screenH - 150 for its right and bottom edges to meet the screen's.
  key.SetDword("Pos.X", static_cast<uint32_t>(screenW - 20));
  key.SetDword("Pos.Y", static_cast<uint32_t>(screenH - 30));
  PlacedWindow w(false);
  ASSERT_TRUE(w.Create());
  TRect r = w.GetWindowRect();
  EXPECT_EQ(r.right, screenW);
  EXPECT_EQ(r.bottom, screenH);
  EXPECT_EQ(w.ReadOption("Opt", 0x1234), 0x34);  // written first, then its low byte read
  uint32_t opt = 0;
  EXPECT_EQ(key.GetDword("Opt", opt), plat::RegOk);
  EXPECT_EQ(opt, 0x1234u);
}

TEST_F(Registry, OpenRegKeyCreatesNothing) {
  TRegKey k = OpenRegKey(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\Nothing", KEY_ALL_ACCESS);
  EXPECT_FALSE(k.IsOpen());
  // A key that did not open still has a defined count of subkeys, so callers can loop over it
  // without asking IsOpen first.
  EXPECT_EQ(k.subKeyCount, 0u);
  plat::RegKey probe;
  // The parent is probed too: opening a deep path must not leave any of its upper levels behind,
  // even with full access asked for.
  EXPECT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin", probe), plat::RegFileNotFound);
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\HEM", probe), plat::RegOk);
  TRegKey vel = OpenRegKey(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL", KEY_READ);
  EXPECT_TRUE(vel.IsOpen());
  // Creating the HEM key made its parents on the way, and HEM is the one subkey counted under VEL.
  EXPECT_EQ(vel.subKeyCount, 1u);
}

class MarkColors : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The language comes after the base set-up; default labels and the key's description are
    // compared with resource texts.
    UseRussian();
  }
  plat::RegKey CreateKey() {
    plat::RegKey key;
    // A non-fatal check, since the fatal ones return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kMarkColorsKey, key), plat::RegOk);
    return key;
  }
  static MarkColorEntry Entry(uint32_t bg, const char* label) {
    MarkColorEntry e{};
    e.background = bg;
    e.text = 0x00FF00;
    // At most four characters are copied into a zeroed entry, so labels of up to three characters
    // are sure to be terminated.
    std::strncpy(e.label, label, 4);
    return e;
  }
};

TEST_F(MarkColors, AValueOfAnotherSizeTakesItsDefaultAndTheSetIsWrittenBack) {
  plat::RegKey key = CreateKey();
  for (int kind = 0; kind < MarkColorSet::kKinds; ++kind) {
    // The background differs by kind, so an entry read from the wrong value would show.
    MarkColorEntry e = Entry(0x112233 + kind, "ab");
    key.SetBinary(std::to_string(7101 + kind), std::string_view(reinterpret_cast<char*>(&e), sizeof e));
  }
  // Value names run from 7101, so 7105 belongs to kind 4. Twelve bytes are one short of an entry,
  // which makes this the only value to be refused.
  key.SetBinary("7105", std::string(12, 'x'));
  {
    MarkColorSet set(kMarkColorsKey);
    EXPECT_TRUE(set.Changed());
    // Kind 3 was stored correctly and keeps its colour: one bad value does not reset its
    // neighbours.
    EXPECT_EQ(+set.entries[3].background, 0x112233u + 3);
    EXPECT_EQ(set.entries[4].background, kSysColor3dFace);
    EXPECT_EQ(set.entries[4].text, kSysColorBtnText);
    EXPECT_STREQ(set.entries[4].label, ResourceText(kTextMarkSm).narrow);
  }
  plat::RegValue v;
  ASSERT_EQ(key.QueryValue("7105", v), plat::RegOk);
  // The bad value has been replaced by a full entry of 13 bytes. It is read after the set has left
  // its scope.
  EXPECT_EQ(v.data.size(), 13u);
  std::string description;
  // Writing back also leaves a description in the key. The next test uses its absence as the sign
  // that nothing was written.
  EXPECT_EQ(key.GetString("", description), plat::RegOk);
  EXPECT_EQ(description, ResourceText(kTextMarkColorsKey).narrow);
}

TEST_F(MarkColors, ACompleteSetWritesNothingAndAMissingKeyIsNotMadeUp) {
  {
    MarkColorSet set(kMarkColorsKey);
    // No key: every entry takes its default, with the literal labels.
    EXPECT_STREQ(set.entries[13].label, "+/-");
    EXPECT_STREQ(set.entries[1].label, "BO");
    EXPECT_STREQ(set.entries[10].label, "+");
  }
  plat::RegKey probe;
  EXPECT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, kMarkColorsKey, probe), plat::RegFileNotFound);

  plat::RegKey key = CreateKey();
  for (int kind = 0; kind < MarkColorSet::kKinds; ++kind) {
    MarkColorEntry e = Entry(kind, "xy");
    key.SetBinary(std::to_string(7101 + kind), std::string_view(reinterpret_cast<char*>(&e), sizeof e));
  }
  {
    MarkColorSet set(kMarkColorsKey);
    EXPECT_FALSE(set.Changed());
    EXPECT_STREQ(set.entries[19].label, "xy");
  }
  std::string description;
  EXPECT_EQ(key.GetString("", description), plat::RegFileNotFound);
}

TEST_F(Registry, IndicatorBarPlacement) {
  // Neither start value is a default, so the checks show that loading sets both outputs when there
  // is no key.
  int32_t location = -1;
  wl::TPoint p(9, 9);
  TVelMDIClient::LoadParamWindowPlacement(location, p);
  EXPECT_EQ(location, 2);
  EXPECT_EQ(p, wl::TPoint(0, 0));
  TVelMDIClient::SaveParamWindowPlacement(0, wl::TPoint(5000, 10));  // no key: nothing stored
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\HEM\\ParamWindow", key), plat::RegOk);
  TVelMDIClient::LoadParamWindowPlacement(location, p);
  // Had the save above stored anything, the location would now be 0. An existing key without
  // values gives the defaults too.
  EXPECT_EQ(location, 2);
  key.SetDword("Placement", 0);
  key.SetDword("Pos.X", 5000);
  key.SetDword("Pos.Y", 10);
  TVelMDIClient::LoadParamWindowPlacement(location, p);
  EXPECT_EQ(location, 0);
  // The horizontal position is limited to 100 pixels before the right edge of the screen; 10 is
  // within range and stays.
  EXPECT_EQ(p, wl::TPoint(wl::GetSystemMetrics(wl::SM_CXSCREEN) - 100, 10));
}

}  // namespace
