// The About box opened by the registration dialog's system command, and its
// link: address, tool tip, cursor, size, colours while the mouse comes and
// goes, and a click that opens the address through a stand-in opener.
#include "AboutDlg.h"
#include "ReliefDlg.h"

#include "platform/codepage.h"
#include "testsupport/support.h"
#include "wl/testing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

namespace {

using dutyroll::CAboutDlg;
using dutyroll::CLinkStatic;

// Each test body runs inside the About box's own modal loop: RunAbout installs a hook, Execute
// calls it, and the hook runs the test's lambda before clicking OK.
class DutyrollAboutTest : public ::testing::Test {
 protected:
  // The hooks hold lambdas that capture a test's locals by reference, so they are cleared here; a
  // dialog run by a later test would otherwise call into a dead stack frame.
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
  }
  // Runs the About box, calls `act` inside its loop and closes it.
  void RunAbout(const std::function<void(CAboutDlg&)>& act) {
    CAboutDlg about(nullptr, &module_);
    bool acted = false;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      if (acted || &d != &about) return;
      // Set before `act` runs, so a hook call arriving while `act` pumps messages returns at once
      // instead of starting it again.
      acted = true;
      act(about);
      wl::testing::Click(d, wl::IDOK);
    });
    about.Execute();
    // Expectations inside `act` count only if it ran; without this check a hook that was never
    // called would leave the test green.
    EXPECT_TRUE(acted) << "the About box ran no modal loop";
  }
  // An opener that records its one argument and ends with `exitCode`.
  std::string Opener(int exitCode) {
    // printf '%s' adds no newline, so the record equals the argument byte for byte, and > replaces
    // what an earlier run left.
    const std::string path = temp_.Write("opener", "#!/bin/sh\nprintf '%s' \"$1\" > '" + (temp_ / "opened").string() +
                                                       "'\nexit " + std::to_string(exitCode) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // Sends what the control itself would send its parent: the id in the low word, the code in the
  // high word and the control's handle in lParam. The hover tests thus pass through the dialog's
  // handling.
  void Notify(CAboutDlg& d, uint16_t code) {
    wl::SendMessage(d.GetHandle(), wl::WM_COMMAND, wl::MakeWParam(dutyroll::kIdLink, code),
                    static_cast<wl::LPARAM>(d.Link().GetHandle()));
  }

  testsupport::TempFolder temp_{"vel-about"};
  wl::TModule module_{"Dutyroll", DUTYROLL_PACK_PATH, true};
};

// One hook serves two nested dialogs. Its first call, for the registration, sends the system
// command; the About box then runs inside that SendMessage and enters the hook again. The values
// are copied to locals because both windows are closed when they are compared.
TEST_F(DutyrollAboutTest, TheRegistrationsSystemCommandOpensTheBoxWithItsMailLink) {
  temp_.Write("vel.ini", "[Файлы]\r\nRelief=" + (temp_ / "relief.dat").string() + "\r\n");
  dutyroll::CDutyShiftData data;
  data.SetSettingsPath(temp_ / "vel.ini");
  std::string caption, text, tip, address;
  unsigned cursor = 0;
  wl::TSize size, extent;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    // The window text arrives as UTF-8 and is converted to the encoding of the literal below.
    const std::string c = plat::FromUtf8(wl::testing::TextOf(d));
    if (c == "Регистрация дежурной смены") {
      wl::SendMessage(d.GetHandle(), wl::WM_SYSCOMMAND, dutyroll::kIdmAboutBox, 0);
      wl::testing::Click(d, wl::IDCANCEL);
      return;
    }
    caption = c;
    auto& link = dynamic_cast<CLinkStatic&>(*wl::testing::FindControl(d, dutyroll::kIdLink));
    text = link.GetText();
    tip = wl::testing::ToolTipOf(link);
    address = link.LinkAddress();
    cursor = link.GetCursorId();
    size = link.GetWindowRect().Size();
    // TextExtent measures in the current font, so the underline is on just for the measurement.
    link.SetUnderline(true);
    extent = link.TextExtent();
    link.SetUnderline(false);
    wl::testing::Click(d, wl::IDOK);
  });
  dutyroll::CReliefDlg dialog(std::move(data), 0, &module_);
  EXPECT_EQ(dialog.Execute(), wl::IDCANCEL);
  EXPECT_EQ(caption, "About ...");
  EXPECT_EQ(address, text);
  // An ASSERT, because substr(7) below throws on a text shorter than seven characters.
  ASSERT_EQ(text.substr(0, 7), "mailto:");
  EXPECT_EQ(tip, "E-mail " + text.substr(7));
  EXPECT_EQ(cursor, wl::TWindow::kHandCursor);
  // Sized to its text in the underlined font.
  EXPECT_EQ(size.cx, extent.cx);
  EXPECT_EQ(size.cy, extent.cy);
}

