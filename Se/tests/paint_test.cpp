// Painting of the painted elements on the sample polygon into an image: the
// piece the switch positions select, in the state's colour, the marking
// frame, the outline polygon form, the invalidated rectangle, and pictures
// that show nothing or whose drawing does not fit, which are logged instead
// of drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/composition/StationLoading.h"
#include "Se/Painted.h"
#include "qzlib/ByteImage.h"
#include "qzlib/text_utils.h"
#include "sample_fixture.h"
#include "wl/dc.h"

namespace {

constexpr wl::TColor kBackground = wl::Rgb(0, 0, 0);

class PaintTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  static o_spaint Element(const std::string& base) { return o_spaint(o_base(base + '\x01', true)); }
  static void SetPainted(const std::string& base, uint8_t state) {
    ModelMemory::Instance().PaintView().at(o_base(base + '\x01', true).HARD_POS) = state;
  }
  // The colour at the middle of a cell of the station.
  static wl::TColor Cell(wl::TDC& dc, int x, int y) { return dc.GetPixel(8 * x + 4, 8 * y + 4); }
  std::string SeriousErr() const { return dir_.Read("serious.err"); }
};

// Code 1 of the track sections shows colour 12.
const wl::TColor kOccupied = PaletteRgb(12);

}  // namespace

TEST_F(PaintTest, TheSwitchPositionSelectsThePieceDrawnInTheStateColour) {
  // 1СП is anchored at (3,4); its switch 1 at 2 stands straight on (cells
  // 0..6 of row 4), at 1 to its branch (cells 0..7 of rows 3 and 4).
  o_spaint section = Element("1СП");
  SetPainted("1СП", 1);
  struct Case {
    uint8_t position;
    bool branchDrawn;
  } cases[] = {{2, false}, {1, true}, {0x42, false} /* only the low five bits are the state */};
  for (const Case& c : cases) {
    SetPainted("1", c.position);
    wl::TMemoryDC dc(400, 80, kBackground);
    section.Paint(dc);
    EXPECT_EQ(Cell(dc, 0, 4), kOccupied) << int{c.position};
    EXPECT_EQ(Cell(dc, 6, 4), kOccupied) << int{c.position};
    EXPECT_EQ(Cell(dc, 7, 3), c.branchDrawn ? kOccupied : kBackground) << int{c.position};
    EXPECT_EQ(Cell(dc, 3, 5), kBackground) << "a cell of no piece";
    EXPECT_EQ(Cell(dc, 14, 4), kBackground) << "the next section's cell";
  }
  // A code that is none of the element's states draws nothing.
  SetPainted("1СП", 5);
  wl::TMemoryDC dc(400, 80, kBackground);
  section.Paint(dc);
  EXPECT_EQ(Cell(dc, 0, 4), kBackground);
}

TEST_F(PaintTest, TheMarkingFrameIsDrawnOverThePiece) {
  o_spaint track = Element("IП");  // anchor (14,4), cells 7..22 of row 4
  SetPainted("IП", 0);
  track.OBJ_BROKED = static_cast<char>(0x10);
  wl::TMemoryDC dc(400, 80, kBackground);
  track.Paint(dc);
  EXPECT_EQ(Cell(dc, 10, 4), PaletteRgb(7));
  EXPECT_EQ(dc.GetPixel(8 * 14, 8 * 4 + 3), wl::Rgb(255, 0, 0)) << "the frame's left side";
}

TEST_F(PaintTest, AnOutlinePolygonPieceIsFilled) {
  // The signal Ч at (28,5) gets one piece in the polygon form: a square of
  // two cells from its anchor corner, selected by two slaves it does not
  // have (logged, matched on none).
  o_spaint signal = Element("Ч");
  SetPainted("Ч", 2);  // colour 12
  qz::ByteWriter w;
  const int square[4][2] = {{0, 0}, {16, 0}, {16, 8}, {0, 8}};
  w.U16(4);
  w.U8(0);
  w.U32(255);
  for (const auto& p : square) {
    w.I32(p[0]);
    w.I32(p[1]);
    w.I8(0);
    w.I8(0);
  }
  std::vector<uint8_t> piece(kPieceHeaderSize, 0);
  PieceHeader h;
  h.slaveCount = 2;
  h.width = 16, h.height = 8;
  h.length = static_cast<uint16_t>(w.Out().size());
  WritePieceHeader(h, piece);
  piece.insert(piece.end(), w.Out().begin(), w.Out().end());
  ASSERT_TRUE(PictureCursor::RemoveAll(signal));
  ASSERT_TRUE(PictureCursor::WritePiece(signal, piece));

  wl::TMemoryDC dc(400, 80, kBackground);
  signal.Paint(dc);
  EXPECT_EQ(Cell(dc, 28, 5), kOccupied);
  EXPECT_EQ(Cell(dc, 29, 5), kOccupied);
  EXPECT_EQ(Cell(dc, 30, 5), kBackground);
  EXPECT_NE(SeriousErr().find("Мало подчиненных объектов для 'Ч(1)'"), std::string::npos);
}

TEST_F(PaintTest, PicturesThatShowNothingAreLoggedAndLeftUndrawn) {
  // No piece for switch position 3.
  o_spaint section = Element("1СП");
  SetPainted("1СП", 1);
  SetPainted("1", 3);
  {
    wl::TMemoryDC dc(400, 80, kBackground);
    section.Paint(dc);
    EXPECT_EQ(Cell(dc, 0, 4), kBackground);
    EXPECT_NE(SeriousErr().find("Не найден слайд для объекта 1СП"), std::string::npos);
  }
  // A drawing shorter than its mask: the length says 4 bytes.
  o_spaint track = Element("IП");
  SetPainted("IП", 1);
  {
    PictureCursor cursor(track);
    PieceHeader h = cursor.Header();
    h.length = 4;
    ASSERT_TRUE(cursor.RewriteHeader(h));
  }
  wl::TMemoryDC dc(400, 80, kBackground);
  track.Paint(dc);
  EXPECT_EQ(Cell(dc, 10, 4), kBackground);
  EXPECT_NE(SeriousErr().find("Повреждена композиция станций: объект \"IП"), std::string::npos);
}

TEST_F(PaintTest, TheInvalidatedRectangleCoversTheDrawingInDeviceUnits) {
  o_spaint track = Element("IП");  // drawn over (56,32)-(184,40), anchor corner (112,32)
  EXPECT_EQ(track.InvalidationRect(nullptr, false), (PictureRect{55, 31, 186, 42}));
  EXPECT_EQ(track.InvalidationRect(nullptr, true), (PictureRect{55, 31, 186, 44})) << "with the 10 x 10 square";
  wl::TMemoryDC dc(800, 160, kBackground);
  dc.SetMapMode(wl::MM_ANISOTROPIC);
  dc.SetWindowExt(wl::TSize(100, 100));
  dc.SetViewportExt(wl::TSize(200, 200));
  EXPECT_EQ(track.InvalidationRect(&dc, false), (PictureRect{111, 63, 370, 82}));
}
