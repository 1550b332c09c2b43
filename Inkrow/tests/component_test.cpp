// libInkrow.so as its callers see it: registered by the real regsvr in a
// temporary class registry, created by CLSID, printing a list of the test's
// own window layer through the real print dialog (the file printer, as no
// printer is installed here).
#include "com/Inkrow.h"

#include "com/bstr.h"
#include "platform/registry.h"
#include "testsupport/support.h"
#include "wl/listview.h"
#include "wl/printer.h"
#include "wl/window.h"

#include <QApplication>
#include <QPrintDialog>
#include <QTimer>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using com::ComPtr;

namespace {

using testsupport::ClassesRootValue;
using testsupport::RunRegsvr;

// Answers the print dialog once it is shown, from inside its modal loop:
// accepted or cancelled. Records whether a dialog was seen.
class PrintDialogAnswer {
 public:
  // Must exist before Print is called: Print blocks in the dialog's own event loop, and only a
  // timer already running can act from inside it. The timer polls every 10 ms until it finds a
  // visible print dialog.
  explicit PrintDialogAnswer(bool accept) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, accept] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        // A dialog that is built but not yet shown is passed over; a later tick finds it.
        if (!dialog || !dialog->isVisible()) continue;
        seen_ = true;
        // Stopped before the answer, so no further tick can answer a second time.
        timer_.stop();
        if (accept) dialog->accept();
        else dialog->reject();
        return;
      }
    });
    timer_.start();
  }
  bool Seen() const { return seen_; }

 private:
  // The callback holds a bare this; as a member the timer dies with the object, so no tick can
  // outlive it.
  QTimer timer_;
  bool seen_ = false;
};

// The registration is shared by the whole suite, while the window, the list and the output folder
// are new for each test.
class PrnLstCtrlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The variable has to be set before regsvr runs, so that the registration and the later
    // lookups in this process use the same temporary configuration.
    temp_.emplace("vel-inkrow-com");
    ::setenv("VEL_CONFIG_DIR", (temp_->path() / "config").c_str(), 1);
    std::string output;
    ASSERT_EQ(RunRegsvr({VEL_INKROW_PATH}, output), 0) << output;
  }
  static void TearDownTestSuite() {
    ::unsetenv("VEL_CONFIG_DIR");
    temp_.reset();
  }
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    wl::EnsureToolkit();
    cwd_ = fs::current_path();
    // The file printer writes to the current folder. A folder per test lets a test take whatever
    // is in it as its own output.
    fs::current_path(folder_.path());
    window_ = std::make_unique<wl::TWindow>(nullptr, "list");
    window_->Attr.W = 400;
    window_->Attr.H = 300;
    list_ = new wl::TListView(window_.get(), 10, 0, 0, 380, 280);  // the window deletes it
    ASSERT_TRUE(window_->Create());
    list_->InsertColumn(-1, "Object", 100);
    list_->InsertColumn(-1, "State", 100);
    for (int i = 0; i < 3; ++i) {
      // The cell text is set through the index the list returned, not through i.
      const int at = list_->InsertItem(-1, "object " + std::to_string(i));
      list_->SetItemText(at, 1, "state");
    }
  }
  void TearDown() override {
    // The window goes while COM is still initialised, and the old folder is restored before
    // folder_ is destroyed, which happens after TearDown.
    window_.reset();
    fs::current_path(cwd_);
    CoUninitialize();
  }

  // ASSERT macros need a void function, so a failure here is only recorded; callers check the
  // pointer before they use it.
  ComPtr<IPrnLstCtrl> Create() {
    ComPtr<IPrnLstCtrl> printer;
    EXPECT_EQ(com::CreateInstance(CLSID_PrnLstCtrl, printer), S_OK);
    return printer;
  }

  // Optional, so that the folder is made in SetUpTestSuite and not during static initialisation.
  static std::optional<testsupport::TempFolder> temp_;
  testsupport::TempFolder folder_{"vel-inkrow-out"};
  fs::path cwd_;
  std::unique_ptr<wl::TWindow> window_;
  wl::TListView* list_ = nullptr;
};
std::optional<testsupport::TempFolder> PrnLstCtrlTest::temp_;

