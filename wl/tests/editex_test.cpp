// Edits of a row of fields: the steps to the neighbouring field that the
// keys and typing ask for, and the report of a refused text when the user
// leaves the field.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "wl/editex.h"
#include "wl/msgbox.h"
#include "wl/validator.h"

namespace {

using namespace wl;

// A row of two two-digit fields (11, 12), a Cancel button and a window
// that records the steps its fields ask for.
class FieldRow : public TWindow {
 public:
  FieldRow() : TWindow(nullptr, "fields") {
    Attr.W = 300;
    Attr.H = 120;
    first = new TEditEx(this, 11, "", 10, 10, 40, 22, 3);  // the window deletes its children
    second = new TEditEx(this, 12, "", 60, 10, 40, 22, 3);
    cancel = new TButton(this, IDCANCEL, "Cancel", 10, 60, 80, 26);
  }
  TEditEx* first;
  TEditEx* second;
  TButton* cancel;
  std::vector<std::pair<WPARAM, LPARAM>> steps;

 private:
  LRESULT Step(WPARAM wp, LPARAM lp) {
    steps.emplace_back(wp, lp);
    return 0;
  }
  DECLARE_RESPONSE_TABLE(FieldRow);
};
DEFINE_RESPONSE_TABLE1(FieldRow, TWindow, EvMessage(EditFieldStep, &FieldRow::Step))

// Hours from 0 to 23, reporting a refused text with a box.
class HoursValidator : public TRangeValidator {
 public:
  HoursValidator() : TRangeValidator(0, 23) {}
  void Error(TWindow* owner) override { MessageBox(owner ? owner->GetHandle() : kNoHandle, "0..23", "hours", MB_OK); }
};

class EditExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::BoxLog().clear();
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return IDOK; });
    ASSERT_TRUE(row.Create());
    row.Show(SW_SHOW);
    row.BringToForeground();
    wt::Pump();
  }
  void TearDown() override { wt::SetMessageBoxHook(nullptr); }

  // Gives the first field the focus with `text` in it and the caret at `caret`.
  void Prepare(const char* text, int caret) {
    row.first->SetText(text);
    row.first->SetFocus();
    wt::Pump();
    row.first->SetSelection(caret, caret);
    row.steps.clear();
  }
  void Key(unsigned vk, const std::string& typed = {}) {
    wt::QueueKey(*row.first, vk, typed);
    wt::Pump();
    wt::Pump();  // the steps that typing posts
  }
  int Caret() {
    int start = 0, end = 0;
    row.first->GetSelection(start, end);
    return end;
  }

  FieldRow row;
};

TEST_F(EditExTest, KeysAndTypingStepToTheNeighbouringFieldAtTheFieldsEnds) {
  using Steps = std::vector<std::pair<WPARAM, LPARAM>>;
  const Steps next{{kFieldStepNext, 11}}, previous{{kFieldStepPrevious, 11}}, none;
  struct Case {
    const char* what;
    const char* text;
    int caret;
    unsigned vk;
    const char* typed;
    Steps steps;
    const char* textAfter;
    int caretAfter;
  } cases[] = {
      {"the first digit", "", 0, '1', "1", none, "1", 1},
      {"the second digit fills the field", "1", 1, '2', "2", next, "12", 2},
      {"a digit typed before the last one leaves the caret short of the end", "2", 0, '1', "1", none, "12", 1},
      {"Backspace in an empty field", "", 0, VK_BACK, "\b", previous, "", 0},
      {"Backspace at the start of a field", "12", 0, VK_BACK, "\b", previous, "12", 0},
      {"Backspace after a digit deletes it", "12", 2, VK_BACK, "\b", none, "1", 1},
      {"Left after the first digit moves the caret", "12", 1, VK_LEFT, "", none, "12", 0},
      {"Left at the start", "12", 0, VK_LEFT, "", previous, "12", 0},
      {"Right at the end of a field that is not full", "1", 1, VK_RIGHT, "", none, "1", 1},
      {"Right onto the end of a full field", "12", 1, VK_RIGHT, "", next, "12", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare(c.text, c.caret);
    Key(c.vk, c.typed);
    EXPECT_EQ(row.steps, c.steps);
    EXPECT_EQ(row.first->GetText(), c.textAfter);
    EXPECT_EQ(Caret(), c.caretAfter);
  }
}

TEST_F(EditExTest, TheFocusSelectsTheWholeText) {
  row.first->SetText("17");
  row.second->SetFocus();
  wt::Pump();
  row.first->SetFocus();
  wt::Pump();
  int start = -1, end = -1;
  row.first->GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
  EXPECT_EQ(row.first->CaretColumn(), 3);
}

TEST_F(EditExTest, ARefusedTextIsReportedWhenTheFocusGoesToAnotherFieldButNotToCancel) {
  row.first->SetValidator(new HoursValidator);
  // The focus moves as a click on the control moves it.
  Prepare("25", 2);
  row.cancel->SetFocus();
  wt::Pump();
  wt::Pump();
  EXPECT_TRUE(wt::BoxLog().empty()) << "leaving towards Cancel reports nothing";
  EXPECT_EQ(GetActiveWindowPtr(), row.cancel);

  Prepare("25", 2);
  row.second->SetFocus();
  wt::Pump();
  wt::Pump();
  ASSERT_EQ(wt::BoxLog().size(), 1u);
  EXPECT_EQ(wt::BoxLog()[0].text, "0..23");
  EXPECT_EQ(wt::BoxLog()[0].owner, row.first->GetHandle());
  EXPECT_EQ(GetActiveWindowPtr(), row.first) << "the focus comes back to the refused field";

  // A valid text leaves without a word.
  wt::BoxLog().clear();
  Prepare("23", 2);
  row.second->SetFocus();
  wt::Pump();
  wt::Pump();
  EXPECT_TRUE(wt::BoxLog().empty());
  EXPECT_EQ(GetActiveWindowPtr(), row.second);
}

TEST_F(EditExTest, AKeyTheKeyDownHandlerKeepsTypesNothing) {
  // A field that keeps every digit key for itself.
  class KeepsDigits : public TEditEx {
   public:
    using TEditEx::TEditEx;
    std::vector<unsigned> kept;
    void EvKeyDown(unsigned key, unsigned repeat, unsigned flags) override {
      if (key >= '0' && key <= '9') kept.push_back(key);
      else TEditEx::EvKeyDown(key, repeat, flags);
    }
  };
  auto* keeper = new KeepsDigits(&row, 13, "", 110, 10, 40, 22, 3);
  ASSERT_TRUE(keeper->Create());
  keeper->SetFocus();
  wt::Pump();
  wt::QueueKey(*keeper, '4', "4");
  wt::QueueKey(*keeper, 0, "+");
  wt::Pump();
  EXPECT_EQ(keeper->kept, std::vector<unsigned>{'4'});
  EXPECT_EQ(keeper->GetText(), "+");
}

}  // namespace

