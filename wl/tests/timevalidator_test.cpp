// The time entry's validator: the range of each field and the box naming it.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "wl/editex.h"
#include "wl/timevalidator.h"

namespace {

using namespace wl;
using wltest::U8;

class TimeValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wltest::UsePacks(wltest::RealPacks());
    wt::BoxLog().clear();
    wt::BeepLog().clear();
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return IDOK; });
  }
  void TearDown() override { wt::SetMessageBoxHook(nullptr); }
};

TEST_F(TimeValidatorTest, ARefusedHourOrMinuteIsReportedWithItsRangeAndTheFieldsName) {
  struct Case {
    int kind;
    long max;
    const char* text;
    std::string box, caption;
  } cases[] = {
      {TTimeValidator::kFirstTimeKind, 23, "25", U8(u8"Неверное значение. Часы должны быть от 0 до 23"),
       U8(u8"Ошибка ввода: Прибытие")},
      {TTimeValidator::kSecondTimeKind, 59, "60", U8(u8"Неверное значение. Минуты должны быть от 0 до 59"),
       U8(u8"Ошибка ввода: Отправление")},
      {7, 59, "99", U8(u8"Неверное значение. Минуты должны быть от 0 до 59"), U8(u8"Ошибка ввода: ???")},
  };
  TWindow owner(nullptr, "time");
  ASSERT_TRUE(owner.Create());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wt::BoxLog().clear();
    wt::BeepLog().clear();
    TTimeValidator v(c.kind, 0, c.max);
    EXPECT_TRUE(v.IsValid("0"));
    EXPECT_TRUE(v.IsValid(std::to_string(c.max).c_str()));
    EXPECT_FALSE(v.IsValidInput("1:"));
    EXPECT_FALSE(v.Valid(c.text, &owner));
    ASSERT_EQ(wt::BoxLog().size(), 1u);
    EXPECT_EQ(wt::BoxLog()[0].text, c.box);
    EXPECT_EQ(wt::BoxLog()[0].caption, c.caption);
    EXPECT_EQ(wt::BoxLog()[0].type & (MB_ICONMASK | MB_TOPMOST), static_cast<unsigned>(MB_ICONERROR | MB_TOPMOST));
    EXPECT_EQ(wt::BoxLog()[0].owner, owner.GetHandle());
    EXPECT_EQ(wt::BeepLog(), std::vector<unsigned>{0});
  }
}

TEST_F(TimeValidatorTest, AnHoursFieldLeftWith25ReportsTheHoursRange) {
  TWindow row(nullptr, "row");
  row.Attr.W = 200;
  row.Attr.H = 60;
  auto* hours = new TEditEx(&row, 1124, "", 10, 10, 30, 22, 3);  // the window deletes them
  auto* minutes = new TEditEx(&row, 1125, "", 50, 10, 30, 22, 3);
  hours->SetValidator(new TTimeValidator(TTimeValidator::kFirstTimeKind, 0, 23));
  ASSERT_TRUE(row.Create());
  row.Show(SW_SHOW);
  hours->SetFocus();
  wt::Pump();
  wt::QueueKey(*hours, '2', "2");
  wt::QueueKey(*hours, '5', "5");
  wt::Pump();
  EXPECT_EQ(hours->GetText(), "25");
  minutes->SetFocus();
  wt::Pump();
  wt::Pump();
  ASSERT_EQ(wt::BoxLog().size(), 1u);
  EXPECT_EQ(wt::BoxLog()[0].text, U8(u8"Неверное значение. Часы должны быть от 0 до 23"));
  EXPECT_EQ(GetActiveWindowPtr(), hours);
}

}  // namespace
