// The train graph's property sheet and its display, calculation, extract
// and common pages, run as the operator runs them: the sheet modal, the
// clicks and typing through the toolkit, the settings file and registry of
// the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemProperties.h"
#include "Hem/HemSpanNumbers.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemTime.h"
#include "platform/codepage.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "Hem/HemOptions.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/filedialog.h"
#include "wl/dialog.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Fixture shared by the suites of this file, most of them mere aliases of it. A test fills the
// settings file and the global graph, sets `facts` where it needs to, then calls Run, whose
// callback plays the operator while the sheet is open. gtest builds a new object for each test, so
// the members start empty, but within a test they carry over from one Run to the next.
class HemPropertiesTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    // The readers' own boxes (a category file's version) are answered.
    wt::SetMessageBoxHook([](const wt::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override {
    // Both hooks are set through free functions and outlive the fixture object unless cleared. The
    // modal hook holds `this`, so one left behind would point to a destroyed fixture when the next
    // modal window opens.
    wt::SetMessageBoxHook(nullptr);
    wt::SetModalHook(nullptr);
    HemRegistryGameTest::TearDown();
  }

  // Runs the sheet on `start`; `act` works inside its modal loop. Other
  // modal windows (the timed boxes) are recorded by caption and closed.
  int Run(int start, std::function<void(wl::TPropertySheet&)> act) {
    // The hook sees every modal window, the sheet as well as the boxes that its pages open while
    // `act` is still running. The cast tells them apart: only the sheet is handed to `act`, so a
    // refusal box raised by a click inside `act` is recorded and closed before that click returns.
    wt::SetModalHook([this, act](wl::TWindow& w) {
      auto* sheet = dynamic_cast<wl::TPropertySheet*>(&w);
      if (!sheet) {
        otherModals.push_back(wt::TextOf(w));
        wl::TWindow* text = wt::FindControl(w, 102);
        // The text is read from control 102. A window without that control still adds an empty
        // string, so otherTexts and otherModals keep the same length and index.
        otherTexts.push_back(text ? wt::TextOf(*text) : std::string());
        w.Destroy(wl::IDOK);
        return;
      }
      act(*sheet);
      // `act` may have closed the sheet with OK or Cancel already. Otherwise it is cancelled here
      // to end the modal loop, so a test that leaves the sheet open gets the effects of Cancel,
      // and a result of IDOK from Run means that the pages accepted OK.
      if (sheet->IsWindow()) sheet->Destroy(wl::IDCANCEL);
    });
    // `facts` is passed at each call, so a test sets its fields before calling Run, not inside
    // `act`.
    return RunHemProperties(nullptr, start, facts);
  }
  template <class P>
  static P& Page(wl::TPropertySheet& s) {
    // Finds the page by its type without selecting it, which is enough when Run starts on that
    // page. It throws instead of returning null because callers get a reference.
    for (wl::TPropertyPage* p : s.Pages())
      if (auto* page = dynamic_cast<P*>(p)) return *page;
    throw std::logic_error("no such page");
  }
  template <class P>
  static P& Show(wl::TPropertySheet& s) {
    // Selects the page first, as the operator would by its tab, and then returns it. Selecting can
    // be refused by the page being left, hence the expectation on SelectPage.
    for (size_t i = 0; i < s.Pages().size(); ++i)
      if (dynamic_cast<P*>(s.Pages()[i])) EXPECT_TRUE(s.SelectPage(static_cast<int>(i)));
    return Page<P>(s);
  }
  static bool Checked(wl::TWindow& page, int id) {
    auto* b = dynamic_cast<wl::TCheckBox*>(wt::FindControl(page, id));
    // A control that is missing or is no check box counts as unchecked, and so does a box in a
    // state other than BF_CHECKED. The radio buttons of the pages are asked through this cast too.
    return b && b->GetCheck() == wl::TCheckBox::BF_CHECKED;
  }
  static bool Enabled(wl::TWindow& page, int id) {
    wl::TWindow* w = wt::FindControl(page, id);
    return w && w->IsWindowEnabled();
  }
  static void SetText(wl::TWindow& page, int id, const std::string& utf8) {
    auto* e = dynamic_cast<wl::TEdit*>(wt::FindControl(page, id));
    ASSERT_NE(e, nullptr) << id;
    // The old text is removed first because TypeText adds to what is there. An empty `utf8`
    // therefore just empties the edit. The ASSERT lines leave this helper only, not the test that
    // called it.
    e->SetTextUtf8("");
    ASSERT_TRUE(wt::TypeText(page, id, utf8)) << id;
  }
  static std::string Text(wl::TWindow& page, int id) {
    wl::TWindow* w = wt::FindControl(page, id);
    return w ? wt::TextOf(*w) : std::string("<none>");
  }
  // Sends the timer message directly, so the page's timer step has run when this returns and no
  // test has to wait for real time.
  static void Tick(wl::TWindow& page) { page.SendMessage(wl::WM_TIMER, THemShowProperties::kTimerId); }
  bool OptionsKeyExists() {
    plat::RegKey key;
    return plat::RegKey::Open(plat::RegHive::LocalMachine, kHemOptionsKey, key) == plat::RegOk;
  }
  std::string Ini() const { return folder_.Read("ambrin.ini"); }

  HemSheetFacts facts;
  std::vector<std::string> otherModals;
  std::vector<std::string> otherTexts;  // the boxes' texts
};

// ---------------------------------------------------------------------------

using HemProperties = HemPropertiesTest;
using PropertySheet = HemPropertiesTest;

TEST_F(PropertySheet, StartsOnTheAskedPageAndOkWithNothingChangedWritesNothing) {
  UseSettings("[настройка]\r\nСмена=9\r\n[ГИД]\r\nлист=12340-12350\r\n");
  // Taken after UseSettings has written the file, so the comparison at the end covers just what
  // the sheet did.
  const std::string before = Ini();
  THemGlobal& g = HEM_global();
  // The options are set in memory only. The registry key does not come into being through the test
  // itself, and finding it afterwards would mean that a page wrote it.
  g.options = CALC_EXIST;
  g.options2 = GID_SHOW | GID_MASTER;
  struct Case {
    int start;
    const char8_t* title;
  } const cases[] = {{kHemPageShow, u8"Вид"}, {kHemPageCalc, u8"Расчёт"}, {kHemPageExtract, u8"Выборка"}};
  for (const Case& c : cases) {
    std::string shown;
    const int r = Run(c.start, [&](wl::TPropertySheet& s) {
      // Copied while the sheet is open: its pages cannot be asked any more once Run has returned.
      shown = s.ActivePage() ? s.ActivePage()->Template().caption : "";
      EXPECT_FALSE(s.ApplyEnabled());
      EXPECT_TRUE(wt::Click(s, wl::IDOK));
    });
    EXPECT_EQ(r, wl::IDOK);
    EXPECT_EQ(shown, reinterpret_cast<const char*>(c.title)) << c.start;
  }
  EXPECT_EQ(Ini(), before);
  EXPECT_FALSE(OptionsKeyExists()) << "no page wrote the option words";
  EXPECT_EQ(g.options, CALC_EXIST);
}

// ---------------------------------------------------------------------------

using CommonProperties = HemPropertiesTest;

TEST_F(CommonProperties, TheStoredShiftStartIsShownWithinTwelveHours) {
  struct Case {
    const char* stored;
    // Hours from 12 up are shown less 12: 14 gives 2, 23 gives 11 and 12 gives 0. A stored 0 is
    // not shown as 0 but as 8, the one case that does not follow the subtraction.
    const char* shown;
  } const cases[] = {{"14", "2"}, {"23", "11"}, {"12", "0"}, {"0", "8"}, {"5", "5"}};
  for (const Case& c : cases) {
    UseSettings(std::string("[настройка]\r\nСмена=") + c.stored + "\r\n");
    Run(kHemPageShow, [&](wl::TPropertySheet& s) {
      EXPECT_EQ(Text(Show<THemCommonProperties>(s), 106), c.shown) << c.stored;
    });
  }
}

TEST_F(CommonProperties, ChangingTheShiftLengthBringsThePrintStartIntoIt) {
  struct Case {
    const char* start;
    // Going from 24 to 12 hours takes 12 off a print start that no longer fits: 20 becomes 8 and
    // 23 becomes 11, while 7 fits already and stays.
    const char* after;
  } const cases[] = {{"20", "8"}, {"23", "11"}, {"7", "7"}};
  for (const Case& c : cases) {
    UseSettings("[ГИД]\r\nСмена=24\r\n");
    // The OK of the round before left the shift at 12 hours, so the length is put back to 24 along
    // with the file.
    HemSetShiftLength(24);
    Run(kHemPageShow, [&](wl::TPropertySheet& s) {
      auto& page = Show<THemCommonProperties>(s);
      EXPECT_TRUE(Checked(page, 112));
      SetText(page, 113, c.start);
      EXPECT_TRUE(wt::Click(page, 111));
      // The edit changes with the click on 111, before OK. The file is looked at after Run, when
      // the same hour must have been stored.
      EXPECT_EQ(Text(page, 113), c.after) << c.start;
      EXPECT_TRUE(wt::Click(s, wl::IDOK));
    });
    EXPECT_EQ(HemSheetSettings().hours, 12);
    EXPECT_NE(Ini().find(std::string("НачалоПечати=") + c.after), std::string::npos) << Ini();
  }
}

TEST_F(CommonProperties, TypingAPostSelectsTheTypedPost) {
  UseSettings("[настройка]\r\n");
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    auto& page = Show<THemCommonProperties>(s);
    EXPECT_TRUE(Checked(page, 102)) << "the default post is the dispatcher's";
    // The test types into 108 without touching a radio button. The choice must move from 102 to
    // 104 by itself, and OK must store the typed name, not the post that was chosen at opening.
    SetText(page, 108, reinterpret_cast<const char*>(u8"Оператор"));
    EXPECT_TRUE(Checked(page, 104));
    EXPECT_FALSE(Checked(page, 102));
    EXPECT_TRUE(s.ApplyEnabled());
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  EXPECT_NE(Ini().find("Должность=Оператор"), std::string::npos) << Ini();
}

TEST_F(CommonProperties, AnOutOfRangeHourIsRefusedBeforeAnythingIsWritten) {
  UseSettings("[настройка]\r\nСмена=8\r\nДолжность=ДНЦ\r\n");
  const std::string before = Ini();
  THemGlobal& g = HEM_global();
  g.options = 0;
  struct Case {
    const char* shift;
    // One hour is bad in each case, the other keeps its 8, so the two checks are tested apart. 12
    // is the first value past 11, the largest hour that the pages show for a 12-hour shift.
    const char* print;
  } const cases[] = {{"12", "8"}, {"8", "12"}};
  for (const Case& c : cases) {
    Run(kHemPageShow, [&](wl::TPropertySheet& s) {
      auto& page = Show<THemCommonProperties>(s);
      // These two clicks leave good changes waiting beside the bad hour. If the page wrote its
      // values one by one and checked the hour on the way, they would show in the file or in the
      // option word.
      EXPECT_TRUE(wt::Click(page, 103));
      EXPECT_TRUE(wt::Click(page, 109));
      if (std::string(c.print) != "8") SetText(page, 113, c.print);
      if (std::string(c.shift) != "8") {
        // Typed while on another page would be refused on leaving; here
        // Apply is asked with the page shown.
        SetText(page, 106, c.shift);
      }
      otherModals.clear();
      // Click reports that the button was pressed, not that OK succeeded. The refusal shows in the
      // sheet still being open; Run then cancels it.
      EXPECT_TRUE(wt::Click(s, wl::IDOK));
      EXPECT_TRUE(s.IsWindow()) << c.shift << " " << c.print;
    });
    EXPECT_EQ(Ini(), before) << c.shift << " " << c.print;
    EXPECT_EQ(g.options & 0x1000000u, 0u) << "the identification switch is not written either";
  }
}

TEST_F(CommonProperties, LeavingThePageWithABadShiftStartIsRefused) {
  UseSettings("[настройка]\r\n");
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    auto& page = Show<THemCommonProperties>(s);
    SetText(page, 106, "15");
    // Cleared so that the count below covers the attempt to leave the page and nothing before it.
    otherModals.clear();
    EXPECT_FALSE(s.SelectPage(0));
    // The refusal has three signs: SelectPage returns false, the same page object stays active,
    // and one box appears, known by its caption. The caption is stored as wide text and is
    // converted because the hook records UTF-8.
    EXPECT_EQ(s.ActivePage(), &page);
    ASSERT_EQ(otherModals.size(), 1u);
    EXPECT_EQ(otherModals[0], WideToUtf8(ResourceText(kTextHemShiftStartCaption).wide));
  });
}

