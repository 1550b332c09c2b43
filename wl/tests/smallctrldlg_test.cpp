// The small control dialog: the correction tied to the vertical slider, and
// its answers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/smallctrldlg.h"

namespace {

using namespace wl;
using wltest::U8;

constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="?" font="DejaVu Sans" size="8" x="0" y="0" width="120" height="120" style="popup caption sysmenu">
    <control id="101" class="static" x="4" y="4" width="60" height="10" text="Сдвиг"/>
    <control id="102" class="edit" x="40" y="80" width="30" height="12" text="" style="tabstop"/>
    <control id="103" class="msctls_updown32" x="70" y="80" width="10" height="12" text=""/>
    <control id="104" class="listbox" x="4" y="16" width="100" height="60" text="" style="notify"/>
    <control id="105" class="static" x="4" y="96" width="40" height="10" text="мин"/>
    <control id="106" class="static" x="60" y="4" width="40" height="10" text=""/>
    <control id="107" class="static" x="60" y="96" width="40" height="10" text=""/>
    <control id="201" class="OWL_Slider" x="4" y="16" width="20" height="60" text=""/>
    <control id="901" class="button" x="84" y="16" width="30" height="14" text="OK" style="push tabstop"/>
    <control id="902" class="button" x="84" y="34" width="30" height="14" text="Отмена" style="push tabstop"/>
  </dialog>
</langpack>
)";

class Owner : public TWindow {
 public:
  Owner() : TWindow(nullptr, "graph") {
    Attr.W = 300;
    Attr.H = 200;
  }
  std::vector<std::pair<WPARAM, LPARAM>> answers;
  LRESULT WindowProc(uint32_t msg, WPARAM wp, LPARAM lp) override {
    if (msg == kSmallCtrlAnswer) {
      answers.emplace_back(wp, lp);
      return 0;
    }
    return TWindow::WindowProc(msg, wp, lp);
  }
};

class VSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = std::make_unique<TModule>("small", folder.Write("small.xml", U8(kPack)), false);
    ASSERT_TRUE(module->IsLoaded());
    ASSERT_TRUE(owner.Create());
    owner.Show(SW_SHOW);
    dialog = std::make_unique<TSmallCtrlDlg>(&owner, 0, TResId(300), module.get());
    dialog->SetModeCaptions("Correction", "Choice");
    dialog->MoveTo(TPoint(10, 10));
    dialog->ShowDialog();
    wt::Pump();
    ASSERT_TRUE(dialog->IsWindow());
  }
  void Type(const char* typed, unsigned vk) {
    wt::QueueKey(*dialog->ValueEdit(), vk, typed);
    wt::Pump();
  }

  testsupport::TempFolder folder{"vel-wl-small"};
  std::unique_ptr<TModule> module;
  Owner owner;
  std::unique_ptr<TSmallCtrlDlg> dialog;
};

TEST_F(VSliderTest, TheCorrectionAndTheSliderFollowEachOther) {
  EXPECT_EQ(dialog->Slider()->GetPosition(), 99);
  EXPECT_EQ(dialog->ValueEdit()->GetText(), "0");
  EXPECT_EQ(dialog->GetCaption(), "Correction");
  struct Case {
    const char* text;  // typed into an empty edit
    const char* shown;
    int position;
  } cases[] = {{"5", "+5", 94}, {"-7", "-7", 106}, {"0", "0", 99}, {"42", "+42", 57}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dialog->ValueEdit()->SetText("");
    EXPECT_EQ(dialog->Slider()->GetPosition(), 99) << "an empty edit centres the slider";
    dialog->ValueEdit()->SetFocus();
    wt::Pump();
    for (const char* p = c.text; *p; ++p) Type(std::string(1, *p).c_str(), *p == '-' ? 0 : static_cast<unsigned>(*p));
    EXPECT_EQ(dialog->ValueEdit()->GetText(), c.shown);
    EXPECT_EQ(dialog->Slider()->GetPosition(), c.position);
  }
  // The slider's ends: the top is +99, the bottom -99.
  dialog->Slider()->SetFocus();
  wt::QueueKey(*dialog->Slider(), 0x24);  // Home
  wt::Pump();
  EXPECT_EQ(dialog->Slider()->GetPosition(), 0);
  EXPECT_EQ(dialog->ValueEdit()->GetText(), "+99");
  wt::QueueKey(*dialog->Slider(), 0x23);  // End
  wt::Pump();
  EXPECT_EQ(dialog->Slider()->GetPosition(), 198);
  EXPECT_EQ(dialog->ValueEdit()->GetText(), "-99");
}

TEST_F(VSliderTest, TheDialogAnswersItsOwnerAndHides) {
  struct Case {
    const char* what;
    std::function<void(TSmallCtrlDlg&)> act;
    WPARAM answer;
  } cases[] = {
      {"OK", [](TSmallCtrlDlg& d) { wt::Click(d, TSmallCtrlDlg::kOkId); }, 1},
      {"Cancel", [](TSmallCtrlDlg& d) { wt::Click(d, TSmallCtrlDlg::kCancelId); }, 0},
      {"a right click into a control",
       [](TSmallCtrlDlg& d) {
         wt::QueueMouseButton(*d.ValueEdit(), TPoint(3, 3), MK_RBUTTON, true, MK_RBUTTON);
       },
       0},
      {"a right click into the dialog",
       [](TSmallCtrlDlg& d) { wt::QueueMouseButton(d, TPoint(2, 2), MK_RBUTTON, true, MK_RBUTTON); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.answers.clear();
    dialog->ShowDialog();
    wt::Pump();
    c.act(*dialog);
    wt::Pump();
    wt::Pump();
    EXPECT_EQ(owner.answers, (std::vector<std::pair<WPARAM, LPARAM>>{{c.answer, 0}}));
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(dialog->IsWindow()) << "the dialog stays for the next question";
  }
}

TEST_F(VSliderTest, TheChoiceModeShowsOnlyTheList) {
  dialog->SetMode(1);
  wt::Pump();
  EXPECT_EQ(dialog->GetCaption(), "Choice");
  EXPECT_TRUE(dialog->List()->IsWindowVisible());
  EXPECT_FALSE(dialog->ValueEdit()->IsWindowVisible());
  EXPECT_FALSE(dialog->Slider()->IsWindowVisible());
  owner.answers.clear();
  wt::Click(*dialog, TSmallCtrlDlg::kOkId);
  wt::Pump();
  EXPECT_EQ(owner.answers, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 1}})) << "the answer carries the mode";
  dialog->ShowDialog();
  dialog->SetMode(0);
  wt::Pump();
  EXPECT_TRUE(dialog->ValueEdit()->IsWindowVisible());
  EXPECT_FALSE(dialog->List()->IsWindowVisible());
}

}  // namespace
