// Painted elements: their picture pieces, the ends of the pieces, the
// variants the switch members select and the event records of their state
// changes (see Painted.h and Se/README.md, "Pictures").
#include "Se/Painted.h"

#include <algorithm>
#include <cstring>

#include "Se/DrawSlide.h"
#include "Se/ModelMemory.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/ByteImage.h"
#include "qzlib/DbSlots.h"
#include "qzlib/EventPro.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "wl/dc.h"
#include "wl/window.h"
#include "StaticModel.h"

using recstore::DbAddr;

namespace {

// More records than one element's picture can sensibly hold: a set walk
// that goes on longer is a damaged store.
constexpr size_t kMaxPictureRecords = 1u << 16;
// The OBJ_NATURE bit of switch members.
constexpr int kSwitchNature = 4;
// The nature that a painted element looks for at a cell: any bit but the
// switch bit.
constexpr int kNotSwitchNature = -5;

// Record-store operations on addresses from the composition: a bad address
// or record type is an answer, not the stop.
class TolerantStore : public DbSlotHold {
 public:
  // Acts for the scope it is declared in, so the methods below that touch the store each create
  // their own.
  TolerantStore() : DbSlotHold(recstore::kBadAddress, recstore::kBadField) {}
};

// Writes to the log and lets the program go on, unlike StopDamagedObject in the loading of the
// objects.
void LogDamaged(const std::string& name, const std::string& why) {
  LogError("Повреждена композиция станций: объект \"%s\": %s", name.c_str(), why.c_str());
}

}  // namespace

// ---- Piece headers ----

bool ReadPieceHeader(std::span<const uint8_t> bytes, PieceHeader& h) {
  // The fields must be read in the order WritePieceHeader writes them: 4 required states, 1 count,
  // 8 bytes of size and offset, two ends of 7 bytes and 2 of length make 29. The header is filled
  // even when the result is false, so callers have to test the result.
  qz::ByteReader r(bytes.data(), std::min(bytes.size(), kPieceHeaderSize));
  r.Bytes(h.required, sizeof h.required);
  h.slaveCount = r.U8();
  h.width = r.I16();
  h.height = r.I16();
  h.offsetX = r.I16();
  h.offsetY = r.I16();
  bool sound = true;
  for (PieceEnd& e : h.ends) {
    e.dx = r.I8();
    e.dy = r.I8();
    e.x = r.I16();
    e.y = r.I16();
    e.number = r.U8();
    // Directions are steps of -1, 0 or 1 on the grid; anything else marks the header as damaged.
    sound = sound && e.dx >= -1 && e.dx <= 1 && e.dy >= -1 && e.dy <= 1;
  }
  // Read as signed, so a value with the top bit set shows up as negative and is refused.
  const int16_t length = r.I16();
  h.length = static_cast<uint16_t>(length);
  return r.ok() && bytes.size() >= kPieceHeaderSize && sound && length >= 0;
}

void WritePieceHeader(const PieceHeader& h, std::span<uint8_t> bytes) {
  // A buffer that is too short is left untouched, as half a header would be unreadable.
  if (bytes.size() < kPieceHeaderSize) return;
  qz::ByteWriter w;
  w.Bytes(h.required, sizeof h.required);
  w.U8(h.slaveCount);
  w.I16(static_cast<int16_t>(h.width));
  w.I16(static_cast<int16_t>(h.height));
  w.I16(static_cast<int16_t>(h.offsetX));
  w.I16(static_cast<int16_t>(h.offsetY));
  for (const PieceEnd& e : h.ends) {
    w.I8(static_cast<int8_t>(e.dx));
    w.I8(static_cast<int8_t>(e.dy));
    w.I16(static_cast<int16_t>(e.x));
    w.I16(static_cast<int16_t>(e.y));
    w.U8(e.number);
  }
  w.I16(static_cast<int16_t>(h.length));
  // The 29th byte is the high byte of the length: nothing more to write.
  std::memcpy(bytes.data(), w.Out().data(), std::min(w.Out().size(), kPieceHeaderSize));
}

// ---- The picture cursor ----

