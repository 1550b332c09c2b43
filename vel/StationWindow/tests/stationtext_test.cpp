// The text layer of the sample's stations: the display range test, the
// bounds of a station's texts, the texts a painted rectangle collects and
// the characters of a partly visible text that are drawn.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Se/ObjectTable.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "StationWindow/StationText.h"
#include "qzlib/text_utils.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "wl/dc.h"

namespace {

const wl::TColor kWhite = static_cast<wl::TColor>(PaletteRgb(15));
const wl::TColor kBlack = wl::Rgb(0, 0, 0);

class StationTextTest : public SampleFixture {
 protected:
  void SetUp() override {
    IconSetTable().clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  // A text of station 1 in font 0 (6 x 10 pixels), white.
  static recstore::SenseRec Text(const char* chars, int x, int y) {
    recstore::SenseRec t{};
    t.SNS_X = static_cast<int16_t>(x);
    t.SNS_Y = static_cast<int16_t>(y);
    t.SNS_COLOR = 15;
    std::memcpy(t.SNS_DATA, chars, std::min(std::strlen(chars), sizeof t.SNS_DATA));
    return t;
  }
  static StationRecord& Station(int n) { return StationTable()[static_cast<size_t>(n - 1)]; }
};

TEST_F(StationTextTest, AWholePictureRangeCountsAsNotSet) {
  StationRecord& s = Station(1);  // 50 x 14 cells
  struct Case {
    int left, top, right, bottom;
    bool set;
  } cases[] = {{-1, -1, -1, -1, false}, {0, 0, 50, 14, false}, {0, 0, 49, 14, true}, {2, 1, 20, 8, true},
               {2, -1, 20, 8, false}};
  for (const Case& c : cases) {
    s.ViewTopLeft = {c.left, c.top};
    s.ViewBottomRight = {c.right, c.bottom};
    EXPECT_EQ(DisplayRangeSet(s), c.set) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    wl::TRect r(0, 0, 1000, 1000);
    ClipToDisplayArea(s, r);
    EXPECT_EQ(r, c.set ? wl::TRect(c.left * 8, c.top * 8, c.right * 8 + 8, c.bottom * 8 + 8)
                       : wl::TRect(0, 0, 50 * 8 + 8, 14 * 8 + 8));
  }
}

TEST_F(StationTextTest, TheBoundsHoldTheStationsOwnTexts) {
  // Березино: from "М1" at (8, 16) and switch 1's buttons' "1" at (8, 0) to
  // the block button's "XН" at (384, 0) and the panel's last row ("ИР" at
  // (136, 104)); the texts of Озёрная are not its.
  StationRecord& first = Station(1);
  ComputeTextBounds(first);
  EXPECT_TRUE(first.TextBoundsComputed);
  EXPECT_EQ(std::vector<int32_t>(first.TextBounds, first.TextBounds + 4), (std::vector<int32_t>{8, 0, 384 + 12 - 1, 104 + 9}));
  // The station's size grows by the texts: "ИР" from y 104, 10 pixels
  // high, ends in row 14 of a grid of 14 rows.
  wl::TRect cells(0, 0, 50, 14);
  ExtendByTexts(first, cells);
  EXPECT_EQ(cells, wl::TRect(0, 0, 50, 15));

  // Озёрная has its shown area set (cells 0,0 to 23,10 of 24 x 11): the
  // bounds are that area.
  StationRecord& second = Station(2);
  ComputeTextBounds(second);
  EXPECT_EQ(std::vector<int32_t>(second.TextBounds, second.TextBounds + 4), (std::vector<int32_t>{0, 0, 23 * 8 + 8, 10 * 8 + 8}));
  // Shown as the whole grid, its own texts decide: switch 1's buttons' "1"
  // at (8, 0), the block button's "XН" at (176, 0), the panel's "ОГ" at
  // (8, 80).
  second.ViewTopLeft = {0, 0};
  second.ViewBottomRight = {second.Columns, second.Rows};
  ComputeTextBounds(second);
  EXPECT_EQ(std::vector<int32_t>(second.TextBounds, second.TextBounds + 4), (std::vector<int32_t>{8, 0, 176 + 12 - 1, 80 + 9}));

  // A station without texts keeps the empty bounds and paints nothing.
  StationRecord none = first;
  none.Number = 9;
  none.TextBoundsComputed = false;
  ComputeTextBounds(none);
  EXPECT_EQ(none.TextBounds[0], INT32_MAX);
  EXPECT_EQ(none.TextBounds[2], INT32_MIN);
  wl::TMemoryDC dc(500, 100, kBlack);
  PaintTexts(none, dc, wl::TRect(0, 0, 500, 100));
  for (int x = 90; x < 120; ++x) ASSERT_EQ(dc.GetPixel(x, 28), kBlack) << x;
}

TEST_F(StationTextTest, ARectangleCollectsTextsBeginningUpToFourCharactersLeftOfIt) {
  // Right of the sample's labels, so that only this text is near.
  ASSERT_EQ(recstore::CreateRecord(Text("IIIII", 400, 40)), recstore::kOk);
  StationRecord& s = Station(1);
  s.TextBoundsComputed = false;
  // Three characters left: collected, its last two characters painted.
  {
    wl::TMemoryDC dc(500, 100, kBlack);
    PaintTexts(s, dc, wl::TRect(418, 40, 460, 60));
    EXPECT_EQ(dc.GetPixel(418 + 3, 44), kWhite);
    EXPECT_EQ(dc.GetPixel(424 + 3, 44), kWhite);
  }
  // By rows: the texts of x 90..100 on every row, not the one right of it.
  const std::vector<recstore::DbAddr> column = TextRecordsInRange(90, 0, 100, 100);
  EXPECT_EQ(column.size(), 7u) << "five of Березино (the tracks' and the panel's ОГП), two of Озёрная (IП, the panel's РУ)";
  const std::vector<recstore::DbAddr> near = TextRecordsInRange(418 - 24 + 1, 40 - 10 + 1, 460, 60);
  const std::vector<recstore::DbAddr> far = TextRecordsInRange(430 - 24 + 1, 40 - 10 + 1, 460, 60);
  EXPECT_EQ(near.size(), 1u);
  EXPECT_TRUE(far.empty());
}

TEST_F(StationTextTest, ACharacterEndingOnTheVisibleEdgeIsDrawn) {
  const recstore::SenseRec t = Text("III", 200, 40);
  struct Case {
    int clipLeft;
    bool firstDrawn;
  } cases[] = {{206, true}, {207, false}};
  for (const Case& c : cases) {
    wl::TMemoryDC dc(500, 100, kBlack);
    PaintText(Station(1), dc, t, wl::TRect(c.clipLeft, 0, 500, 100));
    EXPECT_EQ(dc.GetPixel(203, 44) == kWhite, c.firstDrawn) << c.clipLeft;
    EXPECT_EQ(dc.GetPixel(209, 44), kWhite);  // the second is always drawn
  }
}

// The rows of a glyph of the sample font's description: the one of the
// key `key`, or the one that names `letter` (UTF-8) as the letter it draws.
std::vector<std::string> SampleGlyph(const std::string& key, const std::string& letter = {}) {
  std::ifstream in(std::filesystem::path(VEL_SAMPLE_POLYGON) / "font.txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("glyph ", 0) != 0) continue;
    const std::string rest = line.substr(6);
    const bool wanted = letter.empty() ? rest == key : rest.size() > 2 && rest.substr(2) == letter;
    if (!wanted) continue;
    for (std::string row; rows.size() < 10 && std::getline(in, row);) rows.push_back(row);
    break;
  }
  return rows;
}

// What the window draws for the sample's inscription "IП" of Березино
// (cell 12,3): glyph by glyph the sample font's I and its Cyrillic П.
TEST_F(StationTextTest, ALabelIsDrawnWithTheFontsGlyphsOfItsLetters) {
  // Озёрная's "IП" stands at the same place of its own picture.
  recstore::SenseRec t{};
  for (recstore::DbAddr a : TextRecordsInRange(96, 24, 96, 24)) {
    recstore::SenseRec one{};
    ASSERT_EQ(recstore::SetCurrentRecord(a), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(one), recstore::kOk);
    if ((static_cast<uint16_t>(one.SNS_FONT) >> 8) == 0) t = one;
  }
  ASSERT_EQ(strnlen(t.SNS_DATA, sizeof t.SNS_DATA), 2u);
  const std::vector<std::string> glyphs[] = {SampleGlyph("I"), SampleGlyph("", reinterpret_cast<const char*>(u8"П"))};
  for (const auto& g : glyphs) ASSERT_EQ(g.size(), 10u);
  EXPECT_NE(glyphs[0], glyphs[1]);
  wl::TMemoryDC dc(200, 60, kBlack);
  PaintText(Station(1), dc, t, wl::TRect(0, 0, 200, 60));
  for (int c = 0; c < 2; ++c) {
    std::string drawn, wanted;
    for (int row = 0; row < 10; ++row) {
      for (int col = 0; col < 6; ++col) drawn += dc.GetPixel(96 + 6 * c + col, 24 + row) == kWhite ? '#' : '.';
      drawn += '\n';
      wanted += glyphs[c][static_cast<size_t>(row)].substr(0, 6) + '\n';
    }
    EXPECT_EQ(drawn, wanted) << "character " << c;
  }
}

}  // namespace
