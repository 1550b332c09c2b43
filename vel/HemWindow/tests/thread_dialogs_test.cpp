// The mark text dialog and the train-number choice, run modally as the
// graph runs them.
#include <cstring>
#include <functional>
#include <string>

#include "Dspr/WarningRecord.h"
#include "HemWindow/HemThreadDialogs.h"
#include "Net/HemNetState.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace {

namespace wt = wl::testing;

// Runs each modal dialog through a hook that reads its controls and clicks a button, then checks
// what Execute returned. The mark text tests share record_, whose text lies in a block known by
// number, so an unchanged number shows that nothing was stored. Whether that text may be edited
// depends on the station table and on HemNetState, which outlive a test and are therefore set and
// cleared by the fixture. The placement of a dialog is checked by plain calculation, with no
// window.
constexpr int32_t A = 12340, B = 12350;

class ThreadDialogsTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
    // The polygon of the two stations the records name.
    StationTable() = {Station("Первая", A, 1), Station("Вторая", B, 2)};
    // Reset after the table is filled, and again after TearDown empties it, so that no lookup
    // answers from earlier stations.
    ResetStationIdentityCaches();
    HemNetState::Instance().Clear();
    wt::BoxLog().clear();
    // The answer is read when the box comes up, not when the hook is set, so a test can change
    // boxAnswer_ between two clicks.
    wt::SetMessageBoxHook([this](const wt::BoxRecord&) { return boxAnswer_; });
    record_ = FreshWarningRecord();
    record_.Type = 4;
    record_.EsrOne = A;
    record_.EsrTwo = B;
  }
  // Both hooks are removed before the fixture goes, since the box hook holds this and the modal
  // hook holds locals of a test that has ended.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    wt::SetMessageBoxHook(nullptr);
    HemNetState::Instance().Clear();
    StationTable().clear();
    ResetStationIdentityCaches();
    HemGameTest::TearDown();
  }
  static StationRecord Station(const char* name, int32_t code, uint8_t number) {
    StationRecord s{};
    std::strcpy(s.StationName, name);
    s.EsrCode = code;
    s.Number = number;
    return s;
  }
  // Passes act the dialog object itself, so tests reach TextLimit without a cast. act runs only
  // while the hook's window exists, and it has to close the dialog, otherwise Execute would not
  // return through it.
  int RunComment(std::function<void(TCommentDialog&)> act) {
    TCommentDialog dialog(nullptr, record_, "Редактирование пометки на ГИД");
    wt::SetModalHook([&](wl::TWindow& w) {
      if (w.IsWindow()) act(dialog);
    });
    return dialog.Execute();
  }
  static wl::TEdit& Edit(wl::TWindow& w) { return *dynamic_cast<wl::TEdit*>(wt::FindControl(w, 102)); }
  static wl::TCheckBox& Check(wl::TWindow& w) { return *dynamic_cast<wl::TCheckBox*>(wt::FindControl(w, 101)); }

  WarningRecord record_{};
  // No is the default, so an unexpected question is declined and does not store anything.
  int boxAnswer_ = wl::IDNO;
};

TEST_F(ThreadDialogsTest, TheEditTakesAsMuchAsThePresentTextBlockAndOkStoresItWithTheFlag) {
  // The limit counts the terminator and is at least 2048: 10 characters still get 2048, while 3000
  // need 3001.
  struct Case {
    size_t length;
    unsigned limit;
  } const cases[] = {{0, 2048}, {10, 2048}, {3000, 3001}};
  for (const Case& c : cases) {
    const std::string text(c.length, 'a');
    SetWarningCommentBlock(record_, NewWarningComment(text));
    // Cleared so that the flag found afterwards can only come from the click on the check box and
    // the store.
    record_.Flags = 0;
    std::string shown;
    unsigned limit = 0;
    const int answer = RunComment([&](TCommentDialog& d) {
      limit = d.TextLimit();
      shown = Edit(d).GetText();
      Edit(d).SetText((text + "bc").c_str());
      EXPECT_TRUE(wt::Click(d, 101));
      EXPECT_TRUE(wt::Click(d, 901));
    });
    EXPECT_EQ(answer, kCommentStored);
    EXPECT_EQ(limit, c.limit) << c.length;
    EXPECT_EQ(shown, text);
    // What does not fit the limit is cut at it.
    EXPECT_EQ(WarningCommentText(record_), (text + "bc").substr(0, c.limit - 1)) << c.length;
    EXPECT_EQ(record_.Flags & kWarningTextShown, kWarningTextShown);
  }
}

