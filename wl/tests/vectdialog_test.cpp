// The progress dialog: the gauge on its placeholder, updates at most every
// 501 ms, the percentage and the text of the gauge, and a dialog that
// neither Cancel nor the close box ends.
#include "wl/vectdialog.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/sync.h"
#include "test_support.h"
#include "testsupport/support.h"

namespace {

// A pack of a dialog with the gauge's place (control 201) and the real
// pack's percentage text.
const std::string kPack = wltest::U8(u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <stringtable language="1049">
    <string id="12948" text="%.1f%%"/>
  </stringtable>
  <dialog id="700" caption="Загрузка" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="60" style="popup caption">
    <control id="201" class="static" x="10" y="10" width="180" height="20" text="" style="left"/>
    <control id="2" class="button" x="75" y="36" width="50" height="14" text="Отмена" style="pushbutton tabstop"/>
  </dialog>
</langpack>
)");

class VectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pack_.Write("Russian.xml", kPack);
    pack_.Write("Latvian.xml", std::string(kPack).replace(kPack.find("1049"), 4, "1062"));
    wltest::UsePacks(pack_.path().string());
    dialog_ = new TVectDialog(nullptr, 700);
    ASSERT_TRUE(dialog_->Create());
    // Whatever an earlier dialog showed, the next update is shown.
    Wait();
  }
  void TearDown() override {
    if (dialog_->IsWindow()) dialog_->Destroy(0);
    delete dialog_;
    wltest::UsePacks(wltest::RealPacks());
  }
  static void Wait() { plat::Sleep(520); }

  testsupport::TempFolder pack_{"wl-vectdialog"};
  TVectDialog* dialog_ = nullptr;
};

TEST_F(VectDialogTest, TheGaugeStandsOnItsPlaceholderWithTheRangeOfPermille) {
  int min = -1, max = -1;
  dialog_->Gauge->GetRange(min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1000);
  EXPECT_EQ(dialog_->Gauge->GetValue(), 0);
  EXPECT_NE(dialog_->Attr.Style & 0x40000, 0u) << "a thick frame";
  const wl::TWindow* placeholder = nullptr;
  for (const wl::TWindow* c : dialog_->Children())
    if (c != dialog_->Gauge && c->GetId() == 201) placeholder = c;
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(dialog_->Gauge->GetWindowRect(), placeholder->GetWindowRect());
}

TEST_F(VectDialogTest, UpdatesCloserThan501MsAreDropped) {
  dialog_->SetProgress(500);
  EXPECT_EQ(dialog_->Gauge->GetValue(), 500);
  EXPECT_EQ(dialog_->Gauge->GetCaption(), "50.0%");
  plat::Sleep(100);
  dialog_->SetProgress(600, " станций");
  EXPECT_EQ(dialog_->Gauge->GetValue(), 500) << "100 ms after the last update";
  EXPECT_EQ(dialog_->Gauge->GetCaption(), "50.0%");
  // A second dialog shares the time of the last update.
  TVectDialog other(nullptr, 700);
  ASSERT_TRUE(other.Create());
  other.SetProgress(700);
  EXPECT_EQ(other.Gauge->GetValue(), 0);
  other.Destroy(0);
  Wait();
  dialog_->SetProgress(600, " станций");
  EXPECT_EQ(dialog_->Gauge->GetCaption(), "60.0% станций");
}

TEST_F(VectDialogTest, TheLargestValueWithATextShowsTheTextAlone) {
  dialog_->SetProgress(INT_MAX, "Готово");
  EXPECT_EQ(dialog_->Gauge->GetCaption(), "Готово");
}

TEST_F(VectDialogTest, CancelAndTheCloseBoxLeaveItOpen) {
  dialog_->SendMessage(wl::WM_COMMAND, wl::IDCANCEL);
  EXPECT_TRUE(dialog_->IsWindow());
  dialog_->SendMessage(wl::WM_CLOSE);
  EXPECT_TRUE(dialog_->IsWindow());
}

TEST_F(VectDialogTest, WithoutAWindowNothingIsShown) {
  TVectDialog unmade(nullptr, 700);
  unmade.SetProgress(300);
  EXPECT_EQ(unmade.Gauge->GetValue(), 0);
}

}  // namespace