TEST_F(DutyrollAboutTest, LinkStaticColoursAndUnderlineFollowTheMouse) {
  // Mode -1 underlines only while the mouse is over, 1 keeps the underline afterwards, 0 never
  // shows it.
  const struct {
    int mode;
    bool underlinedOver, underlinedAfter;
  } cases[] = {{-1, true, false}, {1, true, true}, {0, false, false}};
  for (const auto& c : cases) {
    RunAbout([&](CAboutDlg& d) {
      CLinkStatic& link = d.Link();
      link.SetUnderlineMode(c.mode);
      EXPECT_EQ(link.GetTextColor(), 0x00EE0000u) << c.mode;  // RGB(0, 0, 238)
      Notify(d, wl::STN_MOUSEENTER);
      EXPECT_TRUE(link.Hovering()) << c.mode;
      EXPECT_EQ(link.GetTextColor(), 0x000000FFu) << c.mode;  // RGB(255, 0, 0)
      EXPECT_EQ(link.IsUnderlined(), c.underlinedOver) << c.mode;
      Notify(d, wl::STN_MOUSELEAVE);
      EXPECT_FALSE(link.Hovering()) << c.mode;
      EXPECT_EQ(link.GetTextColor(), 0x00EE0000u) << c.mode;
      EXPECT_EQ(link.IsUnderlined(), c.underlinedAfter) << c.mode;
    });
  }
}

TEST_F(DutyrollAboutTest, LinkStaticClickOpensTheAddressOrNamesTheError) {
  const struct {
    int exitCode;
    bool visited;
    uint32_t colour;
    // Text of the expected message box; empty means that no box may appear.
    std::string box;
  } cases[] = {{0, true, 0x008B1A55u, ""},  // RGB(85, 26, 139)
               {2, false, 0x00EE0000u, "Unable to open hyperlink:\n\nThe specified file was not found."},
               {3, false, 0x00EE0000u,
                "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension."}};
  for (const auto& c : cases) {
    std::vector<std::string> boxes;
    wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& b) {
      boxes.push_back(b.text);
      return wl::IDOK;
    });
    // Emptied for each case, so the check after the box closes can't pass on the previous case's
    // address.
    temp_.Write("opened", "");
    RunAbout([&](CAboutDlg& d) {
      CLinkStatic& link = d.Link();
      link.SetOpener(Opener(c.exitCode));
      link.SetLinkAddress(dutyroll::LinkAddressOfText("www.example.org"));
      EXPECT_EQ(wl::testing::ToolTipOf(link), "Go to www.example.org");
      wl::testing::QueueMouseClick(link, {2, 2});
      wl::testing::Pump();
      EXPECT_EQ(link.Visited(), c.visited) << c.exitCode;
      // Neither colour is the hover red, so the click alone must not leave the link hovering.
      EXPECT_EQ(link.GetTextColor(), c.colour) << c.exitCode;
    });
    EXPECT_EQ(temp_.Read("opened"), "http://www.example.org") << c.exitCode;
    // An empty text must become an empty vector: a vector holding "" would stand for one box
    // without text.
    const std::vector<std::string> expected = c.box.empty() ? std::vector<std::string>{} : std::vector{c.box};
    EXPECT_EQ(boxes, expected) << c.exitCode;
  }
}

}  // namespace
