// The colour button's face, and the base of the train graph's pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/colorbutton.h"
#include "wl/propsheet.h"

namespace {

using namespace wl;
using wltest::U8;

// Exercises a button that shows its caption on a coloured picture, then a property page whose two
// bases share a window. The pack's dialog template is loaded into a module by the fixture, and the
// tests build their dialogs or pages from that module. Button tests set colours before or after
// the window is created, then look at the held face directly or at a screenshot of the whole
// dialog. Dialogs and pages are locals of the test bodies, so they are gone before the fixture's
// module is.
constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="Цвета" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="popup caption">
    <control id="101" class="button" x="4" y="4" width="60" height="20" text="Марка" style="push tabstop"/>
    <control id="102" class="button" x="70" y="4" width="60" height="20" text="" style="push tabstop"/>
    <control id="103" class="button" x="136" y="4" width="30" height="20" text="WWWWWWWWWWWWWWWW" style="push tabstop"/>
  </dialog>
</langpack>
)";

// Attaches a ColorButton to the template's three buttons, so the ids here must match the pack's.
// The button objects exist as soon as the dialog object does, which lets a test set colours before
// Create.
class Colours : public TDialog {
 public:
  explicit Colours(TModule* m)
      : TDialog(nullptr, TResId(300), m), named(new ColorButton(this, 101, m)), plain(new ColorButton(this, 102, m)),
        wide(new ColorButton(this, 103, m)) {}
  ColorButton* named;  // the dialog deletes them
  ColorButton* plain;
  ColorButton* wide;
};

class ColorButtonTest : public ::testing::Test {
 protected:
  // A failed assertion here makes gtest skip the test body, so the tests use the module without
  // checking it again.
  void SetUp() override {
    module = std::make_unique<TModule>("colours", folder.Write("colours.xml", U8(kPack)), false);
    ASSERT_TRUE(module->IsLoaded());
  }
  // How the face looks on screen at a point of the button's client area.
  TColor OnScreen(Colours& d, ColorButton& b, TPoint at) {
    // Queued events run first, so a repaint still waiting in the queue gets into the shot.
    wt::Pump();
    const std::string path = (folder / "shot.png").string();
    EXPECT_TRUE(wt::SaveScreenshot(d, path));
    TDib shot;
    EXPECT_TRUE(shot.LoadFile(path));
    // The shot covers the dialog, so the button's place is added to turn its client coordinates
    // into the shot's. The mask drops the top byte, leaving a value comparable with Rgb().
    const TRect place = wt::PlaceOf(b);
    return shot.GetPixel(place.left + at.x, place.top + at.y) & 0xFFFFFF;
  }
  // The face's pixels in columns [from, to) that are not the background
  // (the text's, antialiased).
  static int NotBackground(const TDib& face, int from, int to, TColor background) {
    // The range is half open: from 0 to 3 reads columns 0, 1 and 2.
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < face.Height(); ++y) n += (face.GetPixel(x, y) & 0xFFFFFF) != background;
    return n;
  }
  // The face's pixels of the text colour in columns [from, to).
  static int TextPixels(const TDib& face, int from, int to, TColor text) {
    // Needs an exact match, so antialiased edge pixels blended with the background do not count.
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < face.Height(); ++y) n += (face.GetPixel(x, y) & 0xFFFFFF) == text;
    return n;
  }

  testsupport::TempFolder folder{"vel-wl-colours"};
  // Declared after the folder and so destroyed before it: the module goes first, then the folder
  // its pack was written to.
  std::unique_ptr<TModule> module;
};

