// The reason catalogue, the warning's title and the two views of a warning.
#include <cstring>
#include <string>

#include "Dspr/WarningReasons.h"
#include "Dspr/WarningServices.h"
#include "vel/CommandIds.h"
#include "warn_fixture.h"
#include "wl/treewindow.h"
#include "qzlib/Packed.h"

namespace {

// The catalogue is one flat list in which an entry with code 0 is a group's header and opens that
// group. The 259 entries are thus 15 headers and 244 reasons.
TEST(ReasonCatalogueTest, FifteenGroupsInTheirOrderEveryEntryWithItsTextInBothPacks) {
  const auto& all = ReasonCatalogue();
  ASSERT_EQ(all.size(), 259u);
  std::vector<std::vector<int32_t>> groups;
  for (const ReasonEntry& e : all) {
    // The list must begin with a header. A reason in first place would call back() on an empty
    // vector.
    if (e.code == 0) groups.emplace_back();
    else groups.back().push_back(e.code);
  }
  ASSERT_EQ(groups.size(), 15u);
  EXPECT_EQ(groups[0].front(), 101);
  EXPECT_EQ(groups[0].back(), 122);
  EXPECT_EQ(groups[0].size(), 22u);
  // Codes inside a group need not be consecutive: this one goes from 1004 to 1100, and the last
  // group leaves out 1606.
  EXPECT_EQ(groups[9], (std::vector<int32_t>{1001, 1002, 1003, 1004, 1100, 1101, 1102, 1103, 1104, 1105, 1106}));
  EXPECT_EQ(groups[14], (std::vector<int32_t>{1601, 1602, 1603, 1604, 1605, 1607, 1700, 1701, 1702, 1703, 1704, 1705}));
  for (uint16_t language : {uint16_t(38), uint16_t(25)}) {
    LoadLanguage(language);
    // The texts come from the loaded language, so they are read again after each change of
    // language.
    ReadReasonTexts();
    for (const ReasonEntry& e : ReasonCatalogue()) {
      EXPECT_NE(e.shortText[0], '\0') << "code " << e.code << " language " << language;
      // A header has only its short text, a reason has both, and the equality checks both
      // directions at once.
      EXPECT_EQ(e.code == 0, e.longText[0] == '\0') << "code " << e.code << " language " << language;
    }
  }
}

TEST(ReasonCatalogueTest, ReasonTextIsTheLabelAndTheReasonOrFalseWithAnEmptyBuffer) {
  LoadLanguage(25);
  const std::string label = ResourceText(kTextDelayReasonPrefix).narrow;
  ReadReasonTexts();
  std::string reason101;
  for (const ReasonEntry& e : ReasonCatalogue())
    if (e.code == 101) reason101 = e.longText;
  ASSERT_FALSE(reason101.empty());
  // With a label of L characters, a buffer of L + 4 holds the label, three characters of the
  // reason and the terminator. L + 1 still holds the label alone and answers true; L has no room
  // for the terminator and answers false. Code 1601 has an entry in the catalogue but still gives
  // no text, because it stands for no reason given.
  const struct {
    const char* what;
    int32_t code;
    size_t size;
    bool answer;
    std::string text;
  } cases[] = {
      {"no reason given", 1601, 200, false, ""},
      {"a code of no entry", 1606, 200, false, ""},
      {"a header's code", 0, 200, false, ""},
      {"a reason", 101, 200, true, label + reason101},
      {"cut to the buffer", 101, label.size() + 4, true, (label + reason101).substr(0, label.size() + 3)},
      {"the label alone fits", 101, label.size() + 1, true, label},
      {"the label does not fit", 101, label.size(), false, ""},
  };
  for (const auto& c : cases) {
    // The buffer is filled with 'x' so that a missing terminator, or a buffer left untouched on a
    // false answer, shows up as extra characters in the comparison.
    std::string buffer(c.size, 'x');
    EXPECT_EQ(ReasonText(c.code, buffer.data(), buffer.size()), c.answer) << c.what;
    EXPECT_EQ(std::string(buffer.c_str()), qz::Value(c.text)) << c.what;
  }
}

TEST(ReasonCatalogueTest, TheTitleJoinsTitleAndSpeedsWithinItsSize) {
  WarningDisplayText text{};
  std::strcpy(text.title, "ОГРАНИЧЕНИЕ СКОРОСТИ:");
  std::strcpy(text.speeds, " пас.- 25км/ч");
  char buffer[85];
  std::memset(buffer, 'x', sizeof buffer);
  WarningTitleText(text, buffer, sizeof buffer);
  // The blank between the two parts is the one `speeds` begins with; the join adds none of its
  // own.
  EXPECT_STREQ(buffer, "ОГРАНИЧЕНИЕ СКОРОСТИ: пас.- 25км/ч");
  char small[6];
  WarningTitleText(text, small, sizeof small);
  // Six places hold five characters and the terminator. The count is in char units, as substr
  // counts them.
  EXPECT_EQ(std::string(small), std::string("ОГРАНИЧЕНИЕ").substr(0, 5));
}

// A restriction in force on the sample's haul, as the table hands it out.
class WarnViewTest : public WarnGameTest {
 protected:
  void SetUp() override {
    WarnGameTest::SetUp();
    record_ = FreshWarningRecord();
    record_.Type = 1;
    record_.EsrOne = 12340;
    record_.EsrTwo = 12350;
    record_.Way = 1;
    record_.DistanceFrom = 104000;
    record_.DistanceTo = 105500;
    record_.Vpas = record_.Vgr = record_.Vels = 25;
    record_.TimeStart = kWarnTestTime;
    record_.TimeEnd = kWarningUntilCancelled;
    FormatTrackWorkWindow(text_, record_, false);
  }
  // Runs the view on `record_` itself, so accepted changes stay in the member and are seen by the
  // next Show of the same test. The answer is the command that closed the view.
  int Show(std::function<void(wl::TWindow&)> act) {
    OnModal(std::move(act));
    return ShowWarningView(nullptr, record_, text_);
  }
  // Only for views that have the tree as control 115: for a missing control or one of another
  // class the cast gives null, which is then dereferenced.
  static wl::TTreeWindow& Tree(wl::TWindow& w) { return *dynamic_cast<wl::TTreeWindow*>(wt::FindControl(w, 115)); }
  WarningRecord record_{};
  WarningDisplayText text_{};
};

TEST_F(WarnViewTest, NoReasonSelectsNothingAndAcceptingKeepsIt) {
  // The starting values are the opposite of what is expected below, so the test also fails if the
  // handler never runs.
  bool anyExpanded = true;
  wl::HTREEITEM selected = 1;
  int groups = 0;
  EXPECT_EQ(Show([&](wl::TWindow& w) {
              wl::TTreeWindow& tree = Tree(w);
              selected = tree.GetSelection();
              anyExpanded = false;
              // Only the top level is walked, which has one item for each group of the catalogue.
              for (wl::HTREEITEM g = tree.GetRoot(); g != 0; g = tree.GetNextSibling(g), ++groups)
                anyExpanded = anyExpanded || tree.IsExpanded(g);
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
            }),
            kWarnAccept);
  EXPECT_EQ(groups, 15);
  EXPECT_EQ(selected, 0u);
  EXPECT_FALSE(anyExpanded);
  // A fresh record carries 1601, and accepting with nothing selected must leave it rather than
  // write a code for an empty selection.
  EXPECT_EQ(qz::Value(record_.Cause), 1601);
}

TEST_F(WarnViewTest, TheSelectedItemBecomesTheReasonAGroupHeaderMinusOne) {
  const struct {
    const char* what;
    int32_t before;
    bool header;  // select group 2's header, else its reason 205
    int32_t after;
  } cases[] = {{"a reason", 1601, false, 205}, {"a group header", 1601, true, -1}, {"kept", 205, false, 205}};
  for (const auto& c : cases) {
    record_.Cause = c.before;
    wl::HTREEITEM shown = 0;
    Show([&](wl::TWindow& w) {
      wl::TTreeWindow& tree = Tree(w);
      shown = tree.GetSelection();
      // The root item is the first group's header, so its next sibling is the header of group 2.
      const wl::HTREEITEM group = tree.GetNextSibling(tree.GetRoot());
      wl::HTREEITEM item = group;
      if (!c.header)
        for (item = tree.GetChild(group); item != 0 && tree.GetItemData(item) != 205;) item = tree.GetNextSibling(item);
      // The search above ends with 0 when no child carries 205. The assertion leaves only this
      // handler, before the click, and the checks after Show still run.
      ASSERT_NE(item, 0u);
      tree.SelectItem(item);
      EXPECT_TRUE(wt::Click(w, kWarnAccept));
    });
    EXPECT_EQ(qz::Value(record_.Cause), c.after) << c.what;
    // Of the three cases only the one starting at 205 opens with a selection. 1601 opens with
    // none, although the catalogue lists it.
    EXPECT_EQ(shown != 0, c.before == 205) << c.what << ": a known reason opens selected";
  }
}

TEST_F(WarnViewTest, AnEndedWarningCannotBeCancelledAndOneOutsideTheRightsChangesNothing) {
  const uint32_t comment = NewWarningComment("Работы ПЧ-3");
  SetWarningCommentBlock(record_, comment);
  // A cause other than the default, so that the check after the accept can tell a kept value from
  // one reset to 1601.
  record_.Cause = 205;
  // Ended: only the cancellation goes.
  text_.flags |= 0x04;
  Show([&](wl::TWindow& w) {
    EXPECT_FALSE(Enabled(w, kWarnCancelWarning));
    EXPECT_TRUE(Enabled(w, 103));
    EXPECT_TRUE(Enabled(w, 115));
  });
  // The ended bit is cleared so that the disabled cancel button below can come only from the
  // missing rights.
  text_.flags &= ~0x04;
  // On a teacher's server whose own client record is empty the span's
  // warning is not this workstation's.
  SetExchangeMode(Exchange::Server);
  ASSERT_FALSE(WarningWithinRights(record_));
  EXPECT_EQ(Show([&](wl::TWindow& w) {
              EXPECT_FALSE(Enabled(w, 103));
              EXPECT_FALSE(Enabled(w, 115));
              EXPECT_FALSE(Enabled(w, kWarnCancelWarning));
              // Accepting remains possible without the rights and closes the view with its usual
              // answer; it just writes nothing into the record.
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
            }),
            kWarnAccept);
  EXPECT_EQ(WarningCommentText(record_), "Работы ПЧ-3");
  EXPECT_EQ(qz::Value(record_.Cause), 205);
  ReleaseWarningComment(WarningCommentBlock(record_));
  ReleaseWarningComment(comment);
}

TEST_F(WarnViewTest, TheCommentIsWrittenBackOnlyOnAcceptAndAnEmptyOneLeavesNone) {
  const std::string longText(3000, 'a');
  const uint32_t comment = NewWarningComment(longText);
  SetWarningCommentBlock(record_, comment);
  // Closed otherwise: the record keeps its block.
  Show([&](wl::TWindow& w) {
    auto* edit = dynamic_cast<wl::TEdit*>(wt::FindControl(w, 103));
    ASSERT_NE(edit, nullptr);
    EXPECT_GT(edit->GetTextLimit(), 3000u);
    EXPECT_EQ(edit->GetText(), longText);
    // The text is emptied but nothing is accepted, so this edit must be lost when the view closes.
    edit->SetText("");
  });
  EXPECT_EQ(WarningCommentBlock(record_), comment);
  // Longer than 2048 characters and edited at its end.
  EXPECT_EQ(Show([&](wl::TWindow& w) {
              EXPECT_TRUE(wt::TypeText(w, 103, "b"));
              EXPECT_TRUE(wt::Click(w, kWarnAccept));
            }),
            kWarnAccept);
  // Accepting puts a new block into the record and does not give the old one back. Both handles
  // are therefore kept here and released at the end of the test.
  const uint32_t edited = WarningCommentBlock(record_);
  EXPECT_NE(edited, comment);
  // The 3000 characters of the original and the typed "b", with nothing cut off.
  EXPECT_EQ(WarningCommentText(record_).size(), 3001u);
  // Emptied: no block.
  Show([&](wl::TWindow& w) {
    dynamic_cast<wl::TEdit*>(wt::FindControl(w, 103))->SetText("");
    EXPECT_TRUE(wt::Click(w, kWarnAccept));
  });
  // Block 0 means no comment, so an emptied text must not leave an empty block behind.
  EXPECT_EQ(WarningCommentBlock(record_), 0u);
  EXPECT_FALSE(WarningHasComment(record_));
  ReleaseWarningComment(edited);
  ReleaseWarningComment(comment);
}

TEST_F(WarnViewTest, ModesShowTheirOwnStaticsCaptionsAndColours) {
  // Two independent bits choose the mode: 0x01 makes it a station view and 0x08 a window instead
  // of a restriction, so 0x09 is the station window. The colour follows the 0x08 bit alone, the
  // visible statics the 0x01 bit alone.
  const struct {
    const char* what;
    uint8_t flags;
    uint32_t caption;
    wl::TColor colour;
    bool spanStatics;
  } cases[] = {
      {"span restriction", 0x00, kTextWarnViewSpanRestriction, kWarnYellow, true},
      {"span window", 0x08, kTextWarnViewSpanWindow, kWarnRed, true},
      {"station restriction", 0x01, kTextWarnViewStationRestriction, kWarnYellow, false},
      {"station window", 0x09, kTextWarnViewStationWindow, kWarnRed, false},
  };
  for (const auto& c : cases) {
    text_.flags = c.flags;
    Show([&](wl::TWindow& w) {
      EXPECT_EQ(w.GetCaption(), ResourceText(c.caption).narrow) << c.what;
      EXPECT_EQ(dynamic_cast<TWarnViewDialog&>(w).CaptionColor(), c.colour) << c.what;
      // Both sets of statics exist in each mode and only their visibility changes; a missing one
      // would be a null pointer here.
      for (int id : {107, 110}) EXPECT_EQ(wt::FindControl(w, id)->IsWindowVisible(), c.spanStatics) << c.what << id;
      for (int id : {108, 109}) EXPECT_EQ(wt::FindControl(w, id)->IsWindowVisible(), !c.spanStatics) << c.what << id;
      // strnlen bounds the read at 50 characters in case the place name fills its field without a
      // terminator.
      EXPECT_EQ(Text(w, 106), plat::ToUtf8(std::string(text_.placeName, strnlen(text_.placeName, 50)))) << c.what;
    });
  }
}

TEST_F(WarnViewTest, ExpandingAGroupTurnsItsIconOpenAndBack) {
  Show([&](wl::TWindow& w) {
    wl::TTreeWindow& tree = Tree(w);
    // The notification is built by hand and the tree itself is never expanded. Sending the same
    // one twice must give the open icon and then the closed one, so the view turns the icon over
    // at each notification.
    wl::NMTREEVIEW note;
    note.hdr.hwndFrom = tree.GetHandle();
    note.hdr.idFrom = 115;
    note.hdr.code = wl::TVN_ITEMEXPANDED;
    note.itemNew.hItem = tree.GetRoot();
    for (int expected : {kReasonImageGroupOpen, kReasonImageGroupClosed}) {
      w.SendMessage(wl::WM_NOTIFY, 115, reinterpret_cast<wl::LPARAM>(&note));
      wl::TVITEM item;
      item.hItem = tree.GetRoot();
      ASSERT_TRUE(tree.GetItem(item));
      EXPECT_EQ(item.iImage, expected);
      // The image for the selected state has to change too, or a selected group would show the
      // wrong icon.
      EXPECT_EQ(item.iSelectedImage, expected);
    }
  });
}

TEST_F(WarnViewTest, CancellingAsksFirstAndClosesOnlyOnYes) {
  for (int answer : {wl::IDNO, wl::IDYES}) {
    bool stayed = false, asked = false;
    // The second handler serves the question box, which opens while the click in the first handler
    // is still running. By the time `stayed` is read the question has been answered.
    OnModal(
        [&](wl::TWindow& w) {
          EXPECT_TRUE(wt::Click(w, kWarnCancelWarning));
          stayed = w.IsWindow();
        },
        [&](wl::TWindow& question) {
          asked = true;
          EXPECT_TRUE(wt::Click(question, answer));
        });
    const int result = ShowWarningView(nullptr, record_, text_);
    EXPECT_TRUE(asked);
    EXPECT_EQ(stayed, answer == wl::IDNO);
    // On No the view stays and ends later by another way, so its result must differ from the
    // cancel command.
    EXPECT_EQ(result == kWarnCancelWarning, answer == wl::IDYES);
  }
}

// A train's warning: the train view.
TEST_F(WarnViewTest, WarnTrainViewShowsItsIndexWithDashesAndGuardsAUnitNotOperableHere) {
  WarningRecord train = FreshWarningRecord();
  train.Type = 1;
  train.DistanceFrom = static_cast<int32_t>(Object("4П"));  // no unit's record
  train.DistanceTo = 2001;
  train.Vpas = train.Vgr = train.Vels = 40;
  // Copies exactly the 13 characters of the index, without a terminator.
  std::memcpy(train.IndexPE, "1234 567 8901", 13);
  WarningDisplayText text{};
  FormatTrackWorkWindow(text, train, false);
  std::strcpy(text.zone, "1234 567 8901");
  SetWarningCommentBlock(train, NewWarningComment("стоп"));
  OnModal([&](wl::TWindow& w) {
    EXPECT_NE(dynamic_cast<TWarnTrainViewDialog*>(&w), nullptr);
    EXPECT_EQ(Text(w, 113), "1234-567-8901");
    // DistanceFrom names no unit's record, which blocks only the cancellation. The comment can
    // still be edited and accepted, as the next steps show.
    EXPECT_FALSE(Enabled(w, kWarnCancelTrainWarning));
    dynamic_cast<wl::TEdit*>(wt::FindControl(w, 103))->SetText("");
    EXPECT_TRUE(wt::Click(w, kWarnAccept));
  });
  // Taken before the view runs, because accepting the emptied comment sets the record's block to 0
  // and the handle could not be released afterwards.
  const uint32_t before = WarningCommentBlock(train);
  EXPECT_EQ(ShowWarningView(nullptr, train, text), kWarnAccept);
  EXPECT_EQ(WarningCommentBlock(train), 0u);
  ReleaseWarningComment(before);
  // 904 empties the comment and 902 closes.
  OnModal([&](wl::TWindow& w) {
    dynamic_cast<wl::TEdit*>(wt::FindControl(w, 103))->SetText("abc");
    // The command is sent directly to the window and handled before SendMessage returns, so the
    // emptied text can be checked on the next line.
    w.SendMessage(wl::WM_COMMAND, 904, 0);
    EXPECT_EQ(Text(w, 103), "");
    w.SendMessage(wl::WM_COMMAND, kWarnCancelDialog, 0);
  });
  EXPECT_EQ(ShowWarningView(nullptr, train, text), kWarnCancelDialog);
}

}  // namespace