// A window that records the focus notices of its fields.
class NoticedFields : public TWindow {
 public:
  NoticedFields() : TWindow(nullptr, "noticed") {
    Attr.W = 200;
    Attr.H = 60;
    first = new TEditEx(this, 21, "", 10, 10, 40, 22, 3);
    second = new TEditEx(this, 22, "", 60, 10, 40, 22, 3);
    first->SetFocusNotify(true);
  }
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND && (wParam >> 16) != EN_CHANGE) notices.push_back(wParam);
    return TWindow::WindowProc(msg, wParam, lParam);
  }
  TEditEx* first;
  TEditEx* second;
  std::vector<WPARAM> notices;
};

TEST(EditExNotices, AFieldThatAsksForFocusNoticesReportsGettingAndLosingTheFocus) {
  NoticedFields w;
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  w.BringToForeground();
  wt::Pump();
  w.first->SetFocus();
  wt::Pump();
  w.second->SetFocus();
  wt::Pump();
  w.second->SetFocus();
  wt::Pump();
  const std::vector<WPARAM> want{MakeWParam(21, EN_SETFOCUS), MakeWParam(21, EN_KILLFOCUS)};
  EXPECT_EQ(w.notices, want) << "the field without notices tells nothing";
}

namespace {

// A field whose key-downs of digits are dispatched and typed at once, and
// whose key-down handler keeps every key for itself.
class PreProcessingField : public wl::TEditEx {
 public:
  PreProcessingField(wl::TWindow* parent) : wl::TEditEx(parent, 21, "", 10, 10, 40, 22, 3) {}
  bool PreProcessMsg(wl::MSG& msg) override {
    seen.push_back(unsigned(msg.wParam));
    if (msg.message != wl::WM_KEYDOWN || msg.wParam < '0' || msg.wParam > '9') return wl::TEditEx::PreProcessMsg(msg);
    TranslateAndDispatch(msg);
    return true;
  }
  void EvKeyDown(unsigned key, unsigned, unsigned) override { keys.push_back(key); }
  std::vector<unsigned> seen, keys;
};

TEST(EditExPreProcess, ADigitIsTypedThoughItsKeyDownIsKeptAndOtherKeysAreNot) {
  wl::TWindow parent(nullptr, "field");
  parent.Attr.W = 200;
  parent.Attr.H = 60;
  auto* field = new PreProcessingField(&parent);  // the parent deletes it
  ASSERT_TRUE(parent.Create());
  struct Case {
    unsigned vk;
    const char* typed;
    const char* text;
  } cases[] = {{'4', "4", "4"}, {'A', "a", ""}, {wl::VK_LEFT, "", ""}, {'0', "0", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    field->SetText("");
    field->seen.clear();
    field->keys.clear();
    wt::QueueKey(*field, c.vk, c.typed);
    wt::Pump();
    EXPECT_EQ(field->seen, std::vector<unsigned>{c.vk}) << "every key-down passes the pre-processing";
    EXPECT_EQ(field->keys, std::vector<unsigned>{c.vk}) << "and reaches the key-down handler once";
    EXPECT_EQ(field->GetText(), c.text);
  }
}

}  // namespace