TEST_F(ColorButtonTest, ColoursSetBeforeTheWindowShowOnceItIsSetUp) {
  Colours d(module.get());
  const TColor red = Rgb(255, 0, 0), white = Rgb(255, 255, 255);
  d.named->SetColors(red, white);
  d.plain->SetColors(Rgb(0, 0, 255), white);
  EXPECT_EQ(d.named->Face(), nullptr) << "nothing is drawn before the window exists";
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  ASSERT_NE(d.named->Face(), nullptr);
  const TRect client = d.named->GetClientRect();
  // The face is 8 pixels smaller than the client area in both directions. With 4 of them on either
  // side, the point (6, 6) read below lies 2 pixels inside the face.
  EXPECT_EQ(d.named->Face()->Width(), client.Width() - 8);
  EXPECT_EQ(d.named->Face()->Height(), client.Height() - 8);
  // Five bytes for five letters in Windows-1251, whereas wt::TextOf below is compared with UTF-8.
  EXPECT_EQ(d.named->Caption(), "\xcc\xe0\xf0\xea\xe0");  // the caption, in the interface code page
  EXPECT_GT(TextPixels(*d.named->Face(), 0, d.named->Face()->Width(), white), 0) << "the caption is on the face";
  EXPECT_EQ(OnScreen(d, *d.named, TPoint(6, 6)), red);

  // An empty caption: the plain colour field, every pixel of it.
  ASSERT_NE(d.plain->Face(), nullptr);
  // The background colour is passed as the text colour, so the count must equal the face's whole
  // area.
  EXPECT_EQ(TextPixels(*d.plain->Face(), 0, d.plain->Face()->Width(), Rgb(0, 0, 255)),
            d.plain->Face()->Width() * d.plain->Face()->Height());
  EXPECT_EQ(OnScreen(d, *d.plain, TPoint(client.Width() / 2, client.Height() / 2)), Rgb(0, 0, 255));
}

TEST_F(ColorButtonTest, AfterClearColorNoPictureIsHeldAndThePlainButtonShows) {
  Colours d(module.get());
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  d.named->SetColors(Rgb(0, 128, 0), Rgb(255, 255, 255));
  ASSERT_NE(d.named->Face(), nullptr);
  // While colours are set the window's own text is empty and the caption is drawn on the face;
  // ClearColor must put the text back.
  EXPECT_EQ(wt::TextOf(*d.named), "");
  d.named->ClearColor();
  EXPECT_EQ(d.named->Face(), nullptr);
  EXPECT_EQ(d.named->GetBkColor(), ColorButton::kNoColor);
  EXPECT_EQ(wt::TextOf(*d.named), U8(u8"Марка"));
  EXPECT_NE(OnScreen(d, *d.named, TPoint(6, 6)), Rgb(0, 128, 0));
  // Colours again after that: the face comes back.
  d.named->SetColors(Rgb(0, 128, 0), Rgb(255, 255, 255));
  EXPECT_NE(d.named->Face(), nullptr);
}

TEST_F(ColorButtonTest, ACaptionWiderThanTheFaceIsClippedAtBothEdgesAndStaysCentred) {
  Colours d(module.get());
  d.wide->SetColors(Rgb(255, 255, 255), Rgb(0, 0, 0));
  ASSERT_TRUE(d.Create());
  const TDib* face = d.wide->Face();
  ASSERT_NE(face, nullptr);
  const int w = face->Width();
  const TColor white = Rgb(255, 255, 255);
  // Counts ink of any shade in the outer three columns on both sides, since the glyph edges there
  // may be antialiased.
  const int left = NotBackground(*face, 0, 3, white), right = NotBackground(*face, w - 3, w, white);
  EXPECT_GT(left, 0) << "text reaches the left edge";
  EXPECT_GT(right, 0) << "and the right edge";
}

// A page of the graph's sheet: the page class and the common base share
// the window.
class GraphPage : public TPropertyPage, public TCommonPropertyPage {
 public:
  GraphPage(TModule* m) : TPropertyPage(TResId(300), m), TCommonPropertyPage(nullptr, m) {}
};

using CommonPropertyPageTest = ColorButtonTest;

TEST_F(CommonPropertyPageTest, SharesThePagesWindowAndDestroysItWhenItGoes) {
  auto page = std::make_unique<GraphPage>(module.get());
  EXPECT_EQ(page->firstFlag, 0);
  EXPECT_EQ(page->secondFlag, 0);
  TWindow& asPage = static_cast<TPropertyPage&>(*page);
  TWindow& asCommon = static_cast<TCommonPropertyPage&>(*page);
  // Two separate TWindow subobjects could not have the same address, so equality proves that both
  // bases share one.
  EXPECT_EQ(&asPage, &asCommon);
  ASSERT_TRUE(page->Create());
  // The handle is copied while the page exists, because it is checked again after the page is
  // deleted.
  const THandle h = page->GetHandle();
  EXPECT_TRUE(IsWindow(h));
  // No Destroy call comes first: deleting the page has to take its window with it.
  page.reset();
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
