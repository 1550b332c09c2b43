// The panels of a "Setun" station in its station window: a station of
// kind 4 with a description of its own gets its control panel above the
// command menu strip at the bottom of the window and the workstation's
// title bar; a station of another kind gets none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "SetunDesk/PanelDescriptions.h"
#include "SetunDesk/SetunPanels.h"
#include "SetunDesk/TitleBar.h"
#include "movement/InitialState.h"
#include "qzlib/ByteImage.h"
#include "station_window_fixture.h"

namespace {

PanelItem Frame(int32_t kind, double height) {
  PanelItem i;
  i.kind = kind;
  i.width = 6;
  i.height = height;
  return i;
}

// The station code goes into the root item's name, and only after the root is moved in, since that
// assignment would overwrite a name set earlier. The menu strip and the title bar pass an empty
// station.
PanelDescription Description(const std::string& name, const std::string& station, PanelItem root) {
  PanelDescription d;
  d.name = name;
  d.root = std::move(root);
  d.root.name = station;
  return d;
}

class SetunStationPanelsTest : public StationWindowFixture {
 protected:
  // The panel table outlives a single window, so an empty one is loaded here to keep these
  // descriptions from reaching later tests.
  void TearDown() override {
    LoadPultExtTable({});
    StationWindowFixture::TearDown();
  }
};

TEST_F(SetunStationPanelsTest, AStationOfKindFourGetsItsPanelsDockedAtTheBottom) {
  PanelItem button;
  button.kind = kPanelButton;
  // The button lies inside its 6 by 1 frame: it spans 0.2 to 1.2 across and 0.5 to 0.8 down.
  button.x = 0.2;
  button.y = 0.5;
  button.width = 1;
  button.height = 0.3;
  button.caption = "Н";
  PanelItem own = Frame(kPanelFrame, 1);
  own.children.push_back(button);
  PanelItem menu = Frame(kPanelFrameNoCaption, 0.4);
  menu.children.push_back(Frame(kPanelText, 0.3));
  PanelItem title = Frame(kPanelFrameNoCaption, 0.4);
  PanelItem toggle;
  toggle.kind = kPanelButton;
  toggle.flags = kButtonMenuToggle;
  title.children.push_back(toggle);
  qz::ByteWriter out;
  // The count comes first and must equal the number of entries written after it.
  out.U32(3);
  WritePultExtEntry(out, PultExtEntryOf(Description("Озёрная", std::to_string(StationCodeByIndex(2)), own)));
  WritePultExtEntry(out, PultExtEntryOf(Description(kMenuPanelName, "", menu)));
  WritePultExtEntry(out, PultExtEntryOf(Description(kTitlePanelName, "", title)));
  const std::string bytes = out.Take();
  LoadPultExtTable(bytes);
  ASSERT_TRUE(IsSetunPanelMode());
  // The fixture's SetUp created this window while the table was not yet loaded, and loading it
  // adds no panel to an existing window.
  EXPECT_EQ(window_->SetunPanel(), nullptr) << "Березино's window was made before";

  const int32_t kind = StationRecordByIndex(2)->RouteButtonMode;
  // The mode must be 4 before the window below is created. Records count from 1 and windows from
  // 0, so record 2 belongs to window index 1.
  StationRecordByIndex(2)->RouteButtonMode = 4;
  auto* ozernaya = new TVelStation(frame_.get(), 1, "Озёрная", road_);
  ozernaya->Attr.W = 600;
  ozernaya->Attr.H = 300;
  ASSERT_TRUE(ozernaya->Create());
  wl::testing::Pump();
  ASSERT_NE(ozernaya->SetunPanel(), nullptr);
  ASSERT_NE(ozernaya->SetunMenu(), nullptr);
  // Only the button in the station's own description counts; the title bar's toggle belongs to
  // another panel.
  ASSERT_EQ(ozernaya->SetunPanel()->RouteButtons().size(), 1u);
  const wl::TRect client = ozernaya->GetClientRect();
  // Window rectangles are in screen coordinates, so the corner is converted before comparing with
  // the client area; the size stays as it is.
  const auto inClient = [&](const wl::TWindow* w) {
    const wl::TRect r = w->GetWindowRect();
    return wl::TRect(ozernaya->ScreenToClient(r.TopLeft()), r.Size());
  };
  const wl::TRect menuRect = inClient(ozernaya->SetunMenu()), panelRect = inClient(ozernaya->SetunPanel());
  EXPECT_EQ(menuRect.bottom, client.bottom);
  EXPECT_EQ(menuRect.Width(), client.Width());
  EXPECT_EQ(panelRect.bottom, menuRect.top) << "the control panel stands on the menu strip";
  ASSERT_NE(CTopMenu_DC_Setun::Current(), nullptr);
  EXPECT_EQ(CTopMenu_DC_Setun::Current()->GetParent(), ozernaya) << "the station without a monitor takes the title bar";
  StationRecordByIndex(2)->RouteButtonMode = kind;
}

}  // namespace
