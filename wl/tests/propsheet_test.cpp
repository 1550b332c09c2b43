// Wizard-mode property sheets, the report list view and the track bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "test_support.h"
#include "testsupport/support.h"
#include "qzlib/error.h"
#include "wl/errorwindow.h"
#include "wl/langpack.h"
#include "wl/listview.h"
#include "wl/propertypagelng.h"
#include "wl/propsheet.h"
#include "wl/rpcdialog.h"

namespace {

using namespace wl;

// Checks wizard navigation, the list view and track bar a template creates, and pages built on
// language templates. Each test loads a pack through the fixture, makes its pages and sheet as
// locals, and passes Run a function that clicks inside the modal loop, since page windows and
// their controls exist only once the sheet runs. The test's Page records its calls in its own list
// and answers from fields the test sets beforehand. Two tests go further than the shared pack: one
// writes packs of measured size, and one lets a missing template end a child process.
constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="100" caption="Первая" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
    <control id="10" class="edit" x="4" y="4" width="60" height="12" text="" style="tabstop"/>
  </dialog>
  <dialog id="101" caption="Вторая" font="DejaVu Sans" size="8" x="0" y="0" width="240" height="120" style="child">
    <control id="10" class="SysListView32" x="4" y="4" width="200" height="80" text="" style="tabstop"/>
    <control id="11" class="msctls_trackbar32" x="4" y="90" width="100" height="16" text="" style="tabstop"/>
  </dialog>
  <dialog id="102" caption="" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
  </dialog>
</langpack>
)";

// A page that records what the sheet asked of it and answers as told.
class Page : public TPropertyPage {
 public:
  Page(unsigned id, TModule* m) : TPropertyPage(id, m) {}
  unsigned buttons = TPropertySheet::PSWIZB_NEXT;
  // Answers to Next and Back: 0 moves to the neighbouring page, -1 stays, and another value is the
  // template id to go to.
  int next = 0, back = 0;
  bool refuseShow = false, refuseFinish = false;
  std::vector<std::string> calls;

  // The call is recorded before the answer, so a refused show is seen too. The wizard buttons are
  // set on each activation because they belong to the sheet and would otherwise remain as the last
  // page left them.
  bool OnSetActive() override {
    calls.push_back("active");
    if (refuseShow) return false;
    Sheet()->SetWizardButtons(buttons);
    return true;
  }
  int OnWizardNext() override { calls.push_back("next"); return next; }
  int OnWizardBack() override { calls.push_back("back"); return back; }
  bool OnWizardFinish() override { calls.push_back("finish"); return !refuseFinish; }
  void OnCancel() override { calls.push_back("cancel"); }
};

class PropSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.Write("pages.xml", wltest::U8(kPack));
    module_ = std::make_unique<TModule>("pages", path_, false);
    ASSERT_TRUE(module_->IsLoaded());
  }
  void TearDown() override { wt::SetModalHook(nullptr); }

  // Runs the sheet; `act` does the clicks inside its modal loop.
  int Run(TPropertySheet& sheet, std::function<void(TPropertySheet&)> act) {
    // The hook holds references to this call's sheet and act, so TearDown removes it.
    wt::SetModalHook([&](TWindow& w) {
      if (&w != &sheet) return;
      act(sheet);
      if (sheet.IsWindow()) sheet.Destroy(-2);  // a flow that did not end
    });
    return sheet.Execute();
  }

  testsupport::TempFolder folder_{"vel-wl-sheet"};
  std::string path_;
  std::unique_ptr<TModule> module_;
};

std::string Title(TPropertySheet& s) { return wt::TextOf(s); }

// Pages made after their sheet go first, as locals do: a run sheet whose
// pages are gone ends without touching them, and each page leaves the list.
TEST_F(PropSheetTest, PagesThatGoBeforeTheirSheetLeaveIt) {
  TPropertySheet sheet(nullptr, wltest::U8(u8"Свойства"));
  {
    Page a(100, module_.get()), b(101, module_.get());
    sheet.AddPage(a);
    sheet.AddPage(b);
    EXPECT_EQ(Run(sheet, [](TPropertySheet& s) { s.Destroy(IDCANCEL); }), IDCANCEL);
    // Both pages are still listed after the run, so it is their destruction at the end of this
    // block that takes them out.
    ASSERT_EQ(sheet.Pages().size(), 2u);
  }
  EXPECT_TRUE(sheet.Pages().empty());
  EXPECT_EQ(sheet.ActivePage(), nullptr);
}

