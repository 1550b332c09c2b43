// The picture pieces of the sample polygon vectorised as the start-up does:
// every element draws the same pixels as its mask did, the pieces keep
// their ends, and a zoomed piece lies on its zoomed mask.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/PictureVectors.h"
#include "Se/composition/StationLoading.h"
#include "Se/composition/VectorIcon.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "wl/dc.h"

namespace {

constexpr wl::TColor kBackground = wl::Rgb(1, 2, 3);
constexpr int kWidth = 420, kHeight = 90;

class PictureVectorsTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  // The painted elements of the store with a picture of their own.
  static std::vector<recstore::DbAddr> PaintedElements() {
    std::vector<recstore::DbAddr> all;
    for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk;
         s = recstore::NextRecord(recstore::OBJ_REC)) {
      recstore::DbAddr a = 0;
      recstore::GetCurrentRecord(&a);
      all.push_back(a);
    }
    std::vector<recstore::DbAddr> painted;
    for (recstore::DbAddr a : all) {
      const o_base e(a);
      if (e.OBJTYPE != 2 && IsClassifiable(e) && PictureCursor(e).AtPiece()) painted.push_back(a);
    }
    return painted;
  }
  // Every painted element of the first station in its painted state, at
  // `percent`; in device pixels.
  static std::unique_ptr<wl::TMemoryDC> PaintStation(int percent) {
    auto dc = std::make_unique<wl::TMemoryDC>(kWidth * percent / 100, kHeight * percent / 100, kBackground);
    if (percent != 100) {
      dc->SetMapMode(wl::MM_ANISOTROPIC);
      dc->SetWindowExt(wl::TSize(100, 100));
      dc->SetViewportExt(wl::TSize(percent, percent));
    }
    for (recstore::DbAddr a : PaintedElements()) {
      o_spaint e{o_base(a)};
      if (e.StationNumber() == 1) e.Paint(*dc);
    }
    dc->SetMapMode(wl::MM_TEXT);
    return dc;
  }
};

TEST_F(PictureVectorsTest, OutlinesDrawTheMasksPixelsAndKeepTheEnds) {
  // Every state index painted in its first state that has a colour.
  ModelMemory& memory = ModelMemory::Instance();
  for (recstore::DbAddr a : PaintedElements()) {
    const o_base e(a);
    if (e.HARD_POS > 0 && memory.Contains(e.HARD_POS))
      memory.PaintView()[static_cast<size_t>(e.HARD_POS)] = static_cast<uint8_t>(e.STATE[e.STAT_COUNT > 1 ? 1 : 0].CODE);
  }
  const auto before = PaintStation(100);
  const auto zoomedMask = PaintStation(200);
  std::vector<std::vector<PieceHeader>> headers;
  for (recstore::DbAddr a : PaintedElements()) {
    std::vector<PieceHeader> h;
    for (PictureCursor c{o_base(a)}; c.AtPiece(); c.Next()) h.push_back(c.Header());
    headers.push_back(h);
  }

  VectoriseComposition();

  size_t i = 0, polygons = 0;
  for (recstore::DbAddr a : PaintedElements()) {
    const o_base e(a);
    std::vector<PieceHeader> h;
    for (PictureCursor c(e); c.AtPiece(); c.Next()) {
      std::vector<uint8_t> piece;
      ASSERT_TRUE(c.ReadPiece(piece));
      IconPolygon p;
      size_t read = kPieceHeaderSize;
      if (ReadPolygonRecord(std::span<const uint8_t>(piece).first(c.Header().Size()), read, p)) ++polygons;
      h.push_back(c.Header());
    }
    ASSERT_EQ(h.size(), headers[i].size()) << e.FullName();
    for (size_t k = 0; k < h.size(); ++k) {
      EXPECT_TRUE(h[k].ends[0].SamePlace(headers[i][k].ends[0]) && h[k].ends[1].SamePlace(headers[i][k].ends[1]))
          << e.FullName();
      EXPECT_EQ(h[k].width, headers[i][k].width);
      EXPECT_EQ(h[k].offsetX, headers[i][k].offsetX);
    }
    ++i;
  }
  EXPECT_GT(polygons, 20u);

  const auto after = PaintStation(100);
  int differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (before->GetPixel(x, y) != after->GetPixel(x, y) && ++differ <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " differs";
  EXPECT_EQ(differ, 0);

  // At 200 % every drawn pixel lies within one pixel of the zoomed mask.
  const auto zoomed = PaintStation(200);
  int far = 0;
  for (int y = 0; y < 2 * kHeight; ++y)
    for (int x = 0; x < 2 * kWidth; ++x) {
      if (zoomed->GetPixel(x, y) == kBackground) continue;
      bool near = false;
      for (int k = 0; k < 9 && !near; ++k) near = zoomedMask->GetPixel(x + k % 3 - 1, y + k / 3 - 1) != kBackground;
      if (!near && ++far <= 5) ADD_FAILURE() << "zoomed pixel " << x << "," << y << " off the mask";
    }
  EXPECT_EQ(far, 0);
}

}  // namespace
