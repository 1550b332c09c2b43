// Picture pieces of the polygon description (see Picture.h).
#include "Picture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "recstore/engine.h"

namespace mkpicture {
namespace {

// The 29 bytes are four slave states, their count, four 16-bit numbers (size and place of the
// drawing, in pixels), two ends of 7 bytes each and the 16-bit length of the mask: 4 + 1 + 8 + 14
// + 2.
constexpr size_t kHeaderSize = 29;
constexpr int kCellPixels = 8;

// Strict decimal list. An empty text gives true with no values, and a separator at the very end
// adds no part, so callers must check the count themselves.
bool ReadNumbers(const std::string& text, char by, std::vector<int>& values) {
  std::istringstream in(text);
  std::string part;
  values.clear();
  while (std::getline(in, part, by)) {
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 10);
    // The empty part needs its own test: strtol stops at once on it and leaves `end` at the
    // closing zero, as after a good number.
    if (part.empty() || *end != '\0' || value < -30000 || value > 30000) return false;
    values.push_back(static_cast<int>(value));
  }
  return true;
}

// Low byte first, in two's complement: -8 is stored as F8 FF.
void PutInt16(std::vector<uint8_t>& bytes, size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::string ParsePiece(const std::map<std::string, std::string>& options, PieceDesc& piece) {
  piece = PieceDesc{};
  for (const auto& [key, value] : options)
    if (key != "ends" && key != "states" && key != "mask")
      return "a picture knows ends=, states= and mask=, not '" + key + "='";
  auto ends = options.find("ends");
  if (ends == options.end()) return "a picture needs ends=x,y,dx,dy/x,y,dx,dy";
  // The cut is at the first '/'. A second one stays in the right half, where ReadNumbers refuses
  // it as part of a number.
  const size_t slash = ends->second.find('/');
  if (slash == std::string::npos) return "ends= gives two ends separated by '/'";
  const std::string halves[2] = {ends->second.substr(0, slash), ends->second.substr(slash + 1)};
  for (int e = 0; e < 2; ++e) {
    std::vector<int> v;
    if (!ReadNumbers(halves[e], ',', v) || v.size() != 4) return "an end is written x,y,dx,dy";
    // The station's size is not known here, so just the lower bound is tested; CreatePicturePiece
    // in main.cpp tests the upper one.
    if (v[0] < 0 || v[1] < 0) return "an end's cell lies in the station";
    if (std::abs(v[2]) > 1 || std::abs(v[3]) > 1) return "an end's direction is -1, 0 or 1 each way";
    piece.ends[e] = {v[0], v[1], v[2], v[3]};
  }
  if (auto states = options.find("states"); states != options.end()) {
    if (!ReadNumbers(states->second, ',', piece.states) || piece.states.empty() || piece.states.size() > 4)
      return "states= lists the states of 1 to 4 slaves";
    for (int s : piece.states)
      if (s < 0 || s > 255) return "a slave state is 0 to 255";
  }
  if (auto mask = options.find("mask"); mask != options.end()) {
    // Eight mask bytes are exactly one cell of 8 by 8 pixels, the one size for which PieceBytes
    // takes the mask over.
    if (piece.ends[0].x != piece.ends[1].x || piece.ends[0].y != piece.ends[1].y)
      return "mask= draws a piece of one cell: both ends in the same cell";
    const std::string& hex = mask->second;
    if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return "mask= gives the cell's 8 rows as 16 hexadecimal digits, top row first";
    for (size_t row = 0; row < 8; ++row)
      piece.mask.push_back(static_cast<uint8_t>(std::strtoul(hex.substr(2 * row, 2).c_str(), nullptr, 16)));
  }
  return "";
}

// Example: ends in cells (3,5) and (5,5), anchor (4,5). The drawing is 24 by 8 pixels, its left
// edge lies at -8 and its top at 0, the mask takes 24 bytes and the whole piece 53.
std::vector<uint8_t> PieceBytes(const PieceDesc& piece, int anchorX, int anchorY) {
  const PieceEnd& a = piece.ends[0];
  const PieceEnd& b = piece.ends[1];
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int width = (std::abs(a.x - b.x) + 1) * kCellPixels, height = (std::abs(a.y - b.y) + 1) * kCellPixels;
  const size_t maskBytes = (static_cast<size_t>(width) * height + 7) / 8;
  std::vector<uint8_t> bytes(kHeaderSize + maskBytes, 0);
  for (size_t s = 0; s < piece.states.size(); ++s) bytes[s] = static_cast<uint8_t>(piece.states[s]);
  bytes[4] = static_cast<uint8_t>(piece.states.size());
  PutInt16(bytes, 5, width);
  PutInt16(bytes, 7, height);
  PutInt16(bytes, 9, (left - anchorX) * kCellPixels);
  PutInt16(bytes, 11, (top - anchorY) * kCellPixels);
  for (int e = 0; e < 2; ++e) {
    // The ends start at bytes 13 and 20.
    const size_t at = 13 + 7 * static_cast<size_t>(e);
    const PieceEnd& end = piece.ends[e];
    bytes[at] = static_cast<uint8_t>(static_cast<int8_t>(end.dx));
    bytes[at + 1] = static_cast<uint8_t>(static_cast<int8_t>(end.dy));
    PutInt16(bytes, at + 2, end.x - anchorX);
    PutInt16(bytes, at + 4, end.y - anchorY);
    bytes[at + 6] = 0xFF;  // numbered by the program when it first counts the ends
  }
  PutInt16(bytes, 27, static_cast<int>(maskBytes));
  // A mask of any other length, the empty one included, gives a drawing with every pixel set.
  if (piece.mask.size() == maskBytes) std::copy(piece.mask.begin(), piece.mask.end(), bytes.begin() + kHeaderSize);
  else std::fill(bytes.begin() + kHeaderSize, bytes.end(), 0xFF);
  return bytes;
}

// The last record is padded with zeros, so a reader needs the mask length in the header to find
// the end of the piece. The first failing status is returned at once, and records connected before
// it stay in the set.
int StorePiece(recstore::DbAddr owner, const std::vector<uint8_t>& bytes) {
  for (size_t at = 0; at < bytes.size(); at += sizeof(recstore::SlideRec::SLIDE_DATA)) {
    recstore::SlideRec rec{};
    std::memcpy(rec.SLIDE_DATA, bytes.data() + at, std::min(sizeof rec.SLIDE_DATA, bytes.size() - at));
    if (int status = recstore::CreateRecord(rec); status != recstore::kOk) return status;
    if (int status = recstore::SetCurrentOwner(recstore::SLIDE_SET, owner); status != recstore::kOk) return status;
    if (int status = recstore::Connect(recstore::SLIDE_SET); status != recstore::kOk) return status;
  }
  return recstore::kOk;
}

}  // namespace mkpicture
