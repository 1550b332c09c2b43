// The telesignal tract check: the colouring of the bits by the frames, the
// check of Березино opened from its names file in the composition's
// folder, its feed and its grey after seven seconds by a test clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tu/TractCheck.h"
#include "platform/codepage.h"
#include "platform/tick.h"
#include "sample_fixture.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

std::vector<size_t> ItemsOf(const std::vector<uint32_t>& data, uint32_t colour) {
  std::vector<size_t> out;
  for (size_t i = 0; i < data.size(); ++i)
    if ((data[i] & 0xFFFFFFu) == colour) out.push_back(i);
  return out;
}

TEST(TractCheckTest, FramesColourTheBitsBehindTheirGroupHeaders) {
  TractCheckItems items(34);
  const uint8_t frame[] = {0x80, 0x01};
  ASSERT_TRUE(items.Feed(frame, 2, kTractFrameState));
  EXPECT_EQ(ItemsOf(items.Data(), kTractRed), (std::vector<size_t>{1, 16}));
  const std::vector<size_t> blue = ItemsOf(items.Data(), kTractBlue);
  ASSERT_EQ(blue.size(), 14u);
  EXPECT_EQ(blue.front(), 2u);
  EXPECT_EQ(blue.back(), 15u);
  EXPECT_EQ(items.Data()[0], kTractGrey) << "the header is no bit";
  EXPECT_FALSE(items.Feed(frame, 2, kTractFrameState)) << "the same frame changes nothing";

  // The next two bytes are the second group, behind its header (item 17);
  // the first group's bits go blue.
  const uint8_t second[] = {0x00, 0x00, 0xFF, 0x00};
  items.Feed(second, 4, kTractFrameState);
  EXPECT_EQ(items.Data()[17], kTractGrey);
  EXPECT_EQ(items.Data()[18] & 0xFFFFFFu, kTractRed);
  EXPECT_EQ(items.Data()[25] & 0xFFFFFFu, kTractRed);
  EXPECT_EQ(items.Data()[26] & 0xFFFFFFu, kTractBlue);

  // A marks frame sets the high byte and keeps the colour; grey keeps the
  // marks.
  const uint8_t marks[] = {0x40};
  items.Feed(marks, 1, kTractFrameMarks);
  EXPECT_EQ(items.Data()[2], 0xFF000000u | kTractBlue);
  EXPECT_EQ(items.Data()[1], kTractBlue);
  ASSERT_TRUE(items.Grey());
  EXPECT_EQ(items.Data()[2], 0xFF000000u | kTractGrey);
  EXPECT_EQ(ItemsOf(items.Data(), kTractGrey).size(), 34u);
}

// A frame longer than the file's groups colours only the items there are.
TEST(TractCheckTest, ALongFrameColoursOnlyTheItemsThatExist) {
  for (size_t size : {0u, 1u, 5u, 9u, 17u, 18u}) {
    SCOPED_TRACE(size);
    TractCheckItems items(size);
    const std::vector<uint8_t> frame(64, 0xFF);
    items.Feed(frame.data(), frame.size(), kTractFrameState);
    ASSERT_EQ(items.Data().size(), size);
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(items.Data()[i], i == 0 || i == 17 ? kTractGrey : kTractRed) << i;
  }
  TractCheckItems items(4);
  EXPECT_FALSE(items.Feed(nullptr, 4, kTractFrameState));
}

class TractCheckSampleTest : public SampleFixture {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
  }
  void TearDown() override {
    CloseTractCheck();
    SampleFixture::TearDown();
  }
  // Березино's names file (CP866) in the composition's folder: 32 bits,
  // the third without a name.
  void WriteNames() {
    auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    std::string text;
    for (int i = 1; i <= 32; ++i)
      text += i == 3 ? u8(u8":без имени\r\n") : u8(u8"С") + std::to_string(i) + u8(u8":бит ") + std::to_string(i) + "\r\n";
    dir_.Write(u8(u8"out/Березино.nts"), plat::FromUtf8(text, plat::CodePage::Cp866));
  }
};

TEST_F(TractCheckSampleTest, OpensOnTheStationsNamesFileAndFollowsItsFrames) {
  WriteNames();
  RunCheckTractTS(nullptr, 1000);  // no tract below code 10000
  EXPECT_EQ(OpenTractCheck(), nullptr);
  RunCheckTractTS(nullptr, 12340);
  ASSERT_NE(OpenTractCheck(), nullptr);
  wl::TWindow* open = OpenTractCheck();
  RunCheckTractTS(nullptr, 12340);  // one check at a time
  EXPECT_EQ(OpenTractCheck(), open);

  TractCheckView v = OpenTractCheckView();
  ASSERT_NE(v.list, nullptr);
  ASSERT_EQ(v.list->size(), 34u);
  EXPECT_EQ((*v.list)[1].Name, "С1");  // 1251, as the list keeps it
  EXPECT_EQ((*v.list)[1].Comment, "бит 1");
  EXPECT_EQ((*v.list)[3].Name, ResourceText(kTextTractBitNoName).narrow);
  EXPECT_NE((*v.list)[3].Name, "");
  EXPECT_TRUE((*v.list)[17].Header);

  // Another station's frames, and empty ones, are not this check's.
  const uint8_t frame[] = {0x80, 0x01};
  TractCheckFeed(v.station + 1, 0, true, frame, 2, kTractFrameState);
  TractCheckFeed(v.station, 0, true, frame, 0, kTractFrameState);
  EXPECT_EQ(OpenTractCheckView().framesState, 0);

  const uint32_t fed = plat::GetTickCount();
  TractCheckFeed(v.station, 0, true, frame, 2, kTractFrameState);
  v = OpenTractCheckView();
  EXPECT_EQ(v.framesState, 1);
  EXPECT_TRUE(v.receiving);
  EXPECT_EQ(ItemsOf(*v.data, kTractRed), (std::vector<size_t>{1, 16}));

  // Grey only once seven seconds passed without a frame.
  TractCheckTimerTick(fed + 6000);
  EXPECT_TRUE(OpenTractCheckView().receiving);
  TractCheckTimerTick(fed + 60000);
  v = OpenTractCheckView();
  EXPECT_FALSE(v.receiving);
  EXPECT_EQ(ItemsOf(*v.data, kTractGrey).size(), 34u);

  // The station's data stop greys it at once.
  TractCheckFeed(v.station, 0, true, frame, 2, kTractFrameState);
  TractCheckRefresh(v.station + 1);
  EXPECT_TRUE(OpenTractCheckView().receiving);
  TractCheckRefresh(v.station);
  EXPECT_FALSE(OpenTractCheckView().receiving);

  CloseTractCheck();
  EXPECT_EQ(OpenTractCheck(), nullptr);
}

TEST_F(TractCheckSampleTest, WithoutANamesFileTheBitsArePlaceholders) {
  RunCheckTractTS(nullptr, 12340);
  const TractCheckView v = OpenTractCheckView();
  ASSERT_NE(v.list, nullptr);
  EXPECT_EQ(v.list->size(), 2125u);
  EXPECT_EQ((*v.list)[1].Name, "???????");
}

}  // namespace
