// The printing of a list window: through the list-printing component
// registered by the real regsvr and its real print dialog (the file printer,
// as no printer is installed here), and the error window with the language
// pack's text when the component cannot be created.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Lgk/ListPrint.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/printer.h"
#include "wl/testing.h"

namespace fs = std::filesystem;

namespace {

// Prints a real three-column list window through PrintListWindow, once with the component
// registered and once without. In the first case a timer accepts the print dialog; in the second a
// modal hook reads the error window and closes it. Both have to be armed before PrintListWindow is
// called, since the tests read what they recorded as soon as it returns. The fixture makes a
// temporary folder the current directory, so a printed PDF lands where the tests can look for it.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class ListPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    cwd_ = fs::current_path();
    fs::current_path(out_.path());
    window_ = std::make_unique<wl::TWindow>(nullptr, "list");
    window_->Attr.W = 400;
    window_->Attr.H = 300;
    list_ = new wl::TListView(window_.get(), 10, 0, 0, 380, 280);  // the window deletes it
    ASSERT_TRUE(window_->Create());
    for (const char* heading : {"Time", "Event", "Hidden"}) list_->InsertColumn(-1, heading, 100);
    const int at = list_->InsertItem(-1, "08:01");
    list_->SetItemText(at, 1, U8(u8"Ложная занятость 4СП"));
    list_->SetItemText(at, 2, "not printed");
  }
  // The hook goes first because the tests' lambdas capture their locals by reference, and those
  // are gone by now. The old directory is restored before the fixture's members are destroyed, so
  // the temporary folder is no longer current when it goes.
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    window_.reset();
    fs::current_path(cwd_);
  }

  testsupport::ScopedConfigFolder config_;
  testsupport::TempFolder out_{"vel-lgk-print"};
  fs::path cwd_;
  std::unique_ptr<wl::TWindow> window_;
  wl::TListView* list_ = nullptr;
};

TEST_F(ListPrintTest, TheListsFirstColumnsArePrintedUnderTheTitleThroughTheComponent) {
  if (!wl::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed: the dialog would not offer the file";
  std::string output;
  ASSERT_EQ(testsupport::RunRegsvr({VEL_INKROW_PATH}, output), 0) << output;
  bool dialogSeen = false;
  QTimer accept;
  accept.setInterval(10);
  // The dialog opens inside the PrintListWindow call, so only a timer run by its event loop can
  // reach it. The timer is stopped before accept() so that a later tick cannot accept again.
  QObject::connect(&accept, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QPrintDialog*>(w); dialog && dialog->isVisible()) {
        dialogSeen = true;
        accept.stop();
        dialog->accept();
        return;
      }
  });
  accept.start();
  bool errorShown = false;
  // No error window is expected here; if one comes, it is noted and closed so that the test fails
  // instead of hanging.
  wl::testing::SetModalHook([&](wl::TWindow& box) {
    errorShown = true;
    box.CloseWindow(wl::IDOK);
  });

  // The 2 limits the print to "Time" and "Event"; the third column is filled only to prove that it
  // stays out.
  PrintListWindow(*list_, 2, "Протокол неисправности", "");
  EXPECT_TRUE(dialogSeen);
  EXPECT_FALSE(errorShown);
  const fs::path pdf = out_.path() / U8(u8"Протокол неисправности.pdf");
  ASSERT_TRUE(fs::exists(pdf)) << pdf;
  const fs::path text = out_.path() / "page.txt";
  // The quotes are needed because the PDF's name, taken from the title, contains a space.
  const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string page = testsupport::ReadFile(text);
  for (const std::string& expected : {U8(u8"Протокол неисправности"), std::string("Time"), std::string("Event"),
                                      std::string("08:01"), U8(u8"Ложная занятость 4СП")})
    EXPECT_NE(page.find(expected), std::string::npos) << expected << " in\n" << page;
  EXPECT_EQ(page.find("Hidden"), std::string::npos) << "only the columns asked for";
  EXPECT_EQ(page.find("not printed"), std::string::npos);
}

TEST_F(ListPrintTest, AComponentThatCannotBeCreatedIsShownInTheErrorWindow) {
  // This test's registry has no class of the component.
  std::string caption, message;
  wl::testing::SetModalHook([&](wl::TWindow& box) {
    caption = wl::testing::TextOf(box);
    if (wl::TWindow* text = wl::testing::FindControl(box, 101)) message = wl::testing::TextOf(*text);
    box.CloseWindow(wl::IDOK);
  });
  PrintListWindow(*list_, 2, "Протокол неисправности", "");
  EXPECT_EQ(caption, "ERROR");
  EXPECT_EQ(message, U8(u8"Не удалось напечатать список."));
  EXPECT_TRUE(fs::is_empty(out_.path())) << "nothing printed";
}

}  // namespace