// ---------------------------------------------------------------------------

using ExtractProperties = HemPropertiesTest;

// Whether an executed thread of `number` with the marks `qzd` is drawn
// under the graph's record now.
bool Drawn(int32_t number, uint8_t qzd = 0, bool normative = false) {
  // Builds a thread with nothing but the fields that the extract rules look at and asks the filter
  // that the graph itself would use, so the test compares results, not the bits the page stored.
  HemThread t;
  t.ident.numberTrain = number;
  t.ident.QZD = qzd;
  if (normative) t.flags_data = TF_NORM;
  HemDisplayFilter f = HEM_global().DisplayFilter();
  // Both graphs are forced to be shown. Otherwise a thread could be missing because its graph is
  // switched off, and the answer would say nothing about the extract page.
  f.shown |= GID_SHOW | NORM_SHOW;
  return t.MatchesFilter(f);
}

TEST_F(ExtractProperties, WhatTheOperatorTicksIsWhatTheGraphDraws) {
  THemGlobal& g = HEM_global();
  struct Case {
    // Each case starts from the defaults, lets the operator click and type, and then lists threads
    // with the answer expected. A range of 2000 to 100 wraps: 3001 and 100 are drawn, 500 is not.
    // With both mark boxes ticked a thread needs both marks, so PE_Inf_Long alone is hidden.
    std::vector<int> clicks;  // boxes clicked from the defaults
    std::vector<std::pair<int, const char*>> typed;
    std::vector<std::tuple<int32_t, uint8_t, bool, bool>> drawn;  // number, marks, normative, drawn
  } const cases[] = {
      // The defaults: every executed thread, normative ones but 1001..3999 and the other numbers.
      {{}, {}, {{0, 0, false, true}, {2001, 0, false, true}, {9999, 0, false, true}, {500, 0, true, true},
                {2001, 0, true, false}, {9999, 0, true, false}, {6001, 0, true, true}}},
      // 306 off: even trains hidden, unnumbered and odd ones kept.
      {{306}, {}, {{2002, 0, false, false}, {0, 0, false, true}, {2001, 0, false, true}}},
      // A wrapping range.
      {{}, {{101, "2000"}, {102, "100"}},
       {{2000, 0, false, true}, {3001, 0, false, true}, {100, 0, false, true}, {500, 0, false, false}}},
      // 0 .. 500 is a range too.
      {{}, {{101, "0"}, {102, "500"}}, {{0, 0, false, true}, {500, 0, false, true}, {501, 0, false, false}}},
      // "Д" and "Т" together.
      {{107, 108}, {}, {{2001, PE_Inf_Long, false, false}, {2001, PE_Inf_Long | PE_Inf_Tagel, false, true}}},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    // OK in the round before stored that case's choices in g.extract, so the defaults are set
    // again each time. 127 has all seven low bits set; 117 is 127 less 10, that is without the
    // bits 2 and 8, and goes with the two groups of normative threads hidden by default.
    g.extract.real_mask = 127;
    g.extract.norm_mask = 117;
    // 0 to 0 means no limit, as the first case shows by drawing 9999. A 0 is a real lower bound
    // once the upper one is set: with 0 to 500 the number 501 is hidden.
    g.extract.real_from = g.extract.real_to = g.extract.norm_from = g.extract.norm_to = 0;
    Run(kHemPageExtract, [&](wl::TPropertySheet& s) {
      auto& page = Page<THemExtractProperties>(s);
      for (int id : c.clicks) EXPECT_TRUE(wt::Click(page, id)) << id;
      for (const auto& [id, text] : c.typed) SetText(page, id, text);
      EXPECT_TRUE(wt::Click(s, wl::IDOK));
    });
    for (const auto& [number, qzd, normative, drawn] : c.drawn)
      EXPECT_EQ(Drawn(number, qzd, normative), drawn) << "case " << n << ": " << number;
  }
}