PictureCursor::PictureCursor(const o_base& element) : name_(element.FullName()) {
  TolerantStore hold;
  if (!recstore::IsOpen() || element.Address() == 0) {
    ended_ = true;
    return;
  }
  int s;
  if (element.TWIN != 0) {
    // A shared picture: the pieces of another element, or a chain of
    // records from a piece of another element's set on.
    int type = 0;
    if (recstore::SetCurrentRecord(element.TWIN) != recstore::kOk ||
        recstore::CurrentRecordType(&type) != recstore::kOk) {
      Damage("TWIN не указывает на запись");
      return;
    }
    if (type == recstore::OBJ_REC) {
      s = recstore::SetCurrentOwner(recstore::SLIDE_SET, element.TWIN);
      if (s == recstore::kOk) s = recstore::FirstMember(recstore::SLIDE_SET);
    } else if (type == recstore::SLIDE_REC) {
      // TWIN on a slide record shares just the tail of a picture: the walk starts at that record
      // and runs to the end of its set.
      s = recstore::SetCurrentMember(recstore::SLIDE_SET, element.TWIN);
    } else {
      Damage("TWIN указывает на запись другого типа");
      return;
    }
  } else {
    s = recstore::SetCurrentOwner(recstore::SLIDE_SET, element.Address());
    if (s == recstore::kOk) s = recstore::FirstMember(recstore::SLIDE_SET);
  }
  while (s == recstore::kOk) {
    DbAddr a = 0;
    if (recstore::GetCurrentMember(recstore::SLIDE_SET, &a) != recstore::kOk) break;
    // Without this limit a set whose links form a ring would keep the loop running until memory is
    // used up.
    if (records_.size() >= kMaxPictureRecords) {
      Damage("изображение длиннее " + std::to_string(kMaxPictureRecords) + " записей");
      break;
    }
    records_.push_back(a);
    s = recstore::NextMember(recstore::SLIDE_SET);
  }
  // kEnd is the regular end of a set; any other failing status means that the set itself cannot be
  // read.
  if (s != recstore::kOk && s != recstore::kEnd && !damaged_) Damage("набор изображения не читается");
  Load();
}

// Logs the first reason alone and ends the cursor, so AtPiece loops finish instead of meeting the
// same damage again.
void PictureCursor::Damage(const std::string& why) {
  if (!damaged_) LogDamaged(name_, why);
  damaged_ = true;
  ended_ = true;
}

bool PictureCursor::ReadRecordAt(size_t i, recstore::SlideRec& rec) {
  TolerantStore hold;
  if (i >= records_.size()) return false;
  return recstore::SetCurrentRecord(records_[i]) == recstore::kOk &&
         recstore::ReadRecord(rec) == recstore::kOk;
}

void PictureCursor::Load() {
  if (ended_ || at_ >= records_.size()) {
    ended_ = true;
    return;
  }
  recstore::SlideRec rec{};
  if (!ReadRecordAt(at_, rec)) return Damage("запись изображения не читается");
  const auto* bytes = reinterpret_cast<const uint8_t*>(rec.SLIDE_DATA);
  if (!ReadPieceHeader({bytes, sizeof rec.SLIDE_DATA}, header_)) return Damage("неверный заголовок изображения");
  // A piece may span several records and all of them must exist: with 5 records, a piece at
  // position 3 that needs 3 would end at 6 and is refused. ReadPiece relies on this.
  if (at_ + header_.Records() > records_.size()) return Damage("изображение короче своей длины");
}

void PictureCursor::Next() {
  if (!AtPiece()) return;
  // The step comes from the current header, so it has to be taken before Load replaces that
  // header.
  at_ += header_.Records();
  Load();
}

bool PictureCursor::ReadPiece(std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!AtPiece()) return false;
  const size_t size = header_.Size();
  // Sized to whole records for the copying and cut to the piece's true length at the end; the
  // filling of the last record is dropped.
  bytes.resize(header_.Records() * kSlideBytes);
  for (size_t k = 0; k < header_.Records(); ++k) {
    recstore::SlideRec rec{};
    if (!ReadRecordAt(at_ + k, rec)) {
      Damage("запись изображения не читается");
      bytes.clear();
      return false;
    }
    std::memcpy(bytes.data() + k * kSlideBytes, rec.SLIDE_DATA, kSlideBytes);
  }
  bytes.resize(size);
  return true;
}

