// The owner-drawn picture button of dialog templates, read back from
// screenshots of the real widgets.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/buttonborl.h"

namespace {

using namespace wl;

constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="Кнопки" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
    <control id="901" class="button" x="4" y="4" width="40" height="30" text="Да" style="ownerdraw tabstop"/>
    <control id="902" class="button" x="50" y="4" width="40" height="30" text="Нет" style="ownerdraw tabstop"/>
    <control id="903" class="button" x="96" y="4" width="40" height="30" text="Ещё" style="push tabstop"/>
  </dialog>
  <bitmap id="1901" file="b901.png"/>
  <bitmap id="1903" file="b903.png"/>
</langpack>
)";

constexpr TColor kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255);
constexpr int kPictureW = 12, kPictureH = 10, kMarkX = 6, kMarkY = 5;

class Buttons : public TDialog {
 public:
  explicit Buttons(TModule* m) : TDialog(nullptr, TResId(300), m) {
    for (int id : {901, 902, 903}) buttons[id - 901] = new TButtonBorl(this, id, m);  // the dialog deletes them
  }
  TButtonBorl* buttons[3] = {};
};

class ButtonBorlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A red picture with one blue pixel, for both buttons that name one.
    QImage picture(kPictureW, kPictureH, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    picture.setPixelColor(kMarkX, kMarkY, QColor(0, 0, 255));
    for (const char* name : {"b901.png", "b903.png"})
      ASSERT_TRUE(picture.save(QString::fromStdString((folder_.path() / name).string())));
    module_ = std::make_unique<TModule>("buttons", folder_.Write("buttons.xml", wltest::U8(kPack)), false);
    ASSERT_TRUE(module_->IsLoaded());
  }

  // The button's screenshot.
  static void Shot(TButtonBorl& button, const std::string& name, TDib& shot) {
    const std::string png = wltest::ScreenshotPath(name);
    ASSERT_TRUE(wt::SaveScreenshot(button, png));
    ASSERT_TRUE(shot.LoadFile(png));
  }

  testsupport::TempFolder folder_{"vel-wl-buttonborl"};
  std::unique_ptr<TModule> module_;
};

int Count(const TDib& shot, TColor c) {
  int n = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) n += shot.GetPixel(x, y) == c;
  return n;
}

// Up, the picture stands at the corner inside a raised edge; held down, one
// pixel right and down inside a sunken edge; disabled, it is drawn again
// dithered with the highlight colour; focused, a dotted rectangle runs
// inside the edge.
TEST_F(ButtonBorlTest, AnOwnerDrawnButtonShowsItsPictureByItsState) {
  Buttons d(module_.get());
  ASSERT_TRUE(d.Create());
  TButtonBorl& button = *d.buttons[0];
  ASSERT_TRUE(button.HasPicture()) << "style " << (button.Attr.Style & BS_TYPEMASK);
  const TColor highlight = GetSysColor(COLOR_HIGHLIGHT);
  const struct {
    const char* name;
    bool down, enabled;
    int markX, markY;
    TColor topLeft, bottomRight;
  } cases[] = {
      {"up", false, true, kMarkX, kMarkY, Rgb(255, 255, 255), Rgb(0, 0, 0)},
      {"down", true, true, kMarkX + 1, kMarkY + 1, Rgb(160, 160, 160), Rgb(255, 255, 255)},
      {"disabled", false, false, kMarkX, kMarkY, Rgb(255, 255, 255), Rgb(0, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    button.EnableWindow(c.enabled);
    ASSERT_TRUE(wt::HoldDown(d, 901, c.down));
    TDib shot;
    Shot(button, std::string("buttonborl_") + c.name + ".png", shot);
    ASSERT_GT(shot.Width(), kPictureW + 4);
    EXPECT_EQ(shot.GetPixel(0, 0), c.topLeft);
    EXPECT_EQ(shot.GetPixel(shot.Width() - 1, shot.Height() - 1), c.bottomRight);
    const int offset = c.down ? 1 : 0;
    // Inside the edge, the picture: its mark where the state puts it.
    EXPECT_EQ(shot.GetPixel(c.markX, c.markY), c.enabled || (c.markX + c.markY) % 2 ? kBlue : highlight);
    EXPECT_EQ(shot.GetPixel(3 + offset, 3 + offset), c.enabled ? kRed : highlight);
    EXPECT_EQ(shot.GetPixel(4 + offset, 3 + offset), kRed);
    EXPECT_EQ(Count(shot, kBlue), c.enabled || (c.markX + c.markY) % 2 ? 1 : 0);
  }
  ASSERT_TRUE(wt::HoldDown(d, 901, false));
  button.EnableWindow(true);

  // With the focus, a dotted rectangle 4 pixels inside: every other pixel
  // of its top line is black, the picture between them.
  d.Show(SW_SHOW);
  button.SetFocus();
  wt::Pump();
  TDib focused;
  Shot(button, "buttonborl_focus.png", focused);
  EXPECT_EQ(focused.GetPixel(4, 4), Rgb(0, 0, 0));
  EXPECT_EQ(focused.GetPixel(5, 4), kRed);
  EXPECT_EQ(focused.GetPixel(6, 4), Rgb(0, 0, 0));
  EXPECT_EQ(focused.GetPixel(4, 6), Rgb(0, 0, 0));
}

// Without a picture an owner-drawn button draws nothing; a push button of
// the template stays a plain one, whatever its pack holds.
TEST_F(ButtonBorlTest, OnlyAnOwnerDrawnButtonWithAPictureDrawsIt) {
  Buttons d(module_.get());
  ASSERT_TRUE(d.Create());
  EXPECT_FALSE(d.buttons[1]->HasPicture());
  EXPECT_FALSE(d.buttons[2]->HasPicture());
  TDib empty, plain;
  Shot(*d.buttons[1], "buttonborl_none.png", empty);
  EXPECT_EQ(Count(empty, Rgb(0, 0, 0)), 0);
  EXPECT_EQ(Count(empty, kRed), 0);
  Shot(*d.buttons[2], "buttonborl_plain.png", plain);
  EXPECT_EQ(Count(plain, kRed), 0);
  EXPECT_TRUE(wt::Click(d, 903));
}

}  // namespace
