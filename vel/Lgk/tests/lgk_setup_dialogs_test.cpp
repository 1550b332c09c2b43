// The station dialog of the logic-fault control's set-up: what it shows
// for a configured station, what OK reads, and a new station named like a
// configured one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Lgk/LgkSetupDialogs.h"
#include "Lgk/LgkTable.h"
#include "qzlib/text_utils.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

class LgkStationDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    LgkStationRecord& s = table_.Station(1);
    s.valid = 1;
    std::strcpy(s.name, "Березино");
    s.delay = 5;
    s.ktsDelay = 10;
    s.controlOn = 0;
    wl::testing::BoxLog().clear();
    // Boxes posted by earlier code run in the dialog's loop: answered.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
  }
  // Runs the dialog modal; `act` sees it open and ends it.
  int Run(CCreateLGKStationDlg& d, const std::function<void(wl::TWindow&)>& act) {
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      act(w);
      if (w.IsWindow()) wl::testing::Click(w, wl::IDCANCEL);
    });
    return d.Execute();
  }
  static std::string Text(wl::TWindow& d, int id) { return wl::testing::TextOf(*wl::testing::FindControl(d, id)); }
  static void Type(wl::TWindow& d, int id, const char* text) {
    ASSERT_TRUE(wl::testing::TypeText(d, id, AnsiToUtf8(text)));
  }

  LgkTable table_{3};
};

TEST_F(LgkStationDialogTest, AConfiguredStationIsShownWithItsNameFixed) {
  CCreateLGKStationDlg d(nullptr, table_, 1);
  const int result = Run(d, [&](wl::TWindow& w) {
    EXPECT_EQ(Text(w, CCreateLGKStationDlg::kNameEdit), AnsiToUtf8("Березино"));
    EXPECT_FALSE(wl::testing::FindControl(w, CCreateLGKStationDlg::kNameEdit)->IsWindowEnabled());
    EXPECT_EQ(Text(w, CCreateLGKStationDlg::kDelayEdit), "5");
    EXPECT_EQ(Text(w, CCreateLGKStationDlg::kKtsDelayEdit), "10");
    auto* on = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(w, CCreateLGKStationDlg::kOnCheck));
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->GetCheck(), unsigned{wl::TCheckBox::BF_UNCHECKED});
    wl::testing::Click(w, CCreateLGKStationDlg::kOnCheck);
    wl::testing::Click(w, wl::IDOK);
  });
  EXPECT_EQ(result, wl::IDOK);
  EXPECT_EQ(d.Number(), 1);
  EXPECT_EQ(d.Name(), "Березино");
  EXPECT_EQ(d.Delay(), 5);
  EXPECT_EQ(d.KtsDelay(), 10);
  EXPECT_TRUE(d.On());
}

// What OK makes of the delay fields: signed integers, 0 for the rest.
TEST_F(LgkStationDialogTest, ANewStationsDelaysAreReadAsSignedNumbers) {
  struct Case {
    const char* delay;
    const char* kts;
    int32_t wantDelay, wantKts;
  } cases[] = {{"30", "-4", 30, -4}, {"abc", "", 0, 0}, {"99999999999", "7", 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.delay) + " / " + c.kts);
    CCreateLGKStationDlg d(nullptr, table_, -1);
    const int result = Run(d, [&](wl::TWindow& w) {
      EXPECT_EQ(Text(w, CCreateLGKStationDlg::kNameEdit), "");
      EXPECT_TRUE(wl::testing::FindControl(w, CCreateLGKStationDlg::kNameEdit)->IsWindowEnabled());
      Type(w, CCreateLGKStationDlg::kNameEdit, "Минск");
      if (*c.delay) Type(w, CCreateLGKStationDlg::kDelayEdit, c.delay);
      if (*c.kts) Type(w, CCreateLGKStationDlg::kKtsDelayEdit, c.kts);
      wl::testing::Click(w, wl::IDOK);
    });
    EXPECT_EQ(result, wl::IDOK);
    EXPECT_EQ(d.Number(), -1);
    EXPECT_EQ(d.Name(), "Минск");
    EXPECT_EQ(d.Delay(), c.wantDelay);
    EXPECT_EQ(d.KtsDelay(), c.wantKts);
    EXPECT_FALSE(d.On());
    for (const auto& box : wl::testing::BoxLog()) EXPECT_NE(box.caption, AnsiToUtf8("Редактирование станции"));
  }
}

TEST_F(LgkStationDialogTest, ANewStationNamedLikeAConfiguredOneAsksFirst) {
  // No keeps the dialog open; Yes then edits the configured station.
  int asked = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    if (box.caption != AnsiToUtf8("Редактирование станции")) return wl::IDOK;
    EXPECT_EQ(box.text, AnsiToUtf8("Такая станция уже есть.\nВы хотите изменить станцию?"));
    return ++asked == 1 ? wl::IDNO : wl::IDYES;
  });
  CCreateLGKStationDlg d(nullptr, table_, -1);
  const int result = Run(d, [&](wl::TWindow& w) {
    Type(w, CCreateLGKStationDlg::kNameEdit, "Березино");
    Type(w, CCreateLGKStationDlg::kDelayEdit, "12");
    wl::testing::Click(w, wl::IDOK);
    EXPECT_TRUE(w.IsWindow()) << "No keeps the dialog open";
    EXPECT_EQ(d.Number(), -1);
    wl::testing::Click(w, wl::IDOK);
  });
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(result, wl::IDOK);
  EXPECT_EQ(d.Number(), 1);
  EXPECT_EQ(d.Delay(), 12);
}

}  // namespace
