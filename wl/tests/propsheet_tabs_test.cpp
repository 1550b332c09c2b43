// The property sheet as a tabbed form: start page, tab switches a page may
// refuse, Apply enabled by the pages' change messages, OK and Apply asking
// every created page, and Cancel asking them first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/langpack.h"
#include "wl/propsheet.h"

namespace {

using namespace wl;

// Runs a tabbed property sheet inside its own modal loop and checks which calls its pages get, and
// in what order. The fixture makes one page from each of the three templates below, so page
// indexes 0, 1 and 2 are template ids 200, 201 and 202. Run puts the test's clicks in a modal hook
// and returns what Execute returned. The pages write into one shared log, which shows how calls to
// different pages follow each other. A page's answer fields have to be set before the click that
// makes the sheet ask for them.
constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="200" caption="Вид" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
    <control id="10" class="edit" x="4" y="4" width="60" height="12" text="" style="tabstop"/>
  </dialog>
  <dialog id="201" caption="Расчёт" font="DejaVu Sans" size="8" x="0" y="0" width="240" height="120" style="child">
    <control id="10" class="edit" x="4" y="4" width="60" height="12" text="" style="tabstop"/>
  </dialog>
  <dialog id="202" caption="Общие" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="80" style="child">
  </dialog>
</langpack>
)";

// A page that records what the sheet asked of it and answers as told.
class Page : public TPropertyPage {
 public:
  // Keeps a reference to the log, so the vector must outlive the page.
  Page(unsigned id, TModule* m, std::vector<std::string>& log) : TPropertyPage(id, m), log_(log) {}
  int applyAnswer = TPropertySheet::PSNRET_NOERROR;
  bool refuseLeave = false, refuseCancel = false;

  // The page names itself to the sheet by its window handle, so the tests call this once the page
  // has been shown.
  void Change() { Sheet()->SendMessage(TPropertySheet::PSM_CHANGED, GetHandle()); }
  void Unchange() { Sheet()->SendMessage(TPropertySheet::PSM_UNCHANGED, GetHandle()); }
  // An accepted apply clears the page's own changed mark, which lets the Apply button go off; a
  // refusing page stays marked.
  int Apply() override {
    log_.push_back("apply " + std::to_string(TemplateId()));
    if (applyAnswer == TPropertySheet::PSNRET_NOERROR) Unchange();
    return applyAnswer;
  }
  // Logged before the answer is given, so a refusal shows in the log too. The sheet asks this on a
  // tab switch and also before OK or Apply.
  bool OnKillActive() override {
    log_.push_back("leave " + std::to_string(TemplateId()));
    return !refuseLeave;
  }
  // First half of a cancel: the page may still object here, while OnCancel comes after the created
  // pages have agreed.
  bool QueryCancel() override {
    log_.push_back("query " + std::to_string(TemplateId()));
    return !refuseCancel;
  }
  void OnCancel() override { log_.push_back("cancel " + std::to_string(TemplateId())); }

 private:
  std::vector<std::string>& log_;
};

class PropertySheetTabs : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.Write("tabs.xml", wltest::U8(kPack));
    module_ = std::make_unique<TModule>("tabs", path_, false);
    // A failure here ends SetUp before any page exists, and the test body is not run.
    ASSERT_TRUE(module_->IsLoaded());
    for (unsigned id : {200u, 201u, 202u}) pages_.push_back(std::make_unique<Page>(id, module_.get(), log_));
    for (auto& p : pages_) sheet_.AddPage(*p);
  }
  // The hook refers to locals of the Run call that set it, so it is taken off before another test
  // opens a modal window.
  void TearDown() override { wt::SetModalHook(nullptr); }

  int Run(std::function<void(TPropertySheet&)> act) {
    wt::SetModalHook([&](TWindow& w) {
      // The hook may be handed other modal windows; those are left alone.
      if (&w != &sheet_) return;
      act(sheet_);
      // Without this Execute would go on waiting. A failed ASSERT inside act returns from act
      // alone and ends up here as well; -2 differs from IDOK and IDCANCEL, so a check of the
      // result fails.
      if (sheet_.IsWindow()) sheet_.Destroy(-2);  // a flow that did not end
    });
    return sheet_.Execute();
  }
  Page& P(int i) { return *pages_[size_t(i)]; }
  // A button that cannot be found reads as off.
  bool ApplyButtonOn() {
    TWindow* b = wt::FindControl(sheet_, TPropertySheet::ID_APPLY_NOW);
    return b && b->IsWindowEnabled();
  }

  testsupport::TempFolder folder_{"vel-wl-tabs"};
  std::string path_;
  std::unique_ptr<TModule> module_;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<Page>> pages_;
  // Declared last and so destroyed first, while its pages still exist; the pages in turn go before
  // the log and the module they use.
  TPropertySheet sheet_{nullptr, "Свойства"};
};

