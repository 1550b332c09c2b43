// The owner-drawn list box: header lines, coloured lines, and its keys.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/mdi.h"
#include "wl/ownerlistbox.h"

namespace {

using namespace wl;
using wltest::U8;

// The tests put their list box on dialog 300 with number 10, so both numbers must match those
// passed to TResId and TOwnerListBox.
constexpr const char8_t* kPack = u8R"(<?xml version="1.0" encoding="UTF-8"?>
<langpack language="1049">
  <dialog id="300" caption="Тракты" font="DejaVu Sans" size="8" x="0" y="0" width="200" height="160" style="popup caption">
    <control id="10" class="listbox" x="4" y="4" width="180" height="140" text="" style="notify"/>
  </dialog>
</langpack>
)";

// The command messages the MDI client is given, with their notification codes.
class Client : public TMDIClient {
 public:
  std::vector<std::pair<unsigned, unsigned>> got;
  // A command is noted before the base class handles it, so one that nobody acts on is recorded
  // too.
  LRESULT WindowProc(uint32_t msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_COMMAND) got.emplace_back(LoWord(wp), HiWord(wp));
    return TMDIClient::WindowProc(msg, wp, lp);
  }
};

class OwnerListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module = std::make_unique<TModule>("tracts", folder.Write("tracts.xml", U8(kPack)), false);
    ASSERT_TRUE(module->IsLoaded());
  }
  // Members are destroyed in reverse order, so the module goes before the folder its pack was
  // written to.
  testsupport::TempFolder folder{"vel-wl-tracts"};
  std::unique_ptr<TModule> module;
};

TEST_F(OwnerListBoxTest, EverySeventeenthLineIsAHeaderAndTheOthersTakeTheirDatasColours) {
  TDialog d(nullptr, TResId(300), module.get());
  auto* list = new TOwnerListBox(&d, 10, module.get());  // the dialog deletes it
  ASSERT_TRUE(d.Create());
  for (int i = 0; i < 40; ++i) {
    list->AddString(("line " + std::to_string(i)).c_str());
    // Even rows carry the highlight flag, odd ones only a colour; rows 0, 17 and 34 show that a
    // header overrides either kind of data.
    list->SetItemData(i, i % 2 ? Rgb(200, 0, 0) : TOwnerListBox::kHighlighted | Rgb(0, 0, 200));
  }
  const TColor face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  std::vector<int> headers;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    TMemoryDC dc(200, 16, Rgb(1, 2, 3));
    list->DrawItem(dc, i, TRect(0, 0, 200, 16), false);
    // Near the right edge, past the short text, the pixel shows the row's background. A header
    // also needs the black line at y 15, so a face-coloured background alone does not count.
    const TColor back = dc.GetPixel(190, 4);
    if (back == face && dc.GetPixel(190, 15) == Rgb(0, 0, 0)) {
      headers.push_back(i);
      continue;
    }
    EXPECT_EQ(back, i % 2 ? window : Rgb(224, 255, 255));
  }
  EXPECT_EQ(headers, (std::vector<int>{0, 17, 34}));
  // A text longer than a line holds is not drawn.
  list->InsertString(std::string(250, 'x').c_str(), 1);
  TMemoryDC dc(200, 16, Rgb(1, 2, 3));
  // Row 1 is no header, and its 250 characters leave even the background unpainted: the colour the
  // DC started with is still there.
  list->DrawItem(dc, 1, TRect(0, 0, 200, 16), false);
  EXPECT_EQ(dc.GetPixel(190, 4), Rgb(1, 2, 3));

  // On screen the list is drawn the same way.
  d.Show(SW_SHOW);
  wt::Pump();
  const std::string path = (folder / "list.png").string();
  ASSERT_TRUE(wt::SaveScreenshot(d, path));
  TDib shot;
  ASSERT_TRUE(shot.LoadFile(path));
  const TRect place = wt::PlaceOf(*list);
  // The insertion at 1 left row 0 a header, so the top of the list has the face colour; the mask
  // drops the pixel's top byte.
  EXPECT_EQ(shot.GetPixel(place.left + 150, place.top + 6) & 0xFFFFFF, face);
}

TEST_F(OwnerListBoxTest, PlusAndMinusAskTheMdiClientForTheirCommands) {
  auto* client = new Client;
  TMDIFrame frame("frame", 0u, *client);
  ASSERT_TRUE(frame.Create());
  TApplication* app = GetApplicationObject();
  ASSERT_NE(app, nullptr);
  TWindow* mainBefore = app->GetMainWindow();
  app->SetMainWindow(&frame);
  {
    TDialog d(&frame, TResId(300), module.get());
    auto* list = new TOwnerListBox(&d, 10, module.get());
    ASSERT_TRUE(d.Create());
    list->AddString("a");
    for (const char* typed : {"+", "k", "-", "x"}) wt::QueueKey(*list, 0, typed);
    wt::Pump();
    wt::Pump();
  }
  // The dialog is already gone here, and the frame, a local, is about to go, so the application
  // must not keep pointing at it.
  app->SetMainWindow(mainBefore);
  std::vector<std::pair<unsigned, unsigned>> commands;
  // The client may see other commands as well; only these two numbers are compared, in the order
  // they came.
  for (const auto& c : client->got)
    if (c.first == 108 || c.first == 109) commands.push_back(c);
  EXPECT_EQ(commands, (std::vector<std::pair<unsigned, unsigned>>{{108, 1}, {108, 1}, {109, 1}}));
}

}  // namespace
