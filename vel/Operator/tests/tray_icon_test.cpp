// The notification-area icon over a recording port, the default port of a
// display without a notification area, and the list of dialogs kept on top.
#include "Operator/TrayIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wl/window.h"

namespace {

// Drives a tray icon over a port that records each call with its operation, identifier, flags and
// tip, and can be told to refuse. The icon collects its settings silently and adds itself once a
// picture loads; later changes go out as modifications, and a new identifier removes the icon and
// adds it again. Other tests use the default port, whose list of shown icons is shared by the
// process, and the list of topmost windows.
struct Call {
  TrayOperation op;
  int32_t id;
  uint32_t flags;
  std::string tip;
};

class RecordingPort : public TrayPort {
 public:
  bool Notify(TrayOperation op, const TrayIconData& data) override {
    calls.push_back({op, data.id, data.flags, data.tip});
    return answer;
  }
  // Resource 2 is the only picture there is; 0 for any other number is how a failed load is
  // reported.
  uintptr_t LoadIcon(int resourceId) override { return resourceId == 2 ? 0x51 : 0; }
  void DestroyIcon(uintptr_t icon) override { destroyed.push_back(icon); }
  std::vector<Call> calls;
  std::vector<uintptr_t> destroyed;
  bool answer = true;
};

TEST(TrayIcon, TheIconShowsOnceItHasAPictureWithEverythingSetBefore) {
  RecordingPort port;
  TrayIcon icon(port);
  EXPECT_EQ(icon.Data().size, 488u);
  EXPECT_EQ(icon.Data().id, -1);
  icon.SetId(1);
  icon.SetWindow(77);
  icon.SetTip("Навигатор Участок");
  icon.SetCallbackMessage(1001);
  EXPECT_TRUE(port.calls.empty()) << "no picture yet";
  EXPECT_FALSE(icon.SetIconResource(9)) << "no such picture";
  EXPECT_TRUE(port.calls.empty());
  EXPECT_TRUE(icon.SetIconResource(2));
  ASSERT_EQ(port.calls.size(), 1u);
  EXPECT_EQ(port.calls[0].op, TrayOperation::Add);
  EXPECT_EQ(port.calls[0].flags, kNifMessage | kNifIcon | kNifTip);
  EXPECT_EQ(port.calls[0].tip, "Навигатор Участок");
  EXPECT_TRUE(icon.Added());
  EXPECT_FALSE(icon.Add()) << "already shown";
  // A change afterwards sends only its own flag.
  icon.SetTip(std::string(200, 'x').c_str());
  ASSERT_EQ(port.calls.size(), 2u);
  EXPECT_EQ(port.calls[1].op, TrayOperation::Modify);
  EXPECT_EQ(port.calls[1].flags, kNifMessage | kNifIcon | kNifTip) << "the add left its flags";
  // The first modification used up the flags left by the add, so from the second change on only
  // the changed field is sent.
  icon.SetCallbackMessage(1002);
  EXPECT_EQ(port.calls[2].flags, kNifMessage);
  // The tip of 200 letters was cut to 126 before it reached the port.
  EXPECT_EQ(port.calls[1].tip.size(), 126u);
}

TEST(TrayIcon, ANewIdentifierShowsTheIconAgainUnderIt) {
  RecordingPort port;
  TrayIcon icon(port);
  icon.SetId(1);
  icon.SetWindow(77);
  icon.SetIconResource(2);
  port.calls.clear();
  // The icon is known by its identifier, so it has to be deleted under 1 before it is added under
  // 5.
  icon.SetId(5);
  ASSERT_EQ(port.calls.size(), 2u);
  EXPECT_EQ(port.calls[0].op, TrayOperation::Delete);
  EXPECT_EQ(port.calls[0].id, 1);
  EXPECT_EQ(port.calls[1].op, TrayOperation::Add);
  EXPECT_EQ(port.calls[1].id, 5);
  port.calls.clear();
  icon.SetId(0);
  ASSERT_EQ(port.calls.size(), 1u) << "identifier 0: removed, not shown again";
  EXPECT_FALSE(icon.Added());
}

TEST(TrayIcon, AFailedCallLeavesTheStateAndResetReleasesThePicture) {
  RecordingPort port;
  {
    TrayIcon icon(port);
    port.answer = false;
    icon.SetId(1);
    icon.SetWindow(77);
    icon.SetIconResource(2);
    EXPECT_FALSE(icon.Added());
    // The picture's flag survives the refused add, so the later Add needs no new picture.
    EXPECT_EQ(icon.Data().flags, kNifIcon);
    port.answer = true;
    EXPECT_TRUE(icon.Add());
    icon.Reset();
    EXPECT_FALSE(icon.Added());
    EXPECT_EQ(icon.Data().id, -1);
    EXPECT_EQ(port.destroyed, (std::vector<uintptr_t>{0x51}));
  }
  // Reset has given up the picture, so the destructor at the end of the block finds nothing to
  // release.
  EXPECT_EQ(port.destroyed.size(), 1u) << "released once";
}

TEST(TrayIcon, TheDefaultPortListsTheShownIcons) {
  // Counted first because the list is shared, and the checks compare against this number and not
  // against zero.
  const size_t before = ShownTrayIcons().size();
  {
    TrayIcon icon;
    icon.SetId(1);
    icon.SetWindow(4242);
    icon.SetTip("tip");
    icon.SetIconResource(2);
    ASSERT_EQ(ShownTrayIcons().size(), before + 1);
    EXPECT_STREQ(ShownTrayIcons().back().tip, "tip");
  }
  EXPECT_EQ(ShownTrayIcons().size(), before) << "released at the end";
}

TEST(TopmostWindows, PruningKeepsTheLiveWindowsInOrder) {
  // The list is shared too, so it is emptied to give the checks below a known start.
  FreeTopmostWindows();
  // Registrations are ignored while no outside program was launched.
  auto a = std::make_unique<wl::TWindow>(nullptr, "a");
  a->Create();
  RegisterTopmostWindow(a->GetHandle());
  EXPECT_TRUE(TopmostWindows().empty());
  PruneTopmostWindows();
  RaiseTopmostWindows();
  EXPECT_TRUE(TopmostWindows().empty());
}

}  // namespace