bool PictureCursor::RewriteHeader(const PieceHeader& header) {
  if (!AtPiece()) return false;
  recstore::SlideRec rec{};
  if (!ReadRecordAt(at_, rec)) return false;
  // Overwrites just the header bytes of the first record; the drawing data behind them in the same
  // record stays, which is why the record is read first.
  WritePieceHeader(header, {reinterpret_cast<uint8_t*>(rec.SLIDE_DATA), sizeof rec.SLIDE_DATA});
  TolerantStore hold;
  if (recstore::SetCurrentRecord(records_[at_]) != recstore::kOk || recstore::WriteRecord(rec) != recstore::kOk)
    return false;
  // Updated only after the store accepted the write, so cursor and store agree. The length should
  // stay the same, because Next steps by this header.
  header_ = header;
  return true;
}

// Deletes the element's own set and does not follow TWIN, so a picture shared from another element
// survives. The first deleted address is handed out through first, which stays 0 if there was
// nothing to delete.
bool PictureCursor::RemoveAll(const o_base& element, DbAddr* first) {
  if (first) *first = 0;
  TolerantStore hold;
  if (!recstore::IsOpen() || element.Address() == 0) return false;
  bool done = true;
  for (size_t n = 0; n < kMaxPictureRecords; ++n) {
    // Each round sets the owner again and takes the first member, because the deletion has removed
    // the record the set was standing on. The walk is over when no first member is left.
    if (recstore::SetCurrentOwner(recstore::SLIDE_SET, element.Address()) != recstore::kOk) return false;
    if (recstore::FirstMember(recstore::SLIDE_SET) != recstore::kOk) return done;
    DbAddr a = 0;
    if (recstore::GetCurrentMember(recstore::SLIDE_SET, &a) != recstore::kOk) return false;
    if (first && *first == 0) *first = a;
    const recstore::SlideRec zeros{};
    if (recstore::SetCurrentRecord(a) != recstore::kOk || recstore::WriteRecord(zeros) != recstore::kOk ||
        recstore::DeleteRecord() != recstore::kOk)
      return false;
  }
  return false;
}

bool PictureCursor::WritePiece(const o_base& element, std::span<const uint8_t> bytes) {
  TolerantStore hold;
  if (!recstore::IsOpen() || element.Address() == 0) return false;
  for (size_t at = 0; at < bytes.size(); at += kSlideBytes) {
    // Starts zeroed, so the unused end of a piece's last record holds zeros.
    recstore::SlideRec rec{};
    std::memcpy(rec.SLIDE_DATA, bytes.data() + at, std::min(kSlideBytes, bytes.size() - at));
    // The order matters: Connect joins the record just created to the set whose owner was just
    // selected.
    if (recstore::CreateRecord(rec) != recstore::kOk ||
        recstore::SetCurrentOwner(recstore::SLIDE_SET, element.Address()) != recstore::kOk ||
        recstore::Connect(recstore::SLIDE_SET) != recstore::kOk)
      return false;
  }
  return true;
}

// ---- The painted element ----