TEST_F(ExtractProperties, ZeroOrANonNumberEmptiesTheEditAndStoresZero) {
  THemGlobal& g = HEM_global();
  // Started with a real range, so the zeros found at the end can only come from Apply.
  g.extract.real_from = 5;
  g.extract.real_to = 50;
  std::string low, high;
  Run(kHemPageExtract, [&](wl::TPropertySheet& s) {
    auto& page = Page<THemExtractProperties>(s);
    EXPECT_EQ(Text(page, 101), "5");
    SetText(page, 101, "0");
    SetText(page, 102, "abc");
    // Apply instead of OK, because the sheet has to stay open for the test to see what the page
    // put back into its edits.
    EXPECT_TRUE(wt::Click(s, wl::TPropertySheet::ID_APPLY_NOW));
    low = Text(page, 101);
    high = Text(page, 102);
  });
  EXPECT_EQ(low, "");
  EXPECT_EQ(high, "");
  EXPECT_EQ(g.extract.real_from, 0);
  EXPECT_EQ(g.extract.real_to, 0);
}

// ---------------------------------------------------------------------------

using CalcProperties = HemPropertiesTest;

// Makes rows for the graph from code pairs. A row whose second code is 0 stands for a station;
// with two codes it stands for the span between them.
std::vector<HemStationRow> Rows(std::initializer_list<std::tuple<int32_t, int32_t, uint16_t>> rows) {
  std::vector<HemStationRow> out;
  for (const auto& [a, b, flags] : rows) {
    HemStationRow r;
    r.FirstESR = a;
    r.SecondESR = b;
    r.flags = flags;
    out.push_back(r);
  }
  return out;
}

TEST_F(CalcProperties, TheSectionListIsWrittenAndReadBack) {
  THemGlobal& g = HEM_global();
  // The list names stations, not rows: the span row adds nothing to the text, and the second row
  // of 12340 is not written again. Plus or minus tells whether the station is in the section, and
  // the letter after the code is its mark.
  g.stationRows = Rows({{12340, 0, kRowInArea | kRowChMark}, {12340, 12350, 0}, {12350, 0, kRowNMark},
                        {12340, 0, kRowInArea}});
  // The function returns text in the settings code page, where the bytes D7 and CD are the letters
  // Ч and Н. Ini() gives UTF-8, so the same list is searched for with the letters themselves two
  // lines on.
  EXPECT_EQ(HemSectionStationsText(g.stationRows), "+12340\xD7,-12350\xCD,");
  ASSERT_TRUE(HemSectionStationsWrite(g));
  EXPECT_NE(Ini().find("листДУ=+12340Ч,-12350Н,"), std::string::npos) << Ini();
  // The flags are wiped so that what is found after the reading comes from the file. The span
  // stays at 0 because 12350 is written with a minus.
  for (HemStationRow& r : g.stationRows) r.flags = 0;
  EXPECT_TRUE(HemSectionStationsRead(g));
  EXPECT_EQ(g.stationRows[0].flags, kRowInArea | kRowChMark);
  EXPECT_EQ(g.stationRows[1].flags, 0) << "a span needs both stations in the section";
  EXPECT_EQ(g.stationRows[2].flags, kRowNMark);
  EXPECT_EQ(g.stationRows[3].flags, kRowInArea) << "the mark goes to one row";
}

TEST_F(CalcProperties, ReadingTheListGivesSectionsAndMarks) {
  THemGlobal& g = HEM_global();
  struct Case {
    const char* value;
    // An empty value puts every row in the section and makes the read return false. In the second
    // list both 12 and 31 have a plus, so their span is in; in the third 31 has a minus and the
    // span drops out. The third also has small mark letters and no comma at its end, and must be
    // read just the same.
    std::vector<uint16_t> flags;  // of rows 12, 7, 31, span 12-31
  } const cases[] = {
      {"", {kRowInArea, kRowInArea, kRowInArea, kRowInArea}},
      {"+12,-7\xD7,+31\xCD,", {kRowInArea, kRowChMark, kRowInArea | kRowNMark, kRowInArea}},
      {"+12,-7\xF7,-31\xED", {kRowInArea, kRowChMark, kRowNMark, 0}},
  };
  for (const Case& c : cases) {
    UseSettings(std::string("[ГИД]\r\nлистДУ=") + c.value + "\r\n");
    // Fresh rows without flags for each value, otherwise flags from the list before could pass for
    // a result of this one.
    g.stationRows = Rows({{12, 0, 0}, {7, 0, 0}, {31, 0, 0}, {12, 31, 0}});
    EXPECT_EQ(HemSectionStationsRead(g), c.value[0] != '\0') << c.value;
    for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(g.stationRows[i].flags, c.flags[i]) << c.value << " row " << i;
  }
}