TEST_F(ThreadDialogsTest, AnEmptyTextIsStoredOnlyWhenTheQuestionIsAnsweredYes) {
  const uint32_t before = NewWarningComment("старый");
  SetWarningCommentBlock(record_, before);
  bool openAfterNo = false;
  uint32_t blockAfterNo = 0;
  const int answer = RunComment([&](TCommentDialog& d) {
    EXPECT_TRUE(wt::Click(d, 904));  // clear
    EXPECT_EQ(Edit(d).GetText(), "");
    EXPECT_TRUE(wt::Click(d, 101));  // the flag off: an empty text leaves it
    boxAnswer_ = wl::IDNO;
    EXPECT_TRUE(wt::Click(d, 901));
    // Taken inside the hook, between the two answers, because after Execute the window is gone and
    // the record holds the final state.
    openAfterNo = d.IsWindow();
    blockAfterNo = WarningCommentBlock(record_);
    boxAnswer_ = wl::IDYES;
    EXPECT_TRUE(wt::Click(d, 901));
  });
  EXPECT_TRUE(openAfterNo);
  EXPECT_EQ(blockAfterNo, before);
  EXPECT_EQ(answer, kCommentStored);
  // Each OK on an empty text asks again, so the No and the Yes leave two entries.
  ASSERT_EQ(wt::BoxLog().size(), 2u);
  EXPECT_EQ(qz::Value(wt::BoxLog()[0].text), plat::ToUtf8("Отсутствует текст пометки. Сохранить без ввода текста?"));
  EXPECT_EQ(wt::BoxLog()[0].caption, plat::ToUtf8(ResourceText(kTextHemCommentEmptyCaption).narrow));
  EXPECT_NE(WarningCommentBlock(record_), before);
  EXPECT_EQ(WarningCommentSize(record_), 1);  // the terminator alone
  // The click on 101 had cleared the box, yet the flag is still set: storing an empty text does
  // not carry the box over.
  EXPECT_EQ(record_.Flags & kWarningTextShown, kWarningTextShown);
}

TEST_F(ThreadDialogsTest, ARecordThisPlaceMayNotChangeOpensWithTheTextDisabledAndOkKeepsItsText) {
  struct Case {
    const char* what;
    uint8_t type;
    bool peerGoverns;
    int32_t second;
  } const cases[] = {
      {"a mark on a span a peer governs", 4, true, B},
      {"a kind no warning has", 3, false, B},
      {"a mark on a span to a station outside the polygon", 4, false, 99999},
  };
  for (const Case& c : cases) {
    HemNetState& st = HemNetState::Instance();
    // Starts each case without a peer, otherwise the first case's peer could disable the edit in
    // the later ones and hide their own reason.
    st.Clear();
    if (c.peerGoverns) {
      st.SetPeer(Nx_ChanId_t{0x0100007F, 9002}, 0);
      // The only own station listed is neither A nor B, so the whole span falls to the peer.
      st.OwnStations.push_back({99990, 0x18});
    }
    record_.Type = c.type;
    record_.EsrTwo = c.second;
    SetWarningCommentBlock(record_, NewWarningComment("текст"));
    // Both start as true, so a hook that never ran fails the test.
    bool editEnabled = true, checkEnabled = true;
    const int answer = RunComment([&](TCommentDialog& d) {
      editEnabled = Edit(d).IsWindowEnabled();
      checkEnabled = Check(d).IsWindowEnabled();
      EXPECT_TRUE(wt::Click(d, 901));
    });
    EXPECT_FALSE(editEnabled) << c.what;
    EXPECT_FALSE(checkEnabled) << c.what;
    // OK answers kCommentStored even when nothing could be edited, so a caller cannot tell from
    // the answer that the text changed.
    EXPECT_EQ(answer, kCommentStored) << c.what;
    EXPECT_EQ(WarningCommentText(record_), "текст") << c.what;
  }
}