namespace {

// The element at a cell as a painted element finds it (see the constructor).
o_base PaintedAt(const StationRecord& station, int x, int y, int type, int nature) {
  // Removes the switch bit from the wanted nature: 12 becomes 8, while 4 becomes 0 and is replaced
  // by -5, which has every bit except 4.
  nature &= ~kSwitchNature;
  if (nature == 0) nature = kNotSwitchNature;
  o_base found(station, x, y, type, nature);
  if (found.Address() != 0 && (found.OBJ_NATURE & kSwitchNature) == 0) return found;
  // No painted element at the cell itself: the grid lines through it are followed to an anchor. It
  // counts only if it is the single one and lies elsewhere; with several the choice would be
  // arbitrary and the first result stands.
  const std::vector<objgrid::GridCell> anchors = TraceGridLines(station, x, y, 4);
  if (anchors.size() == 1 && !(anchors[0].x == x && anchors[0].y == y))
    return o_base(station, anchors[0].x, anchors[0].y, type, nature);
  return found;
}

std::vector<PieceHeader> ReadHeaders(const o_base& element) {
  std::vector<PieceHeader> all;
  for (PictureCursor c(element); c.AtPiece(); c.Next()) all.push_back(c.Header());
  return all;
}

// The pieces' headers of the element's picture, read from the store once
// while the store's description of the elements stays the same (a damaged
// picture is logged once). The reference holds until the store's
// description changes.
const std::vector<PieceHeader>& Headers(const o_base& element) {
  static const std::vector<PieceHeader> kNone;
  if (!recstore::IsOpen() || element.Address() == 0) return kNone;
  StaticModel& model = CurrentStaticModel();
  // TWIN is part of the key because it decides whose records make up the picture; the address
  // alone would keep serving the old headers after a change of TWIN.
  const uint64_t key = StaticModelKey(element.Address(), static_cast<uint32_t>(element.TWIN));
  auto hit = model.headers.find(key);
  if (hit == model.headers.end()) hit = model.headers.emplace(key, ReadHeaders(element)).first;
  return hit->second;
}

}  // namespace

o_spaint::o_spaint(const StationRecord& station, int x, int y, int type, int nature)
    : o_base(PaintedAt(station, x, y, type, nature), SeCopy{}) {}

o_spaint::o_spaint(int stationNumber, int x, int y, int type, int nature)
    : o_spaint(StationOrFirst(stationNumber), x, y, type, nature) {}

// PRO_12 holds event codes by state number (1 or 2) and by blinking; a zero code means no event.
// One change can give two events, for the state left and the state entered.
void o_spaint::StateChanged(int oldState, int newState) {
  bool any = false;
  for (int k = 0; k < 4; ++k) any = any || PRO_12[k / 2][k % 2] != 0;
  if (!any) return;
  const int states[2] = {oldState, newState};
  for (int which = 0; which < 2; ++which) {
    const int state = states[which] & 0xFF;
    // The top bit of a state is the blinking mark, so it is masked off for the lookup and
    // evaluated separately.
    const int k = StateIndex(state & 0x7F);
    if (k < 1 || k > 2) continue;
    const int blink = (state & 0x80) ? 1 : 0;
    const uint8_t code = static_cast<uint8_t>(PRO_12[k - 1][blink]);
    if (code == 0) continue;
    EventBody body{};
    body.kind = kEventStateChange;
    body.station = static_cast<uint8_t>(StationNumber());
    body.code = code;
    // Bit 0 tells the new state from the old one and bit 1 tells blinking: entering a blinking
    // state gives 3, leaving a steady one gives 0.
    body.flags = static_cast<uint32_t>(which) | (static_cast<uint32_t>(blink) << 1);
    body.value = 0;
    body.object = Address();
    EventPro::Instance().Add(body);
  }
}

// Removes the old pieces before the station's lines are cut anew. Without stations the element is
// left with no picture.
void o_spaint::BuildPicture() {
  PictureCursor::RemoveAll(*this);
  if (StationTable().empty()) return;
  // The model's own copy of the station: its grid is what the element
  // model traces from now on.
  StationRecord& station = const_cast<StationRecord&>(Station());
  CutObjectLines(station, OBJ_X, OBJ_Y);
}

PictureRect o_spaint::Bounds() const {
  const int cx = kCellPixels * OBJ_X, cy = kCellPixels * OBJ_Y;
  // Starts from one pixel inside the cell, so an element without pieces still has a rectangle that
  // is not empty. All variants are included, whatever the switches select, so that a repaint also
  // covers the variant shown before.
  PictureRect r{cx + 4, cy + 4, cx + 5, cy + 5};
  auto add = [&r](int left, int top, int right, int bottom) {
    r.left = std::min(r.left, left), r.top = std::min(r.top, top);
    r.right = std::max(r.right, right), r.bottom = std::max(r.bottom, bottom);
  };
  for (const PieceHeader& h : Headers(*this))
    add(cx + h.offsetX, cy + h.offsetY, cx + h.offsetX + h.width, cy + h.offsetY + h.height);
  if ((static_cast<uint8_t>(OBJ_BROKED) & 0xF0) != 0) add(cx, cy, cx + kCellPixels, cy + kCellPixels);
  return r;
}