TEST_F(CalcProperties, ThePagesListTogglesSelectsAndMovesTheMarks) {
  UseSettings("[ГИД]\r\n");
  THemGlobal& g = HEM_global();
  g.options2 = GID_SHOW;
  // 12340 has two rows here, one with flags and one without. The page shows them as one item, in
  // the section and marked, and on OK writes the item's state to both.
  g.stationRows = Rows({{12340, 0, kRowInArea | kRowChMark}, {12350, 0, 0}, {12360, 0, kRowInArea}, {12340, 0, 0}});
  Run(kHemPageCalc, [&](wl::TPropertySheet& s) {
    auto& page = Page<THemCalcProperties>(s);
    ASSERT_EQ(page.ItemCount(), 3) << "a station of several rows is listed once";
    // The section images code state and change together: 0 is out and 1 in after a toggle, 3 is in
    // and 2 out after a toggle. So a toggle takes 3 to 2 and 0 to 1, as the checks after the space
    // key show.
    EXPECT_EQ(page.SectionImage(0), 3);
    EXPECT_EQ(page.MarkImage(0), 7);
    // The operator's keys in the list: Ctrl+A, then space.
    auto* list = dynamic_cast<wl::TListView*>(wt::FindControl(page, 101));
    ASSERT_NE(list, nullptr);
    auto key = [&](unsigned k, bool control) {
      // The key is queued as a message and takes effect only when the queue is pumped, so both
      // steps are needed before the list can be checked.
      wt::QueueKey(*list, k, {}, control);
      wt::Pump();
    };
    key('A', true);
    EXPECT_EQ(list->GetSelectedCount(), 3);
    key(' ', false);
    EXPECT_EQ(page.SectionImage(0), 2);
    EXPECT_EQ(page.SectionImage(1), 1);
    EXPECT_EQ(page.SectionImage(2), 2);
    key('A', true);
    EXPECT_EQ(list->GetSelectedCount(), 0) << "all selected: Ctrl+A clears the selection";
    key(' ', false);
    EXPECT_EQ(page.SectionImage(1), 1) << "nothing selected, nothing toggled";
    // `true` gives the Ч mark, `false` the Н mark. A mark belongs to one station at a time: giving
    // it to item 2 takes it from item 0, whose image falls from 7 to 0. Item 1 can then get the
    // other mark without changing item 2.
    page.GiveMark(2, true);
    EXPECT_EQ(page.MarkImage(0), 0);
    EXPECT_EQ(page.MarkImage(2), 5);
    page.GiveMark(1, false);
    EXPECT_EQ(page.MarkImage(2), 5) << "the two marks are independent";
    EXPECT_TRUE(s.ApplyEnabled());
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  EXPECT_EQ(g.stationRows[0].flags, 0);
  EXPECT_EQ(g.stationRows[1].flags, kRowInArea | kRowNMark);
  EXPECT_EQ(g.stationRows[2].flags, kRowChMark);
  EXPECT_EQ(g.stationRows[3].flags, 0) << "every row of a station follows its item";
  // 12340 is neither in the section nor marked any more and is left out of the list. 12360 is out
  // of the section too but keeps its entry, with a minus, because it carries a mark.
  EXPECT_NE(Ini().find("листДУ=+12350Н,-12360Ч,"), std::string::npos) << Ini();
}

// ---------------------------------------------------------------------------

using ShowProperties = HemPropertiesTest;

TEST_F(ShowProperties, WithoutANormativeGraphItsModesAndLatenessGoAtOnce) {
  THemGlobal& g = HEM_global();
  // No normative graph is loaded in this test. The word mixes bits that depend on one with two
  // that do not, GID_SHOW and 0x20000, and those two must survive.
  g.options2 = GID_SHOW | NORM_MASTER | NORM_SHOW | COMLATE_PASS_SHOW | COMLATE_GRUZ_SHOW | 0x20000u;
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    auto& page = Page<THemShowProperties>(s);
    // Checked before anything is clicked, so the change comes from opening the page and not from
    // OK or Apply.
    EXPECT_EQ(g.options2, GID_SHOW | 0x20000u) << "cleared while the page opens";
    for (int id : {102, 103, 104, 128, 129}) EXPECT_FALSE(Enabled(page, id)) << id;
  });
}

TEST_F(ShowProperties, TheTimerKeepsTheAsoupBoxesInStep) {
  THemGlobal& g = HEM_global();
  g.options2 = GID_SHOW | GID_MASTER;
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    auto& page = Page<THemShowProperties>(s);
    EXPECT_TRUE(wt::Click(page, 117));
    // The click on 117 does not tick 118 by itself. The page brings the dependent boxes into line
    // at its timer step, which is why each change here is followed by Tick before it is checked.
    EXPECT_FALSE(Checked(page, 118));
    Tick(page);
    EXPECT_TRUE(Checked(page, 118));
    EXPECT_TRUE(Enabled(page, 119));
    // 101 replaces 117 as the chosen mode, and the second click takes the tick off 118. The next
    // timer step must then disable 119 again.
    EXPECT_TRUE(wt::Click(page, 101));
    EXPECT_TRUE(wt::Click(page, 118));
    Tick(page);
    EXPECT_FALSE(Enabled(page, 119));
  });
}

