// The freight work's loading step: a faulty cargo description and a faulty
// siding description each show their first error in a box of their own,
// and the start goes on with what was read.
#include <gtest/gtest.h>

#include <string>

#include "Trn_window/FreightLoading.h"
#include "TrnFreight/CargoCatalogue.h"
#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

class FreightLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  void TearDown() override { wl::testing::SetMessageBoxHook(nullptr); }
  testsupport::TempFolder folder{"freight-loading"};
};

TEST_F(FreightLoading, EachFaultyDescriptionHasItsBoxAndTheStartGoesOn) {
  // The description files lie beside the composition and are named
  // without a folder.
  const std::string composition = folder.Write("sample.mnc", "");
  folder.Write("cargo.qzm", "[вагоны]\r\nкрытый=22\r\n");
  folder.Write("pnp_priv.qzm", "ПНП: Рано\r\n");
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[вводные]\r\nфайл_грузы=cargo.qzm\r\n").c_str()));
  ASSERT_TRUE(SetMncFolder(composition.c_str()));

  LoadFreightDescriptions();

  const auto& boxes = wl::testing::BoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, plat::ToUtf8("Описание грузов"));
  EXPECT_NE(boxes[0].text.find(plat::ToUtf8("Недопустимый тип вагона \"крытый=22\" это должна быть одна цифра")),
            std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(boxes[1].caption, plat::ToUtf8("Описание грузовых дворов"));
  EXPECT_NE(boxes[1].text.find(plat::ToUtf8(" Строка 1.")), std::string::npos) << boxes[1].text;
  for (const auto& box : boxes) {
    EXPECT_EQ(box.owner, wl::kNoHandle);
    EXPECT_EQ(box.type & (wl::MB_ICONERROR | wl::MB_TOPMOST | wl::MB_TASKMODAL),
              unsigned(wl::MB_ICONERROR | wl::MB_TOPMOST | wl::MB_TASKMODAL));
  }
  EXPECT_TRUE(CargoCatalogue().kinds.empty()) << "the faulty kind was not taken";
}

TEST_F(FreightLoading, WithoutFilesTheBuiltInCatalogueServesAndNoBoxShows) {
  const std::string composition = folder.Write("sample.mnc", "");
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[вводные]\r\n").c_str()));
  ASSERT_TRUE(SetMncFolder(composition.c_str()));
  LoadFreightDescriptions();
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  EXPECT_EQ(CargoCatalogue().kinds.size(), 5u);
  EXPECT_EQ(CargoCatalogue().consignees.size(), 14u);
}

}  // namespace
