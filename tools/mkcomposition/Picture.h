#pragma once
// The picture pieces of the polygon description: a "picture" statement is
// one piece of an element's picture, stored as consecutive SLIDE_REC records
// in the element's SLIDE_SET (the piece layout is in Se/README.md).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "recstore/schema.h"

namespace mkpicture {

// One end of a piece: its cell (station cells) and the direction in which
// the drawn line leaves the element there.
struct PieceEnd {
  int x = 0, y = 0, dx = 0, dy = 0;
};

struct PieceDesc {
  std::vector<int> states;  // the required states of the leading slaves
  PieceEnd ends[2];
  // A piece of one cell may give its drawing: the 8 rows of the cell, top
  // first, the high bit the leftmost pixel (a signal's round head, say).
  // Empty: every pixel from one end to the other.
  std::vector<uint8_t> mask;
};

// Reads the options of a picture statement (ends=, states=, mask=); the
// error text, empty when they are sound.
std::string ParsePiece(const std::map<std::string, std::string>& options, PieceDesc& piece);

// The piece's bytes for an element anchored at (anchorX, anchorY), both in
// the cells the ends are written in: the header with the ends relative to
// the anchor and unnumbered, and as drawing a one-bit mask that fills the
// cells from one end to the other, or the piece's own mask.
std::vector<uint8_t> PieceBytes(const PieceDesc& piece, int anchorX, int anchorY);

// Cuts the bytes into 84-byte SLIDE_REC records appended to the SLIDE_SET
// of the element at `owner`; the record store's status (0 done).
int StorePiece(recstore::DbAddr owner, const std::vector<uint8_t>& bytes);

}  // namespace mkpicture