TEST_F(ShowProperties, ApplyWritesTheWordAndRecomputesOnlyWhatWasSwitchedOn) {
  THemGlobal& g = HEM_global();
  g.runTimes.push_back(PvhPairRecord{});
  // The bits 0x20 and 0x80 are set beforehand so that the simulator has something to clear. They
  // must be gone from the word after Apply although the operator never touched 117 or 118.
  g.options2 = GID_SHOW | GID_MASTER | 0x20u | 0x80u;
  facts.simulator = true;
  std::vector<std::pair<bool, bool>> recomputed;
  // Stands in for the recomputation and notes its arguments. Like the other facts it has to be set
  // before Run.
  facts.recompute = [&](bool passenger, bool lateness) { recomputed.emplace_back(passenger, lateness); };
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    auto& page = Page<THemShowProperties>(s);
    EXPECT_FALSE(Enabled(page, 117));
    EXPECT_FALSE(Checked(page, 118));
    EXPECT_TRUE(wt::Click(page, 131));
    EXPECT_TRUE(wt::Click(page, 127));
    EXPECT_TRUE(wt::Click(s, wl::TPropertySheet::ID_APPLY_NOW));
    // Box 131 switches on the passenger deviations and nothing for lateness, hence one call with
    // true and false. Box 127 sets PMT_SHOW and asks for no call of its own.
    EXPECT_EQ(recomputed, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  EXPECT_EQ(recomputed.size(), 1u) << "OK after Apply with no change recomputes nothing";
  EXPECT_EQ(g.options2 & (0x20u | 0x80u), 0u);
  EXPECT_EQ(g.options2 & (DEVIA_PASS_SHOW | PMT_SHOW), DEVIA_PASS_SHOW | PMT_SHOW);
  const uint32_t shown = g.options2;
  // The word is zeroed before loading, so the bits compared below must come from where Apply
  // stored them and not from memory.
  g.options2 = 0;
  g.LoadOptions();
  EXPECT_EQ(g.options2 & (DEVIA_PASS_SHOW | PMT_SHOW | GID_SHOW), shown & (DEVIA_PASS_SHOW | PMT_SHOW | GID_SHOW));
}

TEST_F(ShowProperties, WithNoModeCheckedTheModeBitsStay) {
  THemGlobal& g = HEM_global();
  g.runTimes.push_back(PvhPairRecord{});
  g.options2 = 0x20u;  // ASOUP threads shown, no graph chosen: no mode of the fill
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    auto& page = Page<THemShowProperties>(s);
    // With bit 0x20 alone none of the five mode buttons fits the word. OK must then leave the mode
    // bits untouched and add just the bit of box 127, giving 0x20 and PMT_SHOW.
    for (int id : {101, 102, 103, 104, 117}) EXPECT_FALSE(Checked(page, id)) << id;
    EXPECT_TRUE(wt::Click(page, 127));
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  EXPECT_EQ(g.options2, 0x20u | PMT_SHOW) << "no mode's bits were set or cleared";
}

// ---------------------------------------------------------------------------



class FilesProperties : public HemPropertiesTest {
 protected:
  static std::string Sample(const char* name) { return std::string(VEL_SAMPLE_DIR) + "/" + name; }
  // The settings of the sample's data files, the categories in the registry.
  void UseSampleFiles() {
    // The paths are stored first and the loaders called last, because the loaders take the paths
    // from there. Relief points into the test's own folder, at a file that is not created here.
    UseSettings("[Файлы]\r\nНормГрафик=" + Sample("norm.txt") + "\r\nфайл_ПВХ=" + Sample("pvh.txt") +
                "\r\nRelief=" + folder_.path().string() + "/relief.txt\r\n");
    SetMachineValue("КатегорииПоездов", Sample("categories.txt"));
    THemGlobal& g = HEM_global();
    g.LoadNormativeGraph();
    LoadForecastInputs(g);
    g.LoadCategories(true);
  }
  static void SetMachineValue(const char* name, const std::string& value) {
    plat::RegKey key;
    // Create is used because the key need not exist yet in the test's registry. The ASSERT lines
    // leave this helper only; the test goes on with a recorded failure.
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kHemPathsKey, key), plat::RegOk);
    ASSERT_EQ(key.SetString(name, value), plat::RegOk);
  }
  // An absent key and an absent value both give nullopt, which keeps a deleted value apart from
  // one stored as an empty string.
  static std::optional<std::string> MachineValue(const char* name) {
    plat::RegKey key;
    std::string value;
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, kHemPathsKey, key) != plat::RegOk) return std::nullopt;
    if (key.GetString(name, value) != plat::RegOk) return std::nullopt;
    return value;
  }
  static std::string Setting(const char* key) {
    char value[300] = {};
    ProfileReadString("Файлы", key, "<none>", value, sizeof value);
    return value;
  }
  // Opened as the categories command opens it in the Latvian interface, where the files page
  // takes the categories page's index.
  int Open(std::function<void(wl::TPropertySheet&, THemFilesProperties&)> act) {
    facts.latvian = true;
    // The start index is the one of the categories page. With `latvian` set that page is not in
    // the sheet, and the same index opens the files page.
    return Run(kHemPageCategories, [&](wl::TPropertySheet& s) { act(s, Page<THemFilesProperties>(s)); });
  }
};

TEST_F(FilesProperties, ApplyWritesOnlyChangesAndAnEmptyCategoryPathKeepsTheCategories) {
  UseSampleFiles();
  THemGlobal& g = HEM_global();
  ASSERT_FALSE(g.categories.display.Empty());
  Open([&](wl::TPropertySheet& s, THemFilesProperties& page) {
    EXPECT_EQ(s.ActivePage(), &page) << "without the categories page the files page comes fourth";
    EXPECT_TRUE(std::none_of(s.Pages().begin(), s.Pages().end(),
                             [](wl::TPropertyPage* p) { return dynamic_cast<TAccountCategories*>(p); }));
    EXPECT_EQ(Text(page, 115), Sample("categories.txt"));
    SetText(page, 115, "");
    EXPECT_TRUE(wt::Click(s, wl::TPropertySheet::ID_APPLY_NOW));
    EXPECT_FALSE(MachineValue("КатегорииПоездов").has_value()) << "an empty path deletes the value";
    EXPECT_FALSE(g.categories.display.Empty()) << "the categories in use stay";
    // A second Apply has nothing to write: a value put back meanwhile stays.
    SetMachineValue("КатегорииПоездов", "elsewhere");
    const std::string before = Ini();
    EXPECT_FALSE(s.ApplyEnabled());
    // The Apply button is disabled by now, so the pages are asked directly; this and the OK after
    // it both run without a change.
    EXPECT_TRUE(s.ApplyPages());
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(MachineValue("КатегорииПоездов"), std::optional<std::string>("elsewhere"));
  });
  EXPECT_TRUE(otherModals.empty());
}

TEST_F(FilesProperties, ARefusedFileGetsItsOldPathBackAndTheDataLoadedBeforeStay) {
  UseSampleFiles();
  THemGlobal& g = HEM_global();
  // Counts of the data loaded from the sample files. A refused file must not replace or empty
  // them, and they are required to be above zero so that a lost table would be noticed.
  const int32_t threads = g.vNorm.Count();
  const size_t pairs = g.runTimes.size();
  ASSERT_GT(threads, 0);
  ASSERT_GT(pairs, 0u);
  // Both files can be opened but hold nothing of use: one has just a comment line, the other no
  // category data. The refusal thus rests on the content, not on a missing file.
  const std::string empty = folder_.Write("empty.txt", "// no trains\r\n");
  const std::string junk = folder_.Write("junk.txt", "not a category file\r\n");
  struct Case {
    int edit;
    std::string path;
    uint32_t text;
    const char* key;  // of "Файлы"; none: the category value
  } const cases[] = {
      {109, empty, kTextHemNormRefused, "НормГрафик"},
      {111, empty, kTextHemRunTimesRefused, "файл_ПВХ"},
      {115, junk, kTextHemCategoriesRefused, nullptr},
  };
  for (const Case& c : cases) {
    // What is stored now, in the file or in the registry. The edit must show it again after the
    // refusal, and the store must still hold it after the sheet is closed.
    const std::string before = c.key ? Setting(c.key) : *MachineValue("КатегорииПоездов");
    otherTexts.clear();
    bool open = false;
    Open([&](wl::TPropertySheet& s, THemFilesProperties& page) {
      SetText(page, c.edit, c.path);
      EXPECT_TRUE(wt::Click(s, wl::IDOK));
      // Kept in a variable because Run cancels the open sheet right after this callback, so the
      // question cannot be asked later.
      open = s.IsWindow();
      EXPECT_EQ(Text(page, c.edit), before) << c.edit;
    });
    EXPECT_TRUE(open) << c.edit;
    ASSERT_FALSE(otherTexts.empty()) << c.edit;
    char text[600];
    // The resource text is a printf format that takes the path. It is in the narrow code page and
    // is converted to UTF-8, the form in which the hook records the boxes.
    std::snprintf(text, sizeof text, ResourceText(c.text).narrow, c.path.c_str());
    // Boxes from an earlier step may have been recorded as well; the refusal is expected to be the
    // last one.
    EXPECT_EQ(otherTexts.back(), plat::ToUtf8(text)) << c.edit;
    EXPECT_EQ(c.key ? Setting(c.key) : *MachineValue("КатегорииПоездов"), before) << c.edit;
    EXPECT_EQ(g.vNorm.Count(), threads) << c.edit;
    EXPECT_EQ(g.runTimes.size(), pairs) << c.edit;
    EXPECT_FALSE(g.categories.display.Empty()) << c.edit;
  }
}