void o_spaint::Paint(wl::TDC& dc) {
  // States come from the paint view and not from the live states; an index outside it counts as
  // state 0.
  const std::vector<uint8_t>& painted = ModelMemory::Instance().PaintView();
  auto paintedState = [&painted](const o_base& e) {
    return e.HARD_POS >= 0 && static_cast<size_t>(e.HARD_POS) < painted.size() ? painted[e.HARD_POS] : 0;
  };
  const int s = paintedState(*this);
  const int k = StateIndex(s);
  if (k < 0) return;
  const uint8_t colour = static_cast<uint8_t>(STATE[k].ICCLR);

  // A piece header has room for four required states, so further members do not influence the
  // choice of the piece.
  const int m = static_cast<int>(std::min<long>(SlaveCount(), 4));
  uint8_t slaveStates[4] = {};
  for (int i = 0; i < m; ++i) {
    // A member that cannot be loaded keeps state 0; of the others the low five bits are compared.
    o_base slave;
    if (SlaveAt(i, slave)) slaveStates[i] = paintedState(slave) & 0x1F;
  }

  PictureCursor cursor(*this);
  for (; cursor.AtPiece(); cursor.Next()) {
    const PieceHeader& h = cursor.Header();
    int n = h.slaveCount;
    if (n > m) {
      LogError("Мало подчиненных объектов для '%s(%d)'", BaseName().c_str(), StationNumber());
      n = m;
    }
    // The first fitting piece wins, so the order of the pieces matters. A piece that requires no
    // members compares an empty range and fits at once.
    if (std::equal(h.required, h.required + n, slaveStates)) break;
  }
  if (!cursor.AtPiece()) {
    // The composition shows nothing for these states: the element stays
    // undrawn and the program goes on.
    if (!cursor.Damaged())
      LogError("Сбой системы:Не найден слайд для объекта %s[%d] состояние %X всего подчиненных %d (%X%X%X%X)",
               FullName().c_str(), static_cast<int>(Address()), s, m, slaveStates[0], slaveStates[1], slaveStates[2],
               slaveStates[3]);
    return;
  }
  const PieceHeader h = cursor.Header();
  std::vector<uint8_t> piece;
  if (!cursor.ReadPiece(piece)) return;
  const wl::TPoint corner(kCellPixels * OBJ_X, kCellPixels * OBJ_Y);
  // The drawing data begins right behind the header.
  if (!DrawSlide(dc, corner, wl::TPoint(h.offsetX, h.offsetY), wl::TSize(h.width, h.height),
                 std::span<const uint8_t>(piece).subspan(kPieceHeaderSize), colour))
    LogDamaged(FullName(), "рисунок изображения не умещается в своих данных");

  if ((static_cast<uint8_t>(OBJ_BROKED) & 0xF0) != 0) PaintFrame(dc);
  const long slaves = SlaveCount();
  // Goes through all members, not just the first four: each switch member with a bit set in the
  // high half of OBJ_BROKED gets its own frame.
  for (long i = 0; i < slaves; ++i) {
    o_base slave;
    if (SlaveAt(i, slave) && (slave.OBJ_NATURE & kSwitchNature) != 0 &&
        (static_cast<uint8_t>(slave.OBJ_BROKED) & 0xF0) != 0)
      slave.PaintFrame(dc);
  }
  // The element's name is drawn by the base once it draws names.
}

