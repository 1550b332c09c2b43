// The wrappers of the participant controller's interfaces.
#include <gtest/gtest.h>

#include "Net/ParticipantManager.h"
#include "wl/testing.h"

namespace {

// A controller object of a broken installation: it offers neither
// interface.
class NoInterfaces final : public com::ComObject<IAddRemovePartNotify> {
 public:
  HRESULT ParticipantAdd(tagPartData) override { return S_OK; }
  HRESULT ParticipantUpdate(tagPartData) override { return S_OK; }
  HRESULT ParticipantRemove(int32_t) override { return S_OK; }
};

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  }
  void TearDown() override {
    SetParticipantController(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::BoxLog().clear();
  }
};

TEST_F(Wrappers, WithoutAControllerTheyFailSilentlyAndReleaseNothing) {
  {
    CParticipantManager pm;
    EXPECT_EQ(pm.Attach(), E_FAIL);
    EXPECT_EQ(pm.pIPM, nullptr);
    CDataMaker dm;
    EXPECT_EQ(dm.Attach(), E_FAIL);
    EXPECT_EQ(dm.pIDM, nullptr);
  }
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(Wrappers, AControllerWithoutTheInterfaceIsSaidInABox) {
  auto broken = com::MakeObject<NoInterfaces>();
  SetParticipantController(broken.Get());
  const ULONG before = broken->AddRef() - 1;
  broken->Release();
  {
    CParticipantManager pm;
    EXPECT_EQ(pm.Attach(), E_FAIL);
    EXPECT_EQ(pm.pIPM, nullptr);
    CDataMaker dm;
    EXPECT_EQ(dm.Attach(), E_FAIL);
  }
  const auto& boxes = wl::testing::BoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption.rfind("ParticipantManager::", 0), 0u) << boxes[0].caption;
  EXPECT_EQ(boxes[1].caption.rfind("DataMaker::", 0), 0u) << boxes[1].caption;
  // No reference of the wrappers stays on the controller.
  EXPECT_EQ(broken->AddRef() - 1, before);
  broken->Release();
}

// The start-up transfer writes it into the UTF-8 name field of a record.
TEST(NotAuthorizedName, IsUtf8Text) {
  EXPECT_EQ(NotAuthorizedParticipantName(), std::string(reinterpret_cast<const char*>(u8"Не авторизован")));
}

}  // namespace
