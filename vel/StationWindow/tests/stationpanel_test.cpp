// The redraw pass and the control-panel extension of an open station
// window: a change of a route's object has the window of its station
// refresh the extension, which clears the station's change bits; another
// change keeps them, and a station without a window draws nothing again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/RedrawPass.h"
#include "Se/StationIdentity.h"
#include "movement/InitialState.h"
#include "movement/StationPanels.h"
#include "qzlib/ByteImage.h"
#include "station_window_fixture.h"

namespace {

class StationPanelTest : public StationWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StationWindowFixture::SetUp());
    StationPanelFlags().clear();
    // An extension for Березино, for its own roles.
    PultExtEntry entry;
    entry.header = "P";
    entry.node.name = std::to_string(StationCodeByIndex(1));
    SetPultExtRect(entry.node, 16, 40, 64, 8);
    qz::ByteWriter out;
    out.U32(1);
    WritePultExtEntry(out, entry);
    const std::string bytes = out.Take();
    LoadPultExtTable(bytes);
  }
  void TearDown() override {
    StationPanelFlags().clear();
    LoadPultExtTable({});
    StationWindowFixture::TearDown();
  }
  // The object's live state becomes another of its states, then a pass.
  static void Change(const std::string& name) {
    const o_base e(name, true);
    ASSERT_NE(e.Address(), 0u) << name;
    ModelMemory& m = ModelMemory::Instance();
    const auto i = static_cast<size_t>(e.HARD_POS);
    for (int code = 0; code < 128; ++code)
      if (code != (m.Processed()[i] & 0x7F) && e.StateIndex(code) >= 0) {
        m.Live()[i] = static_cast<uint8_t>(code);
        break;
      }
    ASSERT_NE(m.Live()[i], m.Processed()[i]) << name;
    DrawObjectsPassAt(1000);
  }
  static std::vector<int32_t> Words() {
    std::vector<int32_t> words;
    for (const StationPanelFlag& f : StationPanelFlags()) words.push_back(f.flags);
    return words;
  }
};

TEST_F(StationPanelTest, ARoutesObjectHasTheOpenWindowRefreshItsExtension) {
  ASSERT_TRUE(window_->RefreshPanelExtension());
  struct Step {
    const char* what;
    std::string object;
    std::vector<int32_t> words;
  } steps[] = {
      {"a section of route Ч: refreshed, its bits cleared", "IIП\x01", {4, 1}},
      {"the entry signal, in no route: not refreshed", "Ч\x01", {5, 1}},
      {"a route's control lamp", "___СУ_\x01", {4, 1}},
      {"a station without a window", "1СП\x02", {4, 1}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Change(s.object);
    EXPECT_EQ(Words(), s.words);
  }
  wl::testing::Pump();
}

}  // namespace