TEST_F(FilesProperties, ARunningTimeFileWithOneTableIsTakenWithAWarning) {
  UseSampleFiles();
  const std::string text = testsupport::ReadFile(Sample("pvh.txt"));
  // Cuts the file just after the line that begins with "@": with the line break at 100 the copy
  // has 103 characters, up to the one after the "@". The first table stays whole and the second is
  // gone. The sample must contain such a line, since npos + 3 wraps round to 2 and would leave two
  // characters.
  const std::string pairsOnly = folder_.Write("pairs.txt", text.substr(0, text.find("\n@") + 3));
  Open([&](wl::TPropertySheet& s, THemFilesProperties& page) {
    SetText(page, 111, pairsOnly);
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
    EXPECT_FALSE(s.IsWindow());
  });
  char warning[600];
  std::snprintf(warning, sizeof warning, ResourceText(kTextHemRunTimesHalf).narrow, pairsOnly.c_str());
  // The warning is looked for among all recorded boxes, as its place in the order does not matter.
  // Unlike a refusal it lets OK go through: the sheet is closed and the new path stored.
  EXPECT_NE(std::find(otherTexts.begin(), otherTexts.end(), plat::ToUtf8(warning)), otherTexts.end());
  EXPECT_EQ(Setting("файл_ПВХ"), pairsOnly);
  EXPECT_FALSE(HEM_global().runTimes.empty());
}

TEST_F(FilesProperties, CancelAfterApplyRestoresEveryPathFoundAtOpening) {
  UseSampleFiles();
  THemGlobal& g = HEM_global();
  const int32_t threads = g.vNorm.Count();
  // A graph of a single train, so the count of 1 after Apply shows that the new file was really
  // loaded.
  const std::string other = folder_.Write("other.txt", "<3> 12350#09:00 12340#09:05\r\n");
  Open([&](wl::TPropertySheet& s, THemFilesProperties& page) {
    SetText(page, 109, other);
    SetText(page, 102, folder_.path().string() + "/Plan.rsp");
    EXPECT_TRUE(wt::Click(s, wl::TPropertySheet::ID_APPLY_NOW));
    EXPECT_EQ(Setting("НормГрафик"), other);
    EXPECT_EQ(g.vNorm.Count(), 1);
    // Cancel has to undo what Apply already stored. It writes the old path back and reloads the
    // old graph, and a key that did not exist at opening is removed again, not left behind empty.
    EXPECT_TRUE(wt::Click(s, wl::IDCANCEL));
  });
  EXPECT_EQ(Setting("НормГрафик"), Sample("norm.txt"));
  EXPECT_EQ(Setting("РасписаниеНормГрафик"), "<none>") << "the timetable key goes back too";
  EXPECT_EQ(g.vNorm.Count(), threads);
}

TEST_F(FilesProperties, TheRowsFollowTheRightAndTheMachineKeysWriteAccess) {
  struct Case {
    // Two conditions act on the rows. Without the right every row is disabled; with it the rows
    // stored in the settings file open up, and the category and registry rows do so only if the
    // machine key can be written.
    bool right;
    bool damagedHive;
    bool fileRows, registryRows;
  } const cases[] = {{false, false, false, false}, {true, true, true, false}, {true, false, true, true}};
  for (const Case& c : cases) {
    // A registry file that cannot be read stands for a key without write access. The other cases
    // remove the file, which also clears the damage left by the case before; removing a file that
    // is not there does no harm.
    if (c.damagedHive) folder_.Write("cfg/HKLM.xml", "damaged");
    else std::filesystem::remove(folder_.path() / "cfg" / "HKLM.xml");
    facts.filesRight = c.right;
    Open([&](wl::TPropertySheet&, THemFilesProperties& page) {
      for (int id : {102, 103, 109, 110, 111, 112, 113, 114}) EXPECT_EQ(Enabled(page, id), c.fileRows) << id;
      for (int id : {115, 116, 117, 118}) EXPECT_EQ(Enabled(page, id), c.registryRows) << id;
    });
  }
}