TEST_F(ThreadDialogsTest, CancelLeavesTheRecordAsItWas) {
  const uint32_t before = NewWarningComment("текст");
  SetWarningCommentBlock(record_, before);
  // Two ways out are tried: the dialog's button 906, and a bare IDCANCEL command sent without any
  // button.
  for (int how : {906, static_cast<int>(wl::IDCANCEL)}) {
    const int answer = RunComment([&](TCommentDialog& d) {
      EXPECT_TRUE(Edit(d).IsWindowEnabled());
      Edit(d).SetText("другой");
      EXPECT_TRUE(wt::Click(d, 101));
      if (how == 906)
        EXPECT_TRUE(wt::Click(d, 906));
      else
        d.SendMessage(wl::WM_COMMAND, wl::IDCANCEL, 0);
    });
    EXPECT_EQ(answer, kCommentCancelled);
    EXPECT_EQ(WarningCommentBlock(record_), before);
    // The box was clicked too, so the flags must still be those of a fresh record.
    EXPECT_EQ(qz::Value(record_.Flags), kWarningFreshFlags);
  }
}

// ---- the train-number choice ----

struct Shown {
  // Filled inside the hook, because the controls can be read only while the window exists.
  std::string caption, question, first, second;
  bool visible[6] = {};
};
// The order matters: the first three buttons belong to mode 3 and the last three to the join
// modes, and the visibility check relies on that split.
constexpr int kChoiceButtons[6] = {920, 921, 902, 101, 102, 103};

TEST_F(ThreadDialogsTest, TheChoiceShowsTheButtonsOfItsModeAndAnswersByButton) {
  // The answer is not always the id of the clicked control: 102 answers 923, and 103 answers 902,
  // the same as button 902 in mode 3.
  struct Case {
    int32_t mode;
    int click;
    int answer;
  } const cases[] = {
      {3, 920, 920}, {3, 921, 921}, {3, 902, 902}, {1, 101, 101}, {1, 102, 923}, {1, 103, 902}, {2, 102, 923},
  };
  for (const Case& c : cases) {
    Shown s;
    wt::SetModalHook([&](wl::TWindow& w) {
      if (!w.IsWindow()) return;
      s.caption = w.GetCaption();
      s.question = wt::TextOf(*wt::FindControl(w, 160));
      s.first = wt::TextOf(*wt::FindControl(w, 101));
      s.second = wt::TextOf(*wt::FindControl(w, 102));
      for (int i = 0; i < 6; ++i) s.visible[i] = wt::FindControl(w, kChoiceButtons[i])->IsWindowVisible();
      EXPECT_TRUE(wt::Click(w, c.click));
    });
    TCombineThreadsDialog dialog(HEM_global(), c.mode, 2001, 2002, wl::TRect{}, nullptr);
    EXPECT_EQ(dialog.Execute(), c.answer) << c.mode << " " << c.click;
    const bool cut = c.mode == 3;
    EXPECT_EQ(s.caption, ResourceText(cut ? kTextHemCutChoiceCaption : kTextHemJoinChoiceCaption).narrow);
    EXPECT_EQ(s.question,
              plat::ToUtf8(ResourceText(cut ? kTextHemCutChoiceQuestion : kTextHemJoinChoiceQuestion).narrow));
    // In mode 3 the buttons at 0 to 2 must show and 3 to 5 must not; in the join modes it is the
    // other way round.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.visible[i], (i < 3) == cut) << kChoiceButtons[i];
    if (!cut) {
      EXPECT_EQ(s.first, plat::ToUtf8("№ 2001"));
      EXPECT_EQ(s.second, plat::ToUtf8("№ 2002"));
    }
  }
}

