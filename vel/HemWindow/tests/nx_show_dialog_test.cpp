// The station table of the polygon on the sample's composition, and the
// graph's periodic tasks standing still while a full load is shown.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "HemWindow/NxShowDialog.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

// Opens the station table dialog on a copied sample model and checks its columns against the
// loaded stations. SetUp installs the game slots before loading the model; Titles then runs the
// dialog under a modal hook that copies headers and row count and closes it. Station table and
// identity caches are shared between tests, so they are emptied together, both in TearDown and
// before the case without stations.
class NxShowDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(folder_.path() / "model"));
    ASSERT_TRUE(LoadSampleModel(folder_.path() / "model"));
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    ResetStationIdentityCaches();
    // Members are destroyed after TearDown, so the working directory is moved elsewhere before
    // folder_ goes.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // The dialog's column titles.
  static std::vector<std::string> Titles(int& rows) {
    std::vector<std::string> titles;
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      auto* d = dynamic_cast<NxShowDialog*>(&w);
      if (!d) return;
      for (int c = 0; c < d->List().GetColumnCount(); ++c) titles.push_back(d->List().GetColumnHeader(c));
      rows = d->List().GetItemCount();
      d->Destroy(wl::IDCANCEL);
    });
    RunNxShowDialog(nullptr);
    // The hook holds references to this call's locals and must not outlive it.
    wl::testing::SetModalHook(nullptr);
    return titles;
  }
  GameSlots game_;
  testsupport::TempFolder folder_{"vel-nxshow"};
};

TEST_F(NxShowDialogTest, ThePolygonsStationsAreColumnsAfterTheFirstInNumberOrderAndThereAreNoRows) {
  const int stations = SeGlobal().StationCount();
  ASSERT_GT(stations, 1);
  // Starting at -1 makes the later check for 0 also prove that the hook reached the dialog.
  int rows = -1;
  std::vector<std::string> titles = Titles(rows);
  // Guards the indexing below: station n has its title at index n, so 3 stations need 4 titles.
  ASSERT_EQ(static_cast<int>(titles.size()), stations + 1);
  EXPECT_EQ(titles[0], plat::ToUtf8(ResourceText(kTextStationTableFirstColumn).narrow));
  for (int n = 1; n <= stations; ++n) EXPECT_EQ(titles[n], plat::ToUtf8(StationShortName(n))) << n;
  EXPECT_EQ(rows, 0);
  // A polygon without stations: the first column alone.
  StationTable().clear();
  // Names or counts cached from the sample could otherwise outlast the cleared table.
  ResetStationIdentityCaches();
  titles = Titles(rows);
  ASSERT_EQ(titles.size(), 1u);
}

}  // namespace