TEST_F(PropSheetTest, NextBackAndFinishFollowThePagesAnswers) {
  Page a(100, module_.get()), b(101, module_.get()), c(102, module_.get());
  // OnSetActive reads this field when the page is shown, so it has to be set before the sheet gets
  // there.
  b.buttons = TPropertySheet::PSWIZB_BACK | TPropertySheet::PSWIZB_NEXT;
  b.next = 102;  // by template id
  c.buttons = TPropertySheet::PSWIZB_BACK | TPropertySheet::PSWIZB_FINISH;
  // Jumps over b: Back on c leads to the page with template 100, not to the one before it.
  c.back = 100;
  TPropertySheet sheet(nullptr, wltest::U8(u8"Мастер"));
  sheet.SetWizardMode();
  // The order of adding is the order a 0 answer follows: a answers 0 and leads to b.
  for (Page* p : {&a, &b, &c}) sheet.AddPage(*p);
  std::vector<std::string> seen;
  const int r = Run(sheet, [&](TPropertySheet& s) {
    seen.push_back(Title(s));
    // Click returns false when the button cannot take it, so these checks also tell which buttons
    // the page has on.
    EXPECT_FALSE(wt::Click(s, TPropertySheet::ID_WIZBACK)) << "Back is off on the first page";
    EXPECT_FALSE(wt::Click(s, TPropertySheet::ID_WIZFINISH));
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    EXPECT_EQ(s.ActivePage(), &b);
    seen.push_back(Title(s));
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    EXPECT_EQ(s.ActivePage(), &c);
    seen.push_back(Title(s));  // no caption of its own: the sheet's
    EXPECT_FALSE(wt::Click(s, TPropertySheet::ID_WIZNEXT)) << "Finish stands in Next's place";
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZBACK));
    EXPECT_EQ(s.ActivePage(), &a);
    // From a again, two Next clicks pass b and return to c for the Finish checks.
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    c.refuseFinish = true;
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZFINISH));
    EXPECT_TRUE(s.IsWindow()) << "a refused Finish keeps the sheet";
    c.refuseFinish = false;
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZFINISH));
  });
  EXPECT_EQ(r, TPropertySheet::ID_WIZFINISH);
  EXPECT_EQ(seen, (std::vector<std::string>{wltest::U8(u8"Первая"), wltest::U8(u8"Вторая"), wltest::U8(u8"Мастер")}));
  // Shown twice and left by Next twice; the Back click on it was not taken, so no back entry.
  EXPECT_EQ(a.calls, (std::vector<std::string>{"active", "next", "active", "next"}));
  // Two finish entries: the refused one and the accepted one. The refusal does not activate the
  // page again.
  EXPECT_EQ(c.calls, (std::vector<std::string>{"active", "back", "active", "finish", "finish"}));
}

