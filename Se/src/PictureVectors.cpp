// The outline polygons of the picture pieces (Se/PictureVectors.h).
#include "Se/PictureVectors.h"

#include <algorithm>
#include <set>
#include <vector>

#include "Se/Painted.h"
#include "Se/o_base.h"
#include "Se/composition/VectorIcon.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "wl/lang.h"
#include "wl/preload.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

// The addresses that elements name as their twins: an element's picture,
// or a record inside one.
std::set<DbAddr> TwinTargets() {
  // The scan moves the engine's current record in OBJ_REC, so a caller that is itself walking the
  // elements has to finish its walk first.
  std::set<DbAddr> targets;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    obj_rec rec{};
    if (recstore::ReadRecord(rec) == recstore::kOk && rec.TWIN != 0) targets.insert(qz::Value(rec.TWIN));
  }
  return targets;
}

// The own picture records of an element.
std::vector<DbAddr> OwnRecords(DbAddr element) {
  std::vector<DbAddr> records;
  // An element whose set cannot be made current yields an empty list, which Vectorise takes as
  // nothing to convert.
  if (recstore::SetCurrentOwner(recstore::SLIDE_SET, element) != recstore::kOk) return records;
  for (int s = recstore::FirstMember(recstore::SLIDE_SET); s == recstore::kOk; s = recstore::NextMember(recstore::SLIDE_SET)) {
    DbAddr a = 0;
    if (recstore::GetCurrentMember(recstore::SLIDE_SET, &a) == recstore::kOk) records.push_back(a);
  }
  return records;
}

// Works in two stages: all pieces are converted in memory, and only then are the stored records
// removed and written anew. True means that at least one piece became a polygon and every write
// succeeded.
bool Vectorise(DbAddr address, const std::set<DbAddr>& twins) {
  const o_base element(address);
  if (element.Address() == 0 || element.TWIN != 0) return false;
  const std::vector<DbAddr> records = OwnRecords(address);
  if (records.empty()) return false;
  // The rewrite replaces the element's records, while a TWIN elsewhere refers to this element or
  // to one of its present records.
  if (twins.count(address) ||
      std::any_of(records.begin(), records.end(), [&](DbAddr a) { return twins.count(a) != 0; })) {
    LogError("Изображение объекта %s служит двойником: не векторизовано", element.FullName().c_str());
    return false;
  }
  std::vector<std::vector<uint8_t>> pieces;
  bool changed = false;
  for (PictureCursor cursor(element); cursor.AtPiece(); cursor.Next()) {
    std::vector<uint8_t> piece;
    // Nothing has been removed yet, so a failed read leaves the stored picture as it was.
    if (!cursor.ReadPiece(piece)) return false;
    piece.resize(cursor.Header().Size());
    PieceHeader h = cursor.Header();
    // The mask has one bit per pixel with rows filled up to whole bytes: width 10 and height 3
    // need 2 * 3 = 6 bytes. Clamping at 0 keeps a negative size from becoming a huge size_t.
    const size_t maskBytes = (static_cast<size_t>(std::max(h.width, 0)) + 7) / 8 * static_cast<size_t>(std::max(h.height, 0));
    IconPolygon polygon;
    const std::span<const uint8_t> data = std::span<const uint8_t>(piece).subspan(kPieceHeaderSize);
    if (h.width > 0 && h.height > 0 && data.size() >= maskBytes &&
        VectoriseMask(data.first(maskBytes), h.width, h.height, polygon)) {
      PolygonOffset(polygon, h.offsetX, h.offsetY);
      // The old header serves as the start of the new piece. Its length is known only after the
      // polygon is appended, so the header is written again over the copy.
      std::vector<uint8_t> bytes(kPieceHeaderSize, 0);
      std::copy(piece.begin(), piece.begin() + kPieceHeaderSize, bytes.begin());
      AppendPolygonRecord(polygon, bytes);
      h.length = static_cast<uint16_t>(polygon.RecordSize());
      WritePieceHeader(h, bytes);
      pieces.push_back(std::move(bytes));
      changed = true;
    } else {
      LogError("Ошибка векторизации объекта %s: изображение оставлено растром", element.FullName().c_str());
      // A piece that cannot be converted keeps its place in the list, so one picture may hold both
      // rasters and polygons in the old order.
      pieces.push_back(std::move(piece));
    }
  }
  if (!changed) return false;
  if (!PictureCursor::RemoveAll(element)) return false;
  for (const std::vector<uint8_t>& piece : pieces)
    if (!PictureCursor::WritePiece(element, piece)) return false;
  return true;
}

}  // namespace

bool VectoriseObjectPictures(DbAddr element) {
  if (!recstore::IsOpen()) return false;
  return Vectorise(element, TwinTargets());
}

void VectoriseComposition() {
  if (!recstore::IsOpen()) return;
  // Addresses are gathered before any work, because the twin scan and the conversion move the
  // engine's current position.
  std::vector<DbAddr> elements;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    DbAddr a = 0;
    if (recstore::GetCurrentRecord(&a) == recstore::kOk) elements.push_back(a);
  }
  // Progress is measured by element address, so the last address collected is the end mark.
  DbAddr endMark = 1000;
  if (elements.empty()) LogError("Нет объектов в композиции");
  else endMark = elements.back();
  // One scan serves the whole composition; VectoriseObjectPictures pays for a scan on each call.
  const std::set<DbAddr> twins = TwinTargets();
  PreLoadStep step(CPreLoadWindow::Instance, ResourceText(14353).narrow, endMark);
  for (DbAddr a : elements) {
    step.Progress(a);
    Vectorise(a, twins);
  }
}
