// The shell's display of what the network side receives: message blocks by
// their kind and crews' reports in their own modeless dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Lgk/FaultMessage.h"
#include "Net/MsgBlocks.h"
#include "frame/ReceivedMessages.h"
#include "wl/dialog.h"
#include "wl/testing.h"
#include "wl/window.h"
#include "frame_support.h"

namespace {

// The 32-bit size, then a block of `kind` with a text.
std::string Record(int32_t kind) {
  std::string block(4, '\0');
  std::memcpy(block.data(), &kind, 4);
  block += std::string("Текст") + '\0';
  const uint32_t size = static_cast<uint32_t>(block.size());
  std::string out(4, '\0');
  std::memcpy(out.data(), &size, 4);
  return out + block;
}

size_t OpenWindows() { return wl::TopLevelWindows().size(); }

std::vector<FaultMessageDialog*> MessageDialogs() {
  std::vector<FaultMessageDialog*> out;
  for (wl::TWindow* w : wl::TopLevelWindows())
    if (auto* d = dynamic_cast<FaultMessageDialog*>(w)) out.push_back(d);
  return out;
}

class ReceivedMessageTest : public ft::FrameTest {
 protected:
  void SetUp() override {
    ft::FrameTest::SetUp();
    LoadLanguage(25);
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box.text);
      return wl::IDOK;
    });
  }
  void TearDown() override {
    for (FaultMessageDialog* d : MessageDialogs()) d->Destroy();
    wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    ft::FrameTest::TearDown();
  }
  std::vector<std::string> boxes_;
};

TEST_F(ReceivedMessageTest, ReceivedMessageOfAnotherKindOrCutShortShowsNothing) {
  const size_t before = OpenWindows();
  for (const std::string& record : {Record(0), Record(4), Record(1).substr(0, 6), std::string()}) {
    ShowReceivedMessage(record);
    wl::testing::Pump();
  }
  EXPECT_EQ(OpenWindows(), before);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ReceivedMessageTest, ShowFaultMessageMakesOneModelessDialogPerReport) {
  ASSERT_TRUE(ShowFaultMessage("Прибыл на место", 1, 5, "ШН", "Сидоров"));
  ASSERT_TRUE(ShowFaultMessage("Работа выполнена", 0, 5, "ШН", "Сидоров"));
  const std::vector<FaultMessageDialog*> open = MessageDialogs();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_FALSE(open[0]->IsModal());
  EXPECT_FALSE(open[1]->IsModal());
  EXPECT_EQ(open[0]->Fault(), 5);
  // Without a game the fault has no report: each closes itself quietly.
  wl::testing::Pump();
  wl::testing::Pump();
  EXPECT_TRUE(MessageDialogs().empty());
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