PictureRect o_spaint::InvalidationRect(const wl::TDC* dc, bool whole) const {
  PictureRect r = Bounds();
  if (whole) {
    const int cx = kCellPixels * OBJ_X, cy = kCellPixels * OBJ_Y;
    r.left = std::min(r.left, cx), r.top = std::min(r.top, cy);
    r.right = std::max(r.right, cx + 10), r.bottom = std::max(r.bottom, cy + 10);
  }
  if (dc) {
    // The mapping may turn an axis round, so the corners are sorted again after the conversion.
    const wl::TPoint a = dc->LPtoDP(wl::TPoint(r.left, r.top)), b = dc->LPtoDP(wl::TPoint(r.right, r.bottom));
    r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // One pixel more on every side, and one more at the bottom right, for
  // the outline the pen draws on the drawing's edge.
  return {r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
}

void o_spaint::Invalidate(wl::TWindow* window, wl::TDC* dc, bool whole) {
  if (!window) return;
  const PictureRect r = InvalidationRect(dc, whole);
  // The whole flag also asks for the background to be erased.
  window->InvalidateRect(wl::TRect(r.left, r.top, r.right, r.bottom), whole);
}

// True for a segment in either direction and in any variant of the picture, whether or not the
// switches select it now.
bool o_spaint::HasSegment(int a, int b) const {
  for (const PieceHeader& h : Headers(*this)) {
    const int e1 = h.ends[0].number, e2 = h.ends[1].number;
    if ((e1 == a && e2 == b) || (e1 == b && e2 == a)) return true;
  }
  return false;
}

int o_spaint::EndCount() {
  // A copy, because the numbers are changed here while the shared headers are constant.
  std::vector<PieceHeader> headers = Headers(*this);
  int count = 0;
  for (const PieceHeader& h : headers)
    for (const PieceEnd& e : h.ends)
      if (e.number != kUnnumberedEnd) count = std::max(count, e.number + 1);
  std::vector<bool> changed(headers.size(), false);
  size_t from = 0;
  for (;;) {
    // The first unnumbered end from the piece where the last one was found.
    const PieceEnd* first = nullptr;
    for (; from < headers.size() && !first; ++from)
      for (const PieceEnd& e : headers[from].ends)
        if (e.number == kUnnumberedEnd) {
          first = &e;
          break;
        }
    if (!first) break;
    // The loop has already stepped past the piece it found; going back one lets the second end of
    // the same piece be found in the next round.
    --from;
    // The mark for "unnumbered" must not be given out as a number, or the end would look
    // unnumbered again.
    if (count >= kUnnumberedEnd) {
      LogDamaged(FullName(), "больше 255 концов изображения");
      break;
    }
    // Copied, since the loop below changes the very end that first points to.
    const PieceEnd place = *first;
    const uint8_t number = static_cast<uint8_t>(count++);
    // Ends at the same place share a number across variants: a switch with pieces A-B and A-C gets
    // 0-1 and 0-2, and the count is 3.
    for (size_t p = from; p < headers.size(); ++p)
      for (PieceEnd& e : headers[p].ends)
        if (e.SamePlace(place) && e.number != number) {
          e.number = number;
          changed[p] = true;
        }
  }
  // The numbers are kept in the store, so that they stay the element's.
  if (std::find(changed.begin(), changed.end(), true) == changed.end()) return count;
  size_t p = 0;
  // Cursor and headers advance together, as the headers were read in this same order. With a TWIN
  // picture the numbers go into the shared records.
  for (PictureCursor c(*this); c.AtPiece() && p < headers.size(); c.Next(), ++p)
    if (changed[p]) c.RewriteHeader(headers[p]);
  return count;
}

std::optional<objgrid::EndDescriptor> o_spaint::EndDescriptor(int number) const {
  const std::vector<PieceHeader>& headers = Headers(*this);
  if (headers.empty()) {
    LogError("Нет изображения у объекта %s", FullName().c_str());
    return std::nullopt;
  }
  for (const PieceHeader& h : headers)
    for (const PieceEnd& e : h.ends)
      if (e.number == number) {
        objgrid::EndDescriptor d;
        // The position stays relative to the element's cell; JoiningEnds adds OBJ_X and OBJ_Y
        // itself.
        d.dx = e.dx, d.dy = e.dy, d.x = e.x, d.y = e.y;
        d.station = &Station();
        d.anchorX = OBJ_X, d.anchorY = OBJ_Y;
        return d;
      }
  return std::nullopt;
}

std::vector<int> o_spaint::SwitchPositions(bool live) const {
  std::vector<int> positions;
  ModelMemory& memory = ModelMemory::Instance();
  const std::vector<uint8_t>& states = live ? memory.LiveView() : memory.StateView();
  for (long n = 0; n < 4; ++n) {
    o_base slave;
    // Ends at the first member without the switch bit, so switch members have to stand first; one
    // behind another kind of member is not seen.
    if (!SlaveAt(n, slave) || (slave.OBJ_NATURE & kSwitchNature) == 0) break;
    const int index = slave.HARD_POS;
    const uint8_t state = index > 0 && static_cast<size_t>(index) < states.size() ? states[index] : 0;
    // The position is in the two low bits: a state of 0x85 gives 1. A member without a usable
    // index counts as 0.
    positions.push_back(state & 3);
  }
  return positions;
}

std::optional<std::pair<int, int>> o_spaint::EndsForPositions(const std::vector<int>& positions) const {
  for (const PieceHeader& h : Headers(*this)) {
    // Only as many positions are compared as both sides have. For positions {1}, a piece requiring
    // {2} is passed over and one requiring {1} is taken; a piece without members, or an empty list
    // of positions, fits at once.
    const size_t n = std::min<size_t>(h.slaveCount, positions.size());
    bool match = true;
    for (size_t i = 0; i < n && match; ++i) match = h.required[i] == positions[i];
    if (h.slaveCount == 0 || match) return std::make_pair(int{h.ends[0].number}, int{h.ends[1].number});
  }
  // A picture from the composition that shows nothing for these positions:
  // the element has no ends now; the program goes on.
  LogError("Ошибка изображения объекта %s ", FullName().c_str());
  return std::nullopt;
}

std::optional<std::pair<int, int>> o_spaint::LiveEnds() const { return EndsForPositions(SwitchPositions(true)); }

std::optional<std::pair<int, int>> o_spaint::CurrentEnds() const {
  return EndsForPositions(SwitchPositions(false));
}

// Looks for the pair of ends where this element meets the neighbour. The ends selected by the
// present switch positions are tried first, then every end of the picture, so a neighbour on a
// branch not set now is found too.
JoinedEnds o_spaint::JoiningEnds(DbAddr neighbour) {
  auto joins = [&](int e, JoinedEnds& out) {
    const std::optional<objgrid::EndDescriptor> d = EndDescriptor(e);
    if (!d) return false;
    objgrid::EndDescriptor end = *d;
    end.x += OBJ_X, end.y += OBJ_Y;
    const objgrid::JoiningEnd j = FindJoiningEnd(end, PaintedEndsAtCell());
    if (j.rank == 0) return false;
    const o_spaint other(Station(), j.anchorX, j.anchorY, 0, kNotSwitchNature);
    // The neighbour is compared with what Find() gives for the touching element, so the caller has
    // to pass an address of that kind and not that of a mere part.
    if (other.Address() == 0 || other.Find() != neighbour) return false;
    out = {true, e, j.end};
    return true;
  };
  JoinedEnds out;
  if (const auto current = CurrentEnds()) {
    if (joins(current->first, out) || joins(current->second, out)) return out;
  }
  const int count = EndCount();
  for (int e = 0; e < count; ++e)
    if (joins(e, out)) return out;
  return {};
}

bool PaintedEndsAtCell::EndsAt(const StationRecord& station, int x, int y,
                               std::vector<objgrid::EndDescriptor>& ends) const {
  const o_base found(station, x, y, 0, kNotSwitchNature);
  if (found.Address() == 0) return false;
  o_spaint painted(found);
  // Cleared only once an element is found; on false the caller's list is unchanged.
  ends.clear();
  const int count = painted.EndCount();
  // The place in the list equals the end's number, so a missing number is filled with an empty
  // descriptor; leaving it out would shift the ends after it.
  for (int n = 0; n < count; ++n) ends.push_back(painted.EndDescriptor(n).value_or(objgrid::EndDescriptor{}));
  return true;
}
