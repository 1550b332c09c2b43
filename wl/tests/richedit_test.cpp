// The rich-text editor: formats by range, the selection in positions of
// its text, the key filter, a double click's word and the font dialog's and
// folder browser's hooks.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "wl/dialog.h"
#include "wl/fontdialog.h"
#include "wl/richedit.h"
#include "wl/testing.h"

namespace wl {
namespace {

// Counts the keys the editor was asked about and refuses Insert.
class CountingEdit : public TRichEdit {
 public:
  using TRichEdit::TRichEdit;
  // Returning false keeps the key from the editor. The count goes up first, so refused keys are
  // included; keys pressed with Shift are refused as well as Insert.
  bool EvKeyDown(unsigned key, bool shift) override {
    ++asked;
    return key != VK_INSERT && !shift;
  }
  void EvSetText() override { ++texts; }
  int asked = 0, texts = 0;
};

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TWindow>(nullptr, "rich");
    window_->Attr.W = 300;
    window_->Attr.H = 200;
    ASSERT_TRUE(window_->Create());
    edit_ = new CountingEdit(window_.get(), 10, "", 0, 0, 300, 200);
    ASSERT_TRUE(edit_->Create());
    window_->Show(SW_SHOW);
    // Lets the messages caused by creating and showing the windows be handled before a test
    // begins.
    wt::Pump();
  }
  std::unique_ptr<TWindow> window_;
  CountingEdit* edit_ = nullptr;
};

TEST_F(RichEditTest, RangesKeepTheirFormatsAndLineBreaksCountTwo) {
  edit_->SetText("ab\r\ncd ef");
  EXPECT_EQ(edit_->texts, 1);
  EXPECT_EQ(edit_->GetText(), "ab\r\ncd ef");
  // The break takes positions 2 and 3, so "cd" starts at 4, the blank is 6, "ef" is 7 and 8, and
  // the length is 9.
  EXPECT_EQ(edit_->GetTextLength(), 9);
  edit_->SetSelection(4, 6);  // "cd"
  edit_->SetSelectionColor(Rgb(255, 0, 0));
  TCharFormat bold;
  bold.color = Rgb(0, 0, 255);
  bold.bold = true;
  bold.italic = true;
  edit_->SetSelection(7, 9);  // "ef"
  edit_->SetSelectionFormat(bold);
  EXPECT_EQ(edit_->GetCharFormatAt(0).color, Rgb(0, 0, 0));
  EXPECT_EQ(edit_->GetCharFormatAt(4).color, Rgb(255, 0, 0));
  EXPECT_EQ(edit_->GetCharFormatAt(5).color, Rgb(255, 0, 0));
  // The range 4 to 6 leaves its end out: the blank at 6 keeps the default black.
  EXPECT_EQ(edit_->GetCharFormatAt(6).color, Rgb(0, 0, 0));
  const TCharFormat ef = edit_->GetCharFormatAt(8);
  EXPECT_EQ(ef.color, Rgb(0, 0, 255));
  EXPECT_TRUE(ef.bold);
  EXPECT_TRUE(ef.italic);
  int start = 0, end = 0;
  edit_->GetSelection(start, end);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(end, 9);

  // Text put in at the caret takes the format set there.
  edit_->SetSelection(9, 9);
  edit_->SetSelectionColor(Rgb(0, 128, 0));
  edit_->ReplaceSelection("\r\ngh");
  EXPECT_EQ(edit_->GetText(), "ab\r\ncd ef\r\ngh");
  // The insertion at 9 puts the break at 9 and 10, so 11 is the "g".
  EXPECT_EQ(edit_->GetCharFormatAt(11).color, Rgb(0, 128, 0));
  // An end of -1 selects up to the end of the text, which is now 9 + 4 = 13 long.
  edit_->SetSelection(0, -1);
  edit_->GetSelection(start, end);
  EXPECT_EQ(end, 13);
}

TEST_F(RichEditTest, TheKeyFilterDecidesAndADoubleClickSelectsTheWord) {
  edit_->SetText("one two three");
  edit_->SetSelection(0, 0);
  // The helper returns true for a refused key too, so the effect of the filter is read from the
  // selection.
  ASSERT_TRUE(testing::PressRichEditKey(*edit_, VK_INSERT, false));
  // Had it been let through, this key would have stretched the selection to 0 to 1.
  ASSERT_TRUE(testing::PressRichEditKey(*edit_, 0x27, true));  // Shift and Right
  int start = -1, end = -1;
  edit_->GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0) << "the refused key moved nothing";
  ASSERT_TRUE(testing::PressRichEditKey(*edit_, 0x27, false));  // Right
  edit_->GetSelection(start, end);
  EXPECT_EQ(start, 1);
  // Three keys were pressed, and the filter was asked once for each, the two refused ones
  // included.
  EXPECT_EQ(edit_->asked, 3);

  // Position 5 lies inside "two", which covers 4 to 7; the blank after the word is not selected.
  ASSERT_TRUE(testing::DoubleClickRichEdit(*edit_, 5));
  edit_->GetSelection(start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
}

TEST(FontDialogTest, TheHooksAnswerTheFontDialogAndTheFolderBrowser) {
  TFontChoice choice;
  choice.font.face = "DejaVu Sans";
  choice.font.height = -12;
  choice.color = Rgb(1, 2, 3);
  // An empty optional stands for a cancelled dialog.
  testing::SetFontDialogHook([](const TFontChoice&) { return std::optional<TFontChoice>(); });
  EXPECT_FALSE(ChooseFont(kNoHandle, choice));
  EXPECT_EQ(choice.color, Rgb(1, 2, 3)) << "a cancel keeps the choice";
  testing::SetFontDialogHook([](const TFontChoice& initial) {
    // Starts from the choice passed in, so the face and height set above carry over and just the
    // weight and colour change.
    TFontChoice c = initial;
    c.font.weight = FW_BOLD;
    c.color = Rgb(9, 9, 9);
    return std::optional<TFontChoice>(c);
  });
  EXPECT_TRUE(ChooseFont(kNoHandle, choice));
  EXPECT_EQ(choice.font.weight, FW_BOLD);
  EXPECT_EQ(choice.color, Rgb(9, 9, 9));
  testing::SetFontDialogHook(nullptr);

  std::string asked;
  testing::SetFolderBrowserHook([&](const testing::FolderBrowserRecord& r) {
    asked = r.start;
    // The title chooses the answer: "cancel" gives no folder, another title gives a fixed path.
    return r.title == "cancel" ? std::optional<std::string>() : std::optional<std::string>("/tmp/x");
  });
  EXPECT_EQ(BrowseForFolder(kNoHandle, "t", "C:\\orders"), std::optional<std::string>("/tmp/x"));
  EXPECT_EQ(asked, "C:\\orders");
  EXPECT_FALSE(BrowseForFolder(kNoHandle, "cancel", ""));
  // The hook writes to a local of this test, so it has to be removed before the test returns.
  testing::SetFolderBrowserHook(nullptr);
}

}  // namespace
}  // namespace wl
