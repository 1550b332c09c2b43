// The thread debug information dialog over the game's graph, modeless as
// the graph window's command opens it; its idle turns driven by the test.
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemThreadDebugInfo.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Opens the dialog on one thread appended to HEM_global().vReal and marked by its id, then changes
// that record and calls IdleAction to see when the views follow. The id ties the dialog to the
// thread, so the tests keep id_ and look the record up anew. The views read are the edits 101 and
// 103 and the event list 102.
constexpr time_t kDay = 20 * 86400;

class ThreadDebugInfoTest : public HemRegistryGameTest {
 protected:
  // The id is read from the entry in the vector, not from the local t. LastChange starts at the
  // last event's moment, and the refresh tests work by moving away from that value.
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    HemEvent events[3] = {Event(ha_STOP, kDay + 3600, 12340), Event(ha_START, kDay + 3900, 12340),
                          Event(ha_MOVE, kDay + 4000, 12340, 12350)};
    HemThread t = Thread(events, 3, 2);
    std::memcpy(t.ident.index, "1234-567-8901", 13);
    t.LastChange = kDay + 4000;
    const int32_t at = HEM_global().vReal.Append(t);
    ASSERT_GE(at, 0);
    id_ = HEM_global().vReal.At(at)->ThId;
    HEM_global().markedThreadId = id_;
  }
  // Dereferences the lookup, so it may be called only while the thread is still in the vector.
  HemThread& Marked() { return *HEM_global().vReal.FindById(id_); }
  // The edit's text with its line ends as the toolkit keeps them (LF).
  static std::string Edit(wl::TWindow& w, int id) {
    std::string text = dynamic_cast<wl::TEdit&>(*wt::FindControl(w, id)).GetText();
    std::erase(text, '\r');
    return text;
  }
  static wl::TListView& List(wl::TWindow& w) { return dynamic_cast<wl::TListView&>(*wt::FindControl(w, 102)); }
  uint16_t id_ = 0;
};

TEST_F(ThreadDebugInfoTest, ShowsTheMarkedThreadsRecordIdentificationAndEvents) {
  std::unique_ptr<TThreadDebugInfo> d(OpenThreadDebugInfo(nullptr, HEM_global()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCaption(), std::string("Нить поезда 2 (1234-567-8901)"));
  EXPECT_NE(Edit(*d, 101).find("ThId = " + std::to_string(id_) + "\n"), std::string::npos) << Edit(*d, 101);
  // rfind with position 0 can match only at the start, so this checks how the text begins.
  EXPECT_EQ(Edit(*d, 103).rfind("npe = 2\n", 0), 0u) << Edit(*d, 103);
  wl::TListView& list = List(*d);
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetColumnCount(), 9);
  EXPECT_EQ(list.GetItemText(1, 1), "ha_START");
  // Row 2 is the ha_MOVE event, and this column shows the first of its two stations.
  EXPECT_EQ(list.GetItemText(2, 4), "12340");
  EXPECT_EQ(list.GetItemData(2), 2);
  EXPECT_FALSE(wt::FindControl(*d, 909)->IsWindowEnabled());
  // The picture goes to the test program's own temporary folder, not into
  // the build.
  EXPECT_TRUE(wt::SaveScreenshot(*d, (std::filesystem::temp_directory_path() / "thread_debug_info.png").string()));
}

TEST_F(ThreadDebugInfoTest, RefreshesAtIdleOnlyWhenTheThreadsLastChangeMoves) {
  std::unique_ptr<TThreadDebugInfo> d(OpenThreadDebugInfo(nullptr, HEM_global()));
  ASSERT_NE(d, nullptr);
  List(*d).SetSelectedIndex(1);
  // The flags change while LastChange stays, so the next idle turn must still show 0x0. Only after
  // LastChange moves by 60 do the two flags appear, together as 0x5.
  Marked().flags_data = TF_FREEZED | TF_WARNED;
  d->IdleAction(0);
  EXPECT_NE(Edit(*d, 101).find("flags_data = (0x0) \n"), std::string::npos) << "refreshed without a change";
  Marked().LastChange += 60;
  d->IdleAction(0);
  EXPECT_NE(Edit(*d, 101).find("flags_data = (0x5) TF_FREEZED TF_WARNED \n"), std::string::npos) << Edit(*d, 101);
  EXPECT_EQ(List(*d).GetSelectedIndex(), 1) << "the selection is kept over a refresh";
}

TEST_F(ThreadDebugInfoTest, AThreadGoneLeavesTheViewsAsTheyWere) {
  std::unique_ptr<TThreadDebugInfo> d(OpenThreadDebugInfo(nullptr, HEM_global()));
  ASSERT_NE(d, nullptr);
  const std::string before = Edit(*d, 101);
  HEM_global().vReal.RemoveById(id_);
  // Another thread in its place in the vector must not be shown for it.
  HemEvent other[1] = {Event(ha_STOP, kDay, 12350)};
  HemThread t = Thread(other, 1, 7);
  // The newcomer has a different LastChange and one event instead of three. A dialog that went by
  // position in the vector would take this for a change and redraw.
  t.LastChange = kDay + 99;
  ASSERT_GE(HEM_global().vReal.Append(t), 0);
  d->IdleAction(0);
  EXPECT_EQ(Edit(*d, 101), before);
  EXPECT_EQ(List(*d).GetItemCount(), 3);
}

TEST_F(ThreadDebugInfoTest, NothingOpensWithoutAMarkedThreadAndTheCaptionNamesAUnitByAddress) {
  // Id 0 means that no thread is marked, and the opener then returns null.
  HEM_global().markedThreadId = 0;
  EXPECT_EQ(OpenThreadDebugInfo(nullptr, HEM_global()), nullptr);
  HemThread pseudo;
  // The address is printed as unsigned 32-bit hexadecimal: -5 becomes 2^32 - 5, which is
  // 0xFFFFFFFB. A thread with neither number nor address prints eight zeros.
  pseudo.PeDBA = -5;
  EXPECT_EQ(HemThreadDebugCaption(pseudo), "Нить 0xFFFFFFFB");
  HemThread numberless;
  EXPECT_EQ(HemThreadDebugCaption(numberless), "Нить 0x00000000");
}

}  // namespace