TEST_F(FilesProperties, TheDutyShiftBrowseTakesAFileThatDoesNotExistYet) {
  UseSampleFiles();
  std::vector<wl::testing::FileDialogRecord> asked;
  const std::string chosen = folder_.path().string() + "/new-relief.txt";
  wl::testing::SetFileDialogHook([&](const wl::testing::FileDialogRecord& r) {
    asked.push_back(r);
    // The first dialog chooses, the second is cancelled.
    return std::optional<std::string>(asked.size() == 1 ? chosen : "");
  });
  Open([&](wl::TPropertySheet& s, THemFilesProperties& page) {
    EXPECT_TRUE(wt::Click(page, 114));
    EXPECT_EQ(Text(page, 113), chosen);
    EXPECT_TRUE(s.ApplyEnabled());
    EXPECT_TRUE(wt::Click(page, 112));
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  // The hook refers to `asked` and `chosen`, which end with this test, so it has to be taken out
  // before they do.
  wl::testing::SetFileDialogHook(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  // The first dialog belongs to the duty shift file and must not demand that the file exists. The
  // second, for the running times, must.
  EXPECT_EQ(asked[0].flags & wl::OFN_FILEMUSTEXIST, 0u);
  EXPECT_NE(asked[1].flags & wl::OFN_FILEMUSTEXIST, 0u);
  EXPECT_EQ(Setting("Relief"), chosen);
}

TEST_F(FilesProperties, APathTheSettingsCodePageCannotHoldIsRefused) {
  UseSampleFiles();
  const std::string before = Ini();
  Open([&](wl::TPropertySheet& s, THemFilesProperties& page) {
    // The two characters are Chinese and have no place in the Cyrillic code page of the settings
    // file. Storing the path would change it, so OK is refused with one box and the file stays as
    // it was.
    SetText(page, 113, reinterpret_cast<const char*>(u8"/tmp/\u5730\u56fe.txt"));
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
    EXPECT_TRUE(s.IsWindow());
  });
  EXPECT_EQ(Ini(), before);
  ASSERT_EQ(otherModals.size(), 1u);
}


// ---------------------------------------------------------------------------

TEST_F(PropertySheet, TheRussianInterfaceOpensTheCategoriesPageAndEveryTabHasItsIcon) {
  std::string shown;
  std::vector<std::string> captions;
  std::vector<bool> icons;
  // `facts.latvian` keeps its default here, so the categories page is present and takes the fourth
  // place, which the files page has in the Latvian interface.
  Run(kHemPageCategories, [&](wl::TPropertySheet& s) {
    shown = s.ActivePage() ? s.ActivePage()->Template().caption : "";
    EXPECT_NE(dynamic_cast<TAccountCategories*>(s.ActivePage()), nullptr);
    for (size_t i = 0; i < s.Pages().size(); ++i) {
      captions.push_back(s.Pages()[i]->Template().caption);
      icons.push_back(s.TabHasIcon(static_cast<int>(i)));
    }
  });
  EXPECT_EQ(shown, reinterpret_cast<const char*>(u8"Учёт"));
  // The order matters to callers that open the sheet by index: the sheet is asked for its fourth
  // page and must show "Учёт".
  const std::vector<std::string> order = {reinterpret_cast<const char*>(u8"Вид"), reinterpret_cast<const char*>(u8"Расчёт"),
                                          reinterpret_cast<const char*>(u8"Выборка"), reinterpret_cast<const char*>(u8"Учёт"),
                                          reinterpret_cast<const char*>(u8"Файлы"), reinterpret_cast<const char*>(u8"Общие")};
  EXPECT_EQ(captions, order);
  EXPECT_EQ(icons, std::vector<bool>(order.size(), true));
}

// Works on the page that counts trains by category. It calls Run directly and not Open, because
// Open sets `latvian` and the sheet would then lack this very page.
class AccountCategories : public FilesProperties {
 protected:
  void SetUp() override {
    // The base comes first: UseSampleFiles writes into the folder and registry that it sets up.
    FilesProperties::SetUp();
    UseSampleFiles();
  }
  int OpenPage(std::function<void(wl::TPropertySheet&, TAccountCategories&)> act) {
    return Run(kHemPageCategories, [&](wl::TPropertySheet& s) { act(s, Page<TAccountCategories>(s)); });
  }
  static wl::TListView& List(TAccountCategories& page) {
    auto* l = dynamic_cast<wl::TListView*>(wt::FindControl(page, 101));
    // Throws for the same reason as Page: the caller receives a reference, and a test cannot go on
    // without the list.
    if (!l) throw std::logic_error("no list");
    return *l;
  }
  static std::string GraphSetting(const char* key) {
    char value[64] = {};
    ProfileReadString("Учет", key, "<none>", value, sizeof value);
    return value;
  }
};

TEST_F(AccountCategories, TheCheckedCategoriesAreWrittenWhereTheGraphReadsThem) {
  THemGlobal& g = HEM_global();
  g.ClearAccountingCategories();
  // A category is one number with the first train in its upper 16 bits and the last in its lower
  // ones: 0x0001 is 1 and 0x03E6 is 998. In the same way 0x03E90F9F holds 0x03E9, 1001, and
  // 0x0F9F, 3999.
  g.AddAccountingCategory(0x000103E6);  // 1-998
  // Saved as well as set, so that file and memory agree when the page opens.
  g.SaveAccountingCategories();
  OpenPage([&](wl::TPropertySheet& s, TAccountCategories& page) {
    ASSERT_EQ(page.ItemCount(), 2);
    EXPECT_EQ(List(page).GetItemText(1, 0), "1001-3999");
    EXPECT_EQ(page.ItemImage(0), 3) << "counted";
    EXPECT_EQ(page.ItemImage(1), 0);
    // The freight trains on, the passenger trains off; twice toggled gives
    // the first image back, the page stays changed.
    page.Toggle(1);
    page.Toggle(0);
    page.Toggle(0);
    page.Toggle(0);
    EXPECT_EQ(page.ItemImage(1), 1);
    EXPECT_EQ(page.ItemImage(0), 2);
    EXPECT_TRUE(s.ApplyEnabled());
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  // The remaining category takes number 0, which the removed one had, so the stored names stay
  // without gaps.
  EXPECT_EQ(GraphSetting("Категория0"), "0x3E90F9F") << "no leading zeros";
  EXPECT_EQ(GraphSetting("Категория1"), "<none>");
  EXPECT_EQ(g.AccountingCategories(), std::vector<uint32_t>{0x03E90F9Fu});
  g.LoadAccountingCategories();
  EXPECT_EQ(g.AccountingCategories(), std::vector<uint32_t>{0x03E90F9Fu}) << "read back at the next start";
}

TEST_F(AccountCategories, NoItemCheckedEmptiesTheListAndOkWithoutAChangeWritesNothing) {
  THemGlobal& g = HEM_global();
  g.ClearAccountingCategories();
  g.AddAccountingCategory(0x000103E6);
  g.AddAccountingCategory(0x03E90F9F);
  g.SaveAccountingCategories();
  const std::string before = Ini();
  // First round: both categories are counted and nothing is toggled, so OK must leave the file
  // exactly as it was.
  OpenPage([&](wl::TPropertySheet& s, TAccountCategories&) { EXPECT_TRUE(wt::Click(s, wl::IDOK)); });
  EXPECT_EQ(Ini(), before);
  OpenPage([&](wl::TPropertySheet& s, TAccountCategories& page) {
    page.Toggle(0);
    page.Toggle(1);
    EXPECT_TRUE(wt::Click(s, wl::IDOK));
  });
  EXPECT_TRUE(g.AccountingCategories().empty());
  EXPECT_EQ(GraphSetting("Категория0"), "<none>");
  // An empty list must also survive a reload; it may not be taken for a missing setting and filled
  // with defaults.
  g.LoadAccountingCategories();
  EXPECT_TRUE(g.AccountingCategories().empty());
}

TEST_F(AccountCategories, AClickTogglesOnlyOnTheCheckImageADoubleClickAnywhere) {
  struct Case {
    // x = 20 is the last position that counts as the check image and 21 the first that does not.
    // At 40 a single click does nothing, while a double click toggles once, from 0 to 1.
    int x;
    bool twice;
    int image;  // of the first item afterwards (it starts at 0)
  } const cases[] = {{10, false, 1}, {20, false, 1}, {21, false, 0}, {40, false, 0}, {40, true, 1}};
  for (const Case& c : cases) {
    // The callback never presses OK, so Run cancels the sheet and the toggle is not kept. That is
    // why each case finds the item at 0 again.
    OpenPage([&](wl::TPropertySheet&, TAccountCategories& page) {
      ASSERT_TRUE(wt::ClickListAt(List(page), 0, c.x, c.twice));
      EXPECT_EQ(page.ItemImage(0), c.image) << "x " << c.x << (c.twice ? " twice" : "");
    });
  }
}

using SpanNumbers = HemPropertiesTest;

// Stations without a span between them give an empty list, and OK leaves
// the settings file as it was.
TEST_F(SpanNumbers, AGraphWithoutSpansShowsAnEmptyList) {
  UseSettings("[ГИД]\r\nНомераЧетных=12340-12350\r\n");
  THemGlobal& g = HEM_global();
  HemStationRow a, b;
  a.FirstESR = 12340;
  b.FirstESR = 12350;
  g.stationRows = {a, b};
  // Called after the rows are in place. The file names the pair 12340-12350, but no row stands for
  // that span, so the dialog has nothing to list.
  g.LoadDirectionPairs();
  const std::string before = Ini();
  // -1 shows that the dialog never opened; a list that is truly empty gives 0.
  int rows = -1;
  Run(kHemPageShow, [&](wl::TPropertySheet& s) {
    // Replaces Run's hook for the windows opened from here on, so the dialog behind button 908 is
    // handled here. The next Run installs its own hook again.
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* list = dynamic_cast<wl::TListView*>(wt::FindControl(w, 101));
      ASSERT_NE(list, nullptr);
      rows = list->GetItemCount();
      EXPECT_TRUE(wt::Click(w, 901));
    });
    EXPECT_TRUE(wt::Click(Page<THemShowProperties>(s), 908));
  });
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(Ini(), before);
}

TEST_F(SpanNumbers, Button908ChoosesTheSpansThatCarryTheNumbers) {
  UseSettings("[ГИД]\r\nНомераЧетных=12340-12350\r\nНомераНечетных=\r\n");
  THemGlobal& g = HEM_global();
  HemStationRow a, span, b;
  a.FirstESR = 12340;
  span.FirstESR = 12340;
  span.SecondESR = 12350;
  b.FirstESR = 12350;
  g.stationRows = {a, span, b};
  g.LoadDirectionPairs();
  facts.stationName = [](int32_t code) {
    return code == 12340 ? std::string(reinterpret_cast<const char*>(u8"Березино-Сортировочная-Длинная")) : std::string();
  };
  struct Seen {
    std::vector<std::string> rows;
    int odd = -1, even = -1;
    int oddCell = -1, evenCell = -1;  // the images the list shows
  } seen;
  // Opens the sheet, then the dialog from its button, and notes what the dialog shows before `act`
  // changes it. Each call builds the dialog anew from the stored lists, so a later call sees what
  // an earlier one wrote.
  const auto openDialog = [&](std::function<void(CChooseThNumPeregon&)> act) {
    Run(kHemPageShow, [&](wl::TPropertySheet& s) {
      auto& page = Page<THemShowProperties>(s);
      wt::SetModalHook([&](wl::TWindow& w) {
        auto* d = dynamic_cast<CChooseThNumPeregon*>(&w);
        ASSERT_NE(d, nullptr);
        auto* list = dynamic_cast<wl::TListView*>(wt::FindControl(*d, 101));
        ASSERT_NE(list, nullptr);
        seen.rows.clear();
        for (int i = 0; i < list->GetItemCount(); ++i) seen.rows.push_back(list->GetItemText(i, 0));
        // The span's own state and the image in its cell are both noted, so the checks can tell
        // that the list shows what the dialog holds. -1 stands for a dialog without spans.
        seen.odd = d->Spans().empty() ? -1 : d->Spans()[0].odd;
        seen.even = d->Spans().empty() ? -1 : d->Spans()[0].even;
        seen.oddCell = list->GetSubItemImage(0, 1);
        seen.evenCell = list->GetSubItemImage(0, 2);
        act(*d);
      });
      EXPECT_TRUE(wt::Click(page, 908));
    });
  };
  const std::string before = Ini();
  openDialog([](CChooseThNumPeregon& d) { EXPECT_TRUE(wt::Click(d, 901)); });
  // The cut counts characters, not bytes: "Березино-Сортиро" has 16 characters but takes more
  // bytes in UTF-8.
  EXPECT_EQ(seen.rows, std::vector<std::string>{reinterpret_cast<const char*>(u8"Березино-Сортиро - ???")})
      << "one row per span, names cut to 16 characters";
  EXPECT_EQ(seen.even, 3);
  EXPECT_EQ(seen.odd, 0);
  EXPECT_EQ(seen.evenCell, 3) << "the cells show the check strip's images";
  EXPECT_EQ(seen.oddCell, 0);
  EXPECT_EQ(Ini(), before) << "OK without a toggle writes nothing";
  // The odd numbers switched on, the even ones toggled twice: both lists
  // are written, the even one as it was.
  int oddToggled = -1, evenTwice = -1;
  openDialog([&](CChooseThNumPeregon& d) {
    // Column 1 is for the odd numbers and goes from 0 to 1. Column 2 is for the even ones and goes
    // from 3 to 2 and back to 3.
    d.ToggleCell(0, 1);
    d.ToggleCell(0, 2);
    d.ToggleCell(0, 2);
    auto* list = dynamic_cast<wl::TListView*>(wt::FindControl(d, 101));
    oddToggled = list->GetSubItemImage(0, 1);
    evenTwice = list->GetSubItemImage(0, 2);
    EXPECT_TRUE(wt::Click(d, 901));
  });
  EXPECT_EQ(oddToggled, 1) << "in the list, changed";
  EXPECT_EQ(evenTwice, 3) << "back to its first image";
  char odd[64] = {}, even[64] = {};
  ProfileReadString("ГИД", "НомераНечетных", "", odd, sizeof odd);
  ProfileReadString("ГИД", "НомераЧетных", "", even, sizeof even);
  EXPECT_STREQ(odd, "12340-12350");
  EXPECT_STREQ(even, "12340-12350");
  // Cancel leaves the lists as they are.
  openDialog([](CChooseThNumPeregon& d) {
    // This toggle would take the span out of the odd list if it were kept; after Cancel the list
    // must still contain it.
    d.ToggleCell(0, 1);
    EXPECT_TRUE(wt::Click(d, 902));
  });
  ProfileReadString("ГИД", "НомераНечетных", "", odd, sizeof odd);
  EXPECT_STREQ(odd, "12340-12350");
}

TEST_F(FilesProperties, TheBrowseButtonsDrawThePictureOfTheirState) {
  using A = HemDrawAction;
  constexpr unsigned S = wl::TButton::ODS_SELECTED, D = wl::TButton::ODS_DISABLED, F = wl::TButton::ODS_FOCUS;
  struct Case {
    A action;
    unsigned state, face;
  } const cases[] = {
      {A::Entire, 0, 1916}, {A::Entire, F, 1916},  {A::Select, S, 3916}, {A::Select, S | F, 5916},
      {A::Select, F, 5916}, {A::Focus, F, 5916},   {A::Focus, 0, 1916},  {A::Entire, D, 9916},
      {A::Select, S | D, 9916},
  };
  // Disabled wins over everything: S with D gives 9916. Otherwise focus gives 5916 for Select and
  // Focus, even together with S, but not for Entire, where F alone stays at 1916. S without focus
  // gives 3916.
  for (const Case& c : cases) EXPECT_EQ(HemBrowseFace(c.action, c.state), c.face) << int(c.action) << " " << c.state;
  UseSampleFiles();
  facts.filesRight = false;
  Open([&](wl::TPropertySheet&, THemFilesProperties& page) {
    // Drawn as the page shows it: disabled without the right.
    ASSERT_TRUE(wt::SaveScreenshot(page, (folder_.path() / "files-page.png").string()));
    for (int id : {103, 110, 112, 114, 116, 118}) {
      auto* b = dynamic_cast<HemBrowseButton*>(wt::FindControl(page, id));
      ASSERT_NE(b, nullptr) << id;
      EXPECT_TRUE(b->HasFaces()) << id;
      // Without the files right every browse button is disabled, so each must have drawn the
      // disabled picture 9916.
      EXPECT_EQ(b->LastFace(), 9916u) << id;
      EXPECT_EQ(b->GetClientRect(), wl::TRect(0, 0, 20, 16)) << id << ": measured as picture 1916";
    }
  });
}

}  // namespace