// A gap of 5 is kept. Right of {700, 300, 900, 400} would end at 900 + 5 + 200 = 1105, past 1000,
// so the dialog goes below: x = 800 - 100 = 700, y = 400 + 5 = 405. To the right it lines up with
// the rectangle's top, to the left it is centred on its height: 405 - 50 = 355. A top of 750 is
// pulled up to 800 - 100 = 700 to stay inside, and an empty rectangle gives the mouse point plus
// 10.
TEST(CorrectPosDialog, TheDialogGoesBesideTheRectangleWhereItFits) {
  const wl::TRect parent{0, 0, 1000, 800};
  const wl::TSize size{200, 100};
  struct Case {
    const char* what;
    wl::TRect avoid;
    wl::TPoint at;
  } const cases[] = {
      {"room on the right", {100, 300, 300, 400}, {305, 300}},
      {"at the right edge: below, centred under it", {700, 300, 900, 400}, {700, 405}},
      {"at the right and bottom edges: above", {700, 690, 900, 790}, {700, 585}},
      {"no room right, below or above: left", {700, 50, 900, 760}, {495, 355}},
      {"no room anywhere: over its bottom-right corner", {50, 50, 950, 760}, {750, 660}},
      {"beside it but kept inside the parent", {100, 750, 300, 800}, {305, 700}},
      {"nothing to avoid: beside the mouse", {}, {510, 410}},
  };
  for (const Case& c : cases) {
    const wl::TPoint p = THemCorrectPosDialog::ChoosePlace(c.avoid, size, parent, {500, 400});
    EXPECT_EQ(p.x, c.at.x) << c.what;
    EXPECT_EQ(p.y, c.at.y) << c.what;
  }
}

TEST_F(ThreadDialogsTest, EditQuestionShowsTheQuestionOfItsModeAndAnswersByButton) {
  struct Case {
    int32_t mode;
    int button;
    const char8_t* text;
  } const cases[] = {
      {0, wl::IDOK, u8"Сохранить изменённые времена нити?"},
      {3, wl::IDCANCEL, u8"Разрезать нитку в отмеченных точках?"},
      {4, wl::IDOK, u8"Удалить нить?"},
      {6, wl::IDCANCEL, u8"Часть нити лежит на станциях смежного АРМа. Удалить только свою часть?"},
  };
  for (const Case& c : cases) {
    std::string shown;
    wt::SetModalHook([&](wl::TWindow& w) {
      wl::TWindow* q = wt::FindControl(w, 160);
      // A missing control yields a readable placeholder, so the comparison below fails with a
      // clear text.
      shown = q ? wt::TextOf(*q) : "<no static 160>";
      EXPECT_TRUE(wt::Click(w, c.button));
    });
    TEditQuestionDialog dialog(HEM_global(), c.mode, wl::TRect{}, nullptr);
    EXPECT_EQ(dialog.Execute(), c.button) << "mode " << c.mode;
    EXPECT_EQ(shown, reinterpret_cast<const char*>(c.text)) << "mode " << c.mode;
    // Text ids run in step with the mode, so mode 4 takes 12384; a new mode needs its text at the
    // matching id.
    EXPECT_EQ(TEditQuestionDialog::QuestionText(c.mode), 12380u + uint32_t(c.mode));
  }
}

TEST_F(ThreadDialogsTest, EditQuestionOfAnUnknownModeOpensNothingLogsAndAnswersNo) {
  // Mode 7 comes twice to show that a repeat is not logged again. With two requests per round
  // there are six in all, and two log entries.
  for (int32_t mode : {7, -1, 7}) {
    bool opened = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      opened = true;
      // Should a dialog open after all, this closes it, so the test fails and does not hang.
      wt::Click(w, wl::IDOK);
    });
    TEditQuestionDialog dialog(HEM_global(), mode, wl::TRect{}, nullptr);
    EXPECT_EQ(dialog.Execute(), wl::IDCANCEL) << "mode " << mode;
    EXPECT_EQ(HemAskQuestion(HEM_global(), mode), wl::IDCANCEL) << "mode " << mode;
    EXPECT_FALSE(opened) << "mode " << mode;
  }
  const std::string err = SeriousErr();
  size_t seven = 0;
  // Counts every mention of the dialog, not only those of mode 7: one for 7 and one for -1 make
  // the expected 2.
  for (size_t at = err.find("EdQstDlg"); at != std::string::npos; at = err.find("EdQstDlg", at + 1)) ++seven;
  EXPECT_EQ(seven, 2u) << "each unknown mode told once:\n" << err;
}

}  // namespace