TEST_F(PrnLstCtrlTest, TheClassIsRegisteredWithItsProgIdsAndTypeLibraryAndGoesWithTheLibrary) {
  const std::string key = "CLSID\\" + com::GuidToString(CLSID_PrnLstCtrl);
  struct Row {
    std::string path, name, value;
  };
  // An empty name asks for the key's default value.
  for (const Row& r : {Row{key, "", "PrnLstCtrl Class"},
                       Row{key + "\\InprocServer32", "ThreadingModel", "Free"},
                       Row{key + "\\TypeLib", "", com::GuidToString(LIBID_InkrowLib)},
                       Row{key + "\\ProgID", "", "Inkrow.PrnLstCtrl.1"},
                       Row{key + "\\VersionIndependentProgID", "", "Inkrow.PrnLstCtrl"},
                       Row{"Inkrow.PrnLstCtrl\\CurVer", "", "Inkrow.PrnLstCtrl.1"}})
    EXPECT_EQ(ClassesRootValue(r.path, r.name), r.value) << r.path << " " << r.name;
  // Compares the files themselves, so another spelling of the same path passes too.
  EXPECT_TRUE(fs::equivalent(ClassesRootValue(key + "\\InprocServer32"), VEL_INKROW_PATH));
  for (const char* progId : {kPrnLstCtrlProgId, kPrnLstCtrlVersionProgId}) {
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(progId, &found), S_OK) << progId;
    EXPECT_TRUE(found == CLSID_PrnLstCtrl) << progId;
  }

  // Unregistering must remove the class, the type library and the ProgID. The library is then
  // registered again, because the other tests share the suite's registration and may run after
  // this one.
  std::string output;
  ASSERT_EQ(RunRegsvr({"-u", VEL_INKROW_PATH}, output), 0) << output;
  EXPECT_EQ(ClassesRootValue(key), "<missing>");
  EXPECT_EQ(ClassesRootValue("TypeLib\\" + com::GuidToString(LIBID_InkrowLib)), "<missing>");
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID(kPrnLstCtrlProgId, &found), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(RunRegsvr({VEL_INKROW_PATH}, output), 0) << output;
}

TEST_F(PrnLstCtrlTest, CancelInThePrintDialogAnswersSOkAndWritesNothing) {
  if (!wl::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed: the dialog would not offer the file";
  ComPtr<IPrnLstCtrl> printer = Create();
  ASSERT_TRUE(printer);
  // The handle crosses the interface as a 32-bit integer, as any calling program would pass it.
  ASSERT_EQ(printer->InitObject(static_cast<int32_t>(list_->GetHandle()), 2, 1000, 1), S_OK);
  com::UniqueBstr title(com::BstrFromUtf8("Faults"));
  PrintDialogAnswer answer(false);
  // The null caption also covers the path where a text is left out.
  EXPECT_EQ(printer->Print(title.get(), nullptr), S_OK);
  EXPECT_TRUE(answer.Seen()) << "the print dialog was shown";
  EXPECT_TRUE(fs::is_empty(folder_.path())) << "nothing written";
}

TEST_F(PrnLstCtrlTest, AnAcceptedDialogPrintsTheProgramsListToTheTitlesPdfInTheCurrentFolder) {
  if (!wl::InstalledPrinters().empty()) GTEST_SKIP() << "a printer is installed: the dialog would not offer the file";
  ComPtr<IPrnLstCtrl> printer = Create();
  ASSERT_TRUE(printer);
  ASSERT_EQ(printer->InitObject(static_cast<int32_t>(list_->GetHandle()), 2, 1000, 1), S_OK);
  // BstrFromUtf8 wants UTF-8 bytes, hence the u8 literal; the cast is needed because its
  // characters are char8_t in C++20.
  com::UniqueBstr title(com::BstrFromUtf8(reinterpret_cast<const char*>(u8"Неисправности на объектах")));
  com::UniqueBstr caption(com::BstrFromUtf8("end"));
  PrintDialogAnswer answer(true);
  EXPECT_EQ(printer->Print(title.get(), caption.get()), S_OK);
  EXPECT_TRUE(answer.Seen());
  const fs::path pdf = folder_.path() / reinterpret_cast<const char*>(u8"Неисправности на объектах.pdf");
  ASSERT_TRUE(fs::exists(pdf)) << pdf;
  // Searching backwards from position 0 can match only there, so this checks that the file starts
  // with the PDF signature.
  EXPECT_EQ(testsupport::ReadFile(pdf).rfind("%PDF", 0), 0u);
  // The texts on the page: the program's list as the library read it.
  const fs::path text = folder_.path() / "page.txt";
  // The quotes keep the spaces of the title, which is also the file name, from splitting the
  // argument in the shell.
  const std::string command = "pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string page = testsupport::ReadFile(text);
  // The first and last of the three rows stand for the whole list; the caption shows that printing
  // reached its end.
  for (const char* expected : {reinterpret_cast<const char*>(u8"Неисправности на объектах"), "Object", "State",
                               "object 0", "object 2", "end"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected << " in\n" << page;
}

TEST_F(PrnLstCtrlTest, PrintBeforeInitObjectAnswersUnexpectedWithoutADialog) {
  ComPtr<IPrnLstCtrl> printer = Create();
  ASSERT_TRUE(printer);
  // Set to cancel, so that a dialog shown by mistake fails the test instead of blocking it.
  PrintDialogAnswer answer(false);
  EXPECT_EQ(printer->Print(nullptr, nullptr), E_UNEXPECTED);
  EXPECT_FALSE(answer.Seen());
}

}  // namespace
