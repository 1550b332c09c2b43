// The operator's logon dialog over the workstation's user list: the
// current operator selected at the start, a wrong password refused with the
// dialog kept open, the right one making the chosen operator current.
#include "Net/Logon.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "qzlib/Qz_class.h"
#include "qzlib/trace.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

std::vector<std::string> g_messageBar;

class LogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    HeapFreeBlock(UserList());
    UserList() = nullptr;
    clerk_ = AddUser(NewUserRow("Пользователь", "", 0));
    chief_ = AddUser(NewUserRow("Начальник", "пароль-7", 31));
    SetCurrentUserId(clerk_);
    g_messageBar.clear();
    SetMessageBarHook([](const std::string& text) { g_messageBar.push_back(text); });
  }
  void TearDown() override {
    SetMessageBarHook(nullptr);
    wl::testing::SetModalHook(nullptr);
    HeapFreeBlock(UserList());
    UserList() = nullptr;
    SetCurrentUserId(0);
  }
  // The test's texts are the program's 1251 bytes; the keyboard types UTF-8.
  // Runs the dialog modal; `act` sees it open, and what is still open after
  // it is cancelled.
  int Run(const std::function<void(TLogonDialog&)>& act) {
    TLogonDialog d(nullptr);
    wl::testing::SetModalHook([&](wl::TWindow&) {
      act(d);
      if (d.IsWindow()) wl::testing::Click(d, TLogonDialog::kCancel);
    });
    return d.Execute();
  }
  static void Choose(TLogonDialog& d, const char* name) {
    for (int i = 0; i < d.List().GetCount(); ++i)
      if (d.List().GetString(i) == name) d.List().SetSelIndex(i);
  }

  int32_t clerk_ = 0, chief_ = 0;
};

TEST_F(LogonTest, OpeningSelectsTheCurrentOperatorAndNamesItOnTheMessageBar) {
  const int result = Run([&](TLogonDialog& d) {
    ASSERT_EQ(d.List().GetCount(), 2);
    EXPECT_EQ(d.List().GetItemData(0), clerk_);
    EXPECT_EQ(d.List().GetItemData(1), chief_);
    EXPECT_EQ(d.List().GetSelIndex(), 0);
  });
  EXPECT_EQ(result, TLogonDialog::kCancel);
  ASSERT_EQ(g_messageBar.size(), 1u);
  EXPECT_EQ(g_messageBar[0], "Текущий оператор: Пользователь");
  EXPECT_EQ(CurrentUserId(), clerk_) << "Cancel changes nothing";
}

// Each wrong password keeps the dialog open with the field emptied and the
// operator as it was; the right one then makes the chosen operator current
// and ends the dialog with 901.
TEST_F(LogonTest, OnlyTheChosenOperatorsPasswordMakesItCurrent) {
  bool stayedOpen = true;
  const int result = Run([&](TLogonDialog& d) {
    Choose(d, "Начальник");
    for (const char* wrong : {"", "пароль", "пароль-77", "ПАРОЛЬ-7"}) {
      ASSERT_TRUE(wl::testing::TypeText(d, TLogonDialog::kPassword, plat::ToUtf8(wrong)));
      wl::testing::Click(d, TLogonDialog::kOk);
      stayedOpen = stayedOpen && d.IsWindow() && d.Password().GetText().empty() && CurrentUserId() == clerk_;
    }
    ASSERT_TRUE(wl::testing::TypeText(d, TLogonDialog::kPassword, plat::ToUtf8("пароль-7")));
    wl::testing::Click(d, TLogonDialog::kOk);
  });
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(result, TLogonDialog::kOk);
  EXPECT_EQ(CurrentUserId(), chief_);
  ASSERT_FALSE(g_messageBar.empty());
  EXPECT_EQ(g_messageBar.back(), "Текущий оператор: Начальник");
  for (const std::string& line : g_messageBar) EXPECT_EQ(line.find("пароль"), std::string::npos) << line;
}

// With nothing chosen OK ends the dialog and nothing changes; the field
// takes at most the stored password's 19 characters.
TEST_F(LogonTest, NothingChosenChangesNothingAndTheFieldHoldsNineteenCharacters) {
  size_t typed = 0;
  const int result = Run([&](TLogonDialog& d) {
    ASSERT_TRUE(wl::testing::TypeText(d, TLogonDialog::kPassword, std::string(25, 'x')));
    typed = d.Password().GetText().size();
    d.List().SetSelIndex(-1);
    wl::testing::Click(d, TLogonDialog::kOk);
  });
  EXPECT_EQ(typed, TLogonDialog::kPasswordChars);
  EXPECT_EQ(result, TLogonDialog::kOk);
  EXPECT_EQ(CurrentUserId(), clerk_);
}

}  // namespace