TEST_F(PropertySheetTabs, StartsOnTheStartPageAndOkAppliesOnlyCreatedPages) {
  sheet_.SetStartPage(1);
  const int r = Run([&](TPropertySheet& s) {
    EXPECT_EQ(s.ActivePage(), &P(1));
    EXPECT_TRUE(P(1).IsWindow());
    EXPECT_FALSE(P(0).IsWindow()) << "pages are made when first shown";
    EXPECT_FALSE(ApplyButtonOn()) << "nothing changed yet";
    EXPECT_TRUE(wt::Click(s, IDOK));
  });
  EXPECT_EQ(r, IDOK);
  // The shown page is asked to let go before it is applied. Pages 200 and 202 were not opened, so
  // they have no entries.
  EXPECT_EQ(log_, (std::vector<std::string>{"leave 201", "apply 201"}));
}

TEST_F(PropertySheetTabs, ChangeMessagesEnableApplyUntilEveryChangedPageIsApplied) {
  Run([&](TPropertySheet& s) {
    // Going to page 2 and back creates both windows. Page 1 is not visited and stays out of the
    // log expected below.
    ASSERT_TRUE(s.SelectPage(2));
    ASSERT_TRUE(s.SelectPage(0));
    P(0).Change();
    P(2).Change();
    EXPECT_TRUE(ApplyButtonOn());
    P(0).Unchange();
    EXPECT_TRUE(ApplyButtonOn()) << "page 2 is still changed";
    P(0).Change();
    P(2).applyAnswer = TPropertySheet::PSNRET_INVALID;
    log_.clear();
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_APPLY_NOW));
    // Page 0 applies and unmarks itself, then page 2 refuses. Its mark remains, which keeps the
    // button on for the second try.
    EXPECT_EQ(log_, (std::vector<std::string>{"leave 200", "apply 200", "apply 202"}));
    EXPECT_EQ(s.ActivePage(), &P(2)) << "the refusing page is shown";
    EXPECT_TRUE(ApplyButtonOn());
    EXPECT_TRUE(s.IsWindow());
    P(2).applyAnswer = TPropertySheet::PSNRET_NOERROR;
    EXPECT_TRUE(wt::Click(s, TPropertySheet::ID_APPLY_NOW));
    EXPECT_FALSE(ApplyButtonOn());
    EXPECT_TRUE(s.IsWindow()) << "Apply keeps the sheet open";
    // Apply does not end the modal loop, so the test closes the sheet itself.
    s.Destroy(IDCANCEL);
  });
}

TEST_F(PropertySheetTabs, AnInvalidPageKeepsTheSheetOpenOnOk) {
  const int r = Run([&](TPropertySheet& s) {
    ASSERT_TRUE(s.SelectPage(1));
    P(1).applyAnswer = TPropertySheet::PSNRET_INVALID;
    // Click returning true means the button took the click, not that the sheet closed.
    EXPECT_TRUE(wt::Click(s, IDOK));
    EXPECT_TRUE(s.IsWindow());
    P(1).applyAnswer = TPropertySheet::PSNRET_NOERROR;
    EXPECT_TRUE(wt::Click(s, IDOK));
    EXPECT_FALSE(s.IsWindow());
  });
  EXPECT_EQ(r, IDOK);
}

TEST_F(PropertySheetTabs, APageThatRefusesToBeLeftKeepsItsTabAndStopsOk) {
  const int r = Run([&](TPropertySheet& s) {
    P(0).refuseLeave = true;
    // With no start page set the sheet opens on page 0. Its refusal comes before page 2 gets a
    // window.
    EXPECT_FALSE(s.SelectPage(2));
    EXPECT_EQ(s.ActivePage(), &P(0));
    EXPECT_FALSE(P(2).IsWindow());
    log_.clear();
    EXPECT_TRUE(wt::Click(s, IDOK));
    EXPECT_TRUE(s.IsWindow()) << "OK checks the shown page before writing";
    EXPECT_EQ(log_, (std::vector<std::string>{"leave 200"}));
    P(0).refuseLeave = false;
    EXPECT_TRUE(s.SelectPage(2));
    EXPECT_EQ(s.ActivePage(), &P(2));
    EXPECT_TRUE(wt::Click(s, IDCANCEL));
  });
  EXPECT_EQ(r, IDCANCEL);
}

TEST_F(PropertySheetTabs, CancelAsksTheCreatedPagesAndWritesNothing) {
  const int r = Run([&](TPropertySheet& s) {
    ASSERT_TRUE(s.SelectPage(1));
    P(1).Change();
    P(1).refuseCancel = true;
    log_.clear();
    EXPECT_TRUE(wt::Click(s, IDCANCEL));
    EXPECT_TRUE(s.IsWindow());
    P(1).refuseCancel = false;
    EXPECT_TRUE(wt::Click(s, IDCANCEL));
  });
  EXPECT_EQ(r, IDCANCEL);
  // On the first click 200 agrees and 201 refuses, so no page hears cancel. The second click asks
  // both again before telling either. There is no leave or apply entry, so Cancel skips those
  // questions.
  EXPECT_EQ(log_, (std::vector<std::string>{"query 200", "query 201", "query 200", "query 201", "cancel 200",
                                            "cancel 201"}));
}

}  // namespace