TEST_F(PropSheetTest, ARefusedPageKeepsTheSheetAndCancelReachesOnlyCreatedPages) {
  Page a(100, module_.get()), b(101, module_.get()), c(102, module_.get());
  b.refuseShow = true;
  TPropertySheet sheet(nullptr, "W");
  sheet.SetWizardMode();
  for (Page* p : {&a, &b, &c}) sheet.AddPage(*p);
  const int r = Run(sheet, [&](TPropertySheet& s) {
    // The click is taken although the move fails: b is created and asked, refuses, and a stays the
    // active page.
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    EXPECT_EQ(s.ActivePage(), &a);
    b.refuseShow = false;
    // b would now agree, but a's own answer is looked at first, so b is not asked again and has a
    // single active entry below.
    a.next = -1;
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    EXPECT_EQ(s.ActivePage(), &a) << "-1 stays";
    EXPECT_TRUE(wt::Click(s, IDCANCEL));
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(a.calls.back(), "cancel");
  // A page that refused to be shown still has a window, so it is told of the cancel like a shown
  // one.
  EXPECT_EQ(b.calls, (std::vector<std::string>{"active", "cancel"})) << "created when first asked";
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(PropSheetTest, ListViewAndTrackBarOfATemplate) {
  Page a(101, module_.get());
  TPropertySheet sheet(nullptr, "W");
  sheet.AddPage(a);
  Run(sheet, [&](TPropertySheet&) {
    // The casts check that the template's class names produced the right control types:
    // SysListView32 a TListView and msctls_trackbar32 a TTrackBar.
    auto* list = dynamic_cast<TListView*>(wt::FindControl(a, 10));
    auto* track = dynamic_cast<TTrackBar*>(wt::FindControl(a, 11));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(track, nullptr);
    const std::string header = wltest::U8(u8"IP Adrese");
    EXPECT_EQ(list->InsertColumn(0, header, 80), 0);
    EXPECT_EQ(list->InsertColumn(1, "B", 80), 1);
    EXPECT_EQ(list->GetColumnHeader(0), header);
    // Index -1 appends, and the return value is the row the item got.
    EXPECT_EQ(list->InsertItem(-1, "b", 1), 0);
    EXPECT_EQ(list->InsertItem(-1, "a", 0), 1);
    // Inserting at 0 pushes the others down: the rows are now c, b, a, which the row numbers below
    // rely on.
    EXPECT_EQ(list->InsertItem(0, "c"), 0);
    // Latvian letters stay out of the macros, whose texts are 1251.
    const std::string latvian = wltest::U8(u8"Spēlētāja");
    EXPECT_TRUE(list->SetItemText(1, 1, latvian));
    EXPECT_FALSE(list->SetItemText(1, 2, "x")) << "no such column";
    // Row 2 is "a"; its 42 is looked for again after sorting.
    EXPECT_TRUE(list->SetItemData(2, 42));
    EXPECT_EQ(list->GetItemText(1, 0), "b");
    EXPECT_EQ(list->GetItemText(1, 1), latvian);
    EXPECT_EQ(list->GetItemImage(1), 1);
    EXPECT_EQ(list->GetItemData(2), 42);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_TRUE(list->SetSelectedIndex(2));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    // Ascending order turns c, b, a into a, b, c, so the row that was 2 becomes 0.
    list->SortByColumn(0, true);
    EXPECT_EQ(list->GetItemText(0, 0), "a");
    EXPECT_EQ(list->GetItemData(0), 42) << "the data moves with its row";
    EXPECT_TRUE(list->DeleteItem(0));
    EXPECT_FALSE(list->DeleteItem(5));
    EXPECT_EQ(list->GetItemCount(), 2);
    track->SetRange(1, 10);
    // A position above the range is held at its end: 11 becomes 10.
    track->SetPosition(11);
    EXPECT_EQ(track->GetPosition(), 10);
    track->SetPosition(3);
    EXPECT_EQ(track->GetPosition(), 3);
  });
}

// Items of several rows; the rows of an item follow its lines, and the
// column layout comes back from the user's registry.
TEST_F(PropSheetTest, AMultiLineListViewKeepsItsItemsRowsAndColumnLayout) {
  // Stands outside the loop so that both rounds share one settings folder; the second round reads
  // what the first saved.
  testsupport::ScopedConfigFolder config;
  // The carriage return becomes a space and is not dropped, so the first line is "a" with a blank
  // after it.
  EXPECT_EQ(TListViewSpec::SplitLines("a\r\nb"), (std::vector<std::string>{"a ", "b"}));
  // An empty text still gives one line, so an item made from it has a row.
  EXPECT_EQ(TListViewSpec::SplitLines(""), (std::vector<std::string>{""}));
  // A final line break ends the last line and does not start an empty one.
  EXPECT_EQ(TListViewSpec::SplitLines("x\n"), (std::vector<std::string>{"x"}));
  for (int round = 0; round < 2; ++round) {
    Page a(101, module_.get());
    // Takes the id of the template's own list, 10, and is made before the page has a window. The
    // same arguments in both rounds let the second find the first's layout.
    auto* list = new TListViewSpec(&a, 10, "\\Test", 3);
    TPropertySheet sheet(nullptr, "W");
    sheet.AddPage(a);
    Run(sheet, [&](TPropertySheet&) {
      for (const char* h : {"A", "B", "C"}) list->InsertColumn(-1, h, 50);
      if (round == 1) {
        list->LoadColumns();
        // A new list would have the order 0, 1, 2 and widths of 50, so these values can only come
        // from the saved layout.
        EXPECT_EQ(list->GetColumnOrder(), (std::vector<int>{2, 0, 1}));
        EXPECT_EQ(list->GetColumnWidth(1), 77);
        return;
      }
      EXPECT_EQ(list->AddItem("one"), 0);
      EXPECT_EQ(list->AddItem("1\n2\n3"), 1);
      EXPECT_EQ(list->AddItem("x\ny"), 2);
      // The items take 1, 3 and 2 rows, so they start at rows 0, 1 and 4, and the control holds 6
      // rows.
      EXPECT_EQ(list->FirstRow(0), 0);
      EXPECT_EQ(list->FirstRow(1), 1);
      EXPECT_EQ(list->FirstRow(2), 4);
      EXPECT_EQ(list->FirstRow(-1), -1);
      // Item 1 covers rows 1 to 3. Row 6 is one past the end and belongs to no item.
      EXPECT_EQ(list->ItemOfRow(3), 1);
      EXPECT_EQ(list->ItemOfRow(6), -1);
      EXPECT_EQ(list->GetItemCount(), 6);
      // Fewer lines than rows: the surplus rows are emptied, none removed.
      EXPECT_TRUE(list->SetItemLines(1, 1, "p"));
      EXPECT_EQ(list->GetItemText(1, 1), "p");
      EXPECT_EQ(list->GetItemText(3, 1), "");
      // The last item grows at the end of the control.
      EXPECT_TRUE(list->SetItemLines(2, 2, "r\ns\nt"));
      // Item 2 had rows 4 and 5 and now needs three, so row 6 is added and the count goes from 6
      // to 7.
      EXPECT_EQ(list->GetItemCount(), 7);
      EXPECT_EQ(list->GetItemText(6, 2), "t");
      // An item put in front keeps the row table matching the rows.
      EXPECT_EQ(list->InsertItemAt("f\ng", 0), 0);
      // The new item takes rows 0 and 1, so "one" is now item 1 at row 2, and the three-row item
      // is item 2 from row 3.
      EXPECT_EQ(list->FirstRow(1), 2);
      EXPECT_EQ(list->GetItemText(2, 0), "one");
      // The value is put on the item's first row and read back by item number, which shows where
      // an item's data is kept.
      EXPECT_TRUE(list->SetItemData(list->FirstRow(2), 9));
      intptr_t data = 0;
      EXPECT_TRUE(list->GetItemDataOf(2, data));
      EXPECT_EQ(data, 9);
      EXPECT_FALSE(list->GetItemDataOf(9, data));
      EXPECT_TRUE(list->SetItemSel(2, true));
      EXPECT_TRUE(list->IsItemSel(2));
      EXPECT_FALSE(list->IsItemSel(1));
      EXPECT_EQ(list->GetSelectedIndex(), 3) << "the item's first row";
      EXPECT_TRUE(list->SetColumnOrder({2, 0, 1}));
      // An order has to name each column once. This one repeats 0 and lacks 2, so it is refused
      // and the order set before it is what gets saved.
      EXPECT_FALSE(list->SetColumnOrder({0, 0, 1}));
      list->SetColumnWidth(1, 77);
      list->SaveColumns();
      // Comes after SaveColumns and clears both the rows and the items that group them.
      list->DeleteAll();
      EXPECT_EQ(list->GetItemCount(), 0);
      EXPECT_EQ(list->ItemCount(), 0);
    });
  }
}

// Pages over the language templates: each keeps its own copy of the
// template's text, zero-filled up to a multiple of 4 bytes.
TEST_F(PropSheetTest, ALanguagePageCopiesItsTemplateIntoABlockOfWholeWords) {
  // Replaces the fixture's module with one holding dialogs 110 and 111, whose captions have the
  // given lengths. Templates obtained from the previous module must not be used after a call.
  auto packWithCaptions = [&](size_t first, size_t second) {
    const std::string dialog = R"(<dialog id="%" caption="$" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
    <control id="10" class="edit" x="4" y="4" width="60" height="12" text="" style="tabstop"/>
  </dialog>
)";
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
)";
    for (auto [id, length] : {std::pair{"110", first}, std::pair{"111", second}}) {
      std::string d = dialog;
      d.replace(d.find('%'), 1, id);
      // The filler is one byte per character, so a caption longer by n makes the template's text
      // longer by n bytes.
      d.replace(d.find('$'), 1, std::string(length, 'x'));
      text += d;
    }
    module_ = std::make_unique<TModule>("pages", folder_.Write("sizes.xml", text + "</langpack>\n"), false);
    ASSERT_TRUE(module_->IsLoaded());
  };
  packWithCaptions(0, 0);
  size_t bare = 0;
  ASSERT_NE(LoadDialogTemplate(module_.get(), 110, &bare), nullptr);
  // Keeps the unsigned subtraction below from wrapping around.
  ASSERT_LT(bare, 1000u);
  // If the bare template took 300 bytes, captions of 700 and 701 would bring the two to exactly
  // 1000 and 1001.
  packWithCaptions(1000 - bare, 1001 - bare);
  struct Case {
    unsigned id;
    size_t templateSize, copySize;
  };
  // 1000 is already a multiple of 4 and is copied as it is; 1001 is rounded up to 1004, which
  // leaves three bytes to fill.
  for (const Case& c : {Case{110, 1000, 1000}, Case{111, 1001, 1004}}) {
    SCOPED_TRACE(c.id);
    size_t size = 0;
    const TDialogTemplate* t = LoadDialogTemplate(module_.get(), c.id, &size);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(size, c.templateSize);
    TPropertyPageLng page(nullptr, c.id, "unused", 7, module_.get());
    EXPECT_EQ(page.Flags(), TPropertyPageLng::PSP_DLGINDIRECT);
    const std::vector<uint8_t>& copy = page.TemplateCopy();
    ASSERT_EQ(copy.size(), c.copySize);
    EXPECT_EQ(std::string(copy.begin(), copy.begin() + static_cast<long>(size)), t->source);
    // For template 110 this range is empty and the check holds trivially; for 111 it covers the
    // three added bytes.
    EXPECT_TRUE(std::all_of(copy.begin() + static_cast<long>(size), copy.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(page.Sheet(), nullptr) << "no sheet given, none joined";
  }
}

TEST_F(PropSheetTest, LanguagePagesJoinTheirSheetAndShowTheirTemplatesControls) {
  TPropertySheet sheet(nullptr, "W");
  sheet.SetWizardMode();
  // Given a sheet, the constructor joins it, so there is no AddPage call and the pages stand in
  // the order they are made.
  TPropertyPageLng first(&sheet, 100, nullptr, 7, module_.get());
  TPropertyPageLng second(&sheet, 101, nullptr, 7, module_.get());
  ASSERT_EQ(sheet.Pages(), (std::vector<TPropertyPage*>{&first, &second}));
  // These pages do not set the buttons on activation as the test's Page does, so the sheet is told
  // once, before it runs.
  sheet.SetWizardButtons(TPropertySheet::PSWIZB_NEXT);
  std::vector<std::string> seen;
  // The function leaves the sheet open on purpose of checking the second page last; Run then
  // closes it, and the result is not used.
  Run(sheet, [&](TPropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &first);
    seen.push_back(Title(s));
    EXPECT_NE(dynamic_cast<TEdit*>(wt::FindControl(first, 10)), nullptr);
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_WIZNEXT));
    EXPECT_EQ(s.ActivePage(), &second);
    seen.push_back(Title(s));
    EXPECT_NE(dynamic_cast<TListView*>(wt::FindControl(second, 10)), nullptr);
    EXPECT_NE(dynamic_cast<TTrackBar*>(wt::FindControl(second, 11)), nullptr);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{wltest::U8(u8"Первая"), wltest::U8(u8"Вторая")}));
}

using PropSheetDeathTest = PropSheetTest;

TEST_F(PropSheetDeathTest, ALanguagePageWithoutItsTemplateIsTheFatalStop) {
  // In this style the child process runs the test binary afresh up to this statement, instead of
  // continuing from a fork of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        wltest::UsePacks(wltest::RealPacks());
        SetErrorFolder(::testing::TempDir());
        InstallErrorWindowForFatalStop();
        wt::SetModalHook([](TWindow& w) {
          // The child's stderr is what EXPECT_EXIT matches, so the window's message is printed
          // there. The click that follows dismisses the window and lets the process reach its exit
          // code of 1.
          fprintf(stderr, "window [%s]\n", wt::TextOf(*wt::FindControl(w, 101)).c_str());
          wt::Click(w, IDOK);
        });
        TPropertyPageLng page(nullptr, 4242, nullptr, 7, module_.get());
      },
      ::testing::ExitedWithCode(1), wltest::U8(u8"window \\[Для TPropertyPageLng не удалось загрузить диалог с ID=4242\\]"));
}

}  // namespace
