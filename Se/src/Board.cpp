// The number-board classes: the state of a board kept in step with its
// section, a train's number shown on a plain or a haul board, and their
// drawing.
#include <algorithm>

#include "Se/Boards.h"
#include "Se/DrawSlide.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/composition/Composition.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"
#include "wl/dc.h"

using recstore::DbAddr;

namespace {

// An index out of range gets a spare byte that is set to 0 at each such call, so callers can read
// and write without a test of their own and what they write there is not kept.
uint8_t& LiveAt(int32_t index) {
  static uint8_t none = 0;
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  if (index < 0 || static_cast<size_t>(index) >= live.size()) return none = 0;
  return live[static_cast<size_t>(index)];
}

uint8_t ViewAt(std::vector<uint8_t>& view, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < view.size() ? view[static_cast<size_t>(index)] : 0;
}

wl::TColor AsColour(uint32_t colour) { return colour == kColourNone ? 0 : PaletteColor(colour); }

// The first piece of the board's picture; false (logged: the composition
// gave the board none) when it has none.
bool FirstPiece(const o_base& board, PieceHeader& header, std::vector<uint8_t>* bytes = nullptr) {
  // When bytes are asked for they include the piece header, which PaintHaul skips before it draws.
  // On failure the header is left as it was.
  PictureCursor cursor(board);
  if (!cursor.AtPiece() || (bytes && !cursor.ReadPiece(*bytes))) {
    LogError("Сбой системы:\"Не найден слайд\" для табло %s", board.FullName().c_str());
    return false;
  }
  header = cursor.Header();
  return true;
}

// The font of a board's numbers: the height of its picture + 2.
wl::TFont BoardFont(const PieceHeader& piece) { return wl::TFont("DejaVu Sans", piece.height + 2, wl::FW_NORMAL); }

void DrawCentred(wl::TDC& dc, const std::string& text, wl::TRect box, uint32_t colour) {
  dc.SetTextColor(AsColour(colour));
  dc.SetBkMode(wl::TRANSPARENT);
  dc.DrawText(text, box, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_SINGLELINE | wl::DT_NOCLIP);
}

}  // namespace

// The station window keeps the index there when it is created for the
// station (0 before).
uint8_t StationBackgroundIndex(const StationRecord& station) {
  return static_cast<uint8_t>(station.BackgroundColorIndex & 0xFF);
}

o_numbas o_numbas::At(DbAddr address) {
  o_base element(address);
  // The element is classified before the board is made from it, since Refresh, PaintNumber and
  // Paint choose their way by Class().
  ClassifyFromOutside(element);
  return o_numbas(element);
}

// ---- State ----

void o_numbas::StateChanged(int oldState, int newState) {
  o_spaint::StateChanged(oldState, newState);
  Refresh();
}

void o_numbas::Refresh() {
  switch (Class()) {
    case SeClass::o_number: case SeClass::o_numberHard: RefreshHard(); break;
    case SeClass::o_numberSoft: RefreshSoft(); break;
    default: break;  // a haul board follows no single section
  }
}

void o_numbas::RefreshHard() {
  o_base s;
  if (!SlaveAt(0, s) || (s.OBJ_NATURE & 1) == 0) return;
  uint8_t& section = LiveAt(s.HARD_POS);
  uint8_t& board = LiveAt(HARD_POS);
  // The references write straight into the live states, while c and d keep the values as read. The
  // tests below therefore still see the section's old byte after it has been changed.
  const uint8_t c = section, d = board;
  // The channel layer's recomputation of states marked 0x20 is not part of
  // this model; a section shown both occupied and locked keeps occupied.
  if ((c & 3) == 3) section = c & 0xFD;
  if ((c & 1) == (d & 1)) return;
  // Only bit 1 decides whether the two differ, but what is written varies. With a command sink, c
  // = 3 and d = 0 make the board 1. Without one, c = 0 and d = 1 make the section 1, and c = 3 and
  // d = 0 leave it at 2, its occupied bit cleared.
  if (SeGlobal().ModelCommandSink()) board = c & 1;  // the board follows its section
  else if (d & 1) section = d;                        // the section follows the board
  else section = c & 0xFE;
}

void o_numbas::RefreshSoft() {
  // A board with several sections does not follow their states here. In contrast to RefreshHard,
  // the section is not written.
  if (SlaveCount() != 1) return;
  o_base s;
  if (!SlaveAt(0, s) || (s.OBJ_NATURE & 1) == 0) return;
  const uint8_t c = LiveAt(s.HARD_POS);
  uint8_t& board = LiveAt(HARD_POS);
  if ((c & 1) != (board & 1)) board = c & 1;
}

// ---- Numbers ----

bool o_numbas::PaintNumber(const NumberDisplayRecord& record, DbAddr section, uint32_t trainKey) {
  if (Class() == SeClass::o_peregon) return PaintHaulNumber(record, section, trainKey);
  BoardTextEntry entry;
  entry.display = record;
  entry.display.board = Address();
  // A removal, or the number 0, stores an empty entry. It still needs the board's address, or the
  // old text of this board would not be the one replaced.
  if ((record.flags & kDisplayRemove) != 0 || record.number == 0) {
    entry = BoardTextEntry{};
    entry.display.board = Address();
  }
  const bool changed = BoardTextStore(entry);
  MarkForRedraw(ModelMemory::Instance().Painted());
  return changed;
}

// Puts a train on a haul board or takes it off. The sub-entries lie in track order, one or more
// for each section and for each gap, a gap having section 0. A train gets a slot in the run of its
// section or gap; the list is then tidied, stored and the board marked for redrawing.
bool o_numbas::PaintHaulNumber(const NumberDisplayRecord& r, DbAddr x, uint32_t k) {
  const DbAddr key = Find() != 0 ? Find() : Address();
  BoardTextEntry e;
  if (BoardTextFind(key, e)) {
    if (e.subEntries.empty()) SystemFailureAt("A", "o_number", 557);
  } else {
    e.display.Init(key, nullptr);
  }
  std::vector<HaulSubEntry>& subs = e.subEntries;
  if (subs.empty()) {
    e.display.number = 0;
    HaulBoardSubEntries(key, subs);
    e.display.text = "0";
  }
  const bool inGap = (r.flags & kDisplayInGap) != 0;
  const bool remove = (r.flags & kDisplayRemove) != 0;
  // Gaps all share section 0, so a gap is told from the others by x, the section that must lie
  // directly before or after it.
  const DbAddr t = inGap ? 0 : x;
  const size_t n = subs.size();

  // The run of sub-entries of the section; a train in a gap takes the gap
  // beside its section.
  size_t i = n, j = n;
  bool atStart = false;
  for (size_t a = 0; a < n;) {
    if (subs[a].section != t) {
      ++a;
      continue;
    }
    size_t b = a;
    while (b < n && subs[b].section == t) ++b;
    // With the sections A, 0, B, a train in the gap beside A finds A before the run and is put at
    // its start; one beside B finds B behind it and goes to the end.
    const bool after = a > 0 && subs[a - 1].section == x, before = b < n && subs[b].section == x;
    if (!inGap || after || before) {
      i = a, j = b, atStart = inGap && after;
      break;
    }
    a = b;
  }
  if (i == n) SystemFailureAt("A", "o_number", inGap ? 596 : 585);

  // The slot: the train's own sub-entry, else a free one.
  size_t slot = n + 1;
  for (size_t s = i; s < j && slot > n; ++s)
    if (subs[s].trainKey == k) slot = s;
  for (size_t s = i; s < j && slot > n && !remove; ++s)
    if (subs[s].trainKey == 0) slot = s;

  bool changed = false;
  if (!remove) {
    if (slot > n) {
      size_t at;
      if (inGap) {
        // A gap of one sub-entry is not widened: the new train takes over that one.
        at = j - i > 1 ? (atStart ? i : j - 1) : i;
        if (j - i > 1) subs.insert(subs.begin() + static_cast<ptrdiff_t>(at), subs[i]);
      } else {
        // The new sub-entry goes to the side where the train already stands, so that its
        // sub-entries stay together and MakeHaulLayout makes one label of them. Example: train k
        // is in A, and B is held by m; k is inserted before m, giving A:k, B:k, B:m.
        size_t lastOwn = n + 1;
        for (size_t s = 0; s < subs.size(); ++s)
          if (subs[s].trainKey == k) lastOwn = s;
        at = lastOwn < j ? i : j;
        // The copy brings the section along; its display and train key are overwritten below.
        subs.insert(subs.begin() + static_cast<ptrdiff_t>(at), subs[i]);
      }
      slot = at;
    }
    subs[slot].display = r;
    if (inGap) subs[slot].display.flags &= ~(kDisplayRemove | kDisplayInGap);
    subs[slot].trainKey = k;
    changed = true;
  } else if (slot <= n) {
    // The slot is freed but keeps its section, so the stretch stays complete on the board.
    subs[slot].display = NumberDisplayRecord{};
    subs[slot].trainKey = 0;
    changed = true;
  }

  // Of two neighbouring sub-entries of one section the free one goes.
  for (bool tidied = true; tidied;) {
    tidied = false;
    for (size_t s = 0; s + 1 < subs.size() && !tidied; ++s) {
      if (subs[s].section != subs[s + 1].section) continue;
      if (subs[s].trainKey == 0) subs.erase(subs.begin() + static_cast<ptrdiff_t>(s)), tidied = true;
      else if (subs[s + 1].trainKey == 0) subs.erase(subs.begin() + static_cast<ptrdiff_t>(s) + 1), tidied = true;
    }
  }
  if (changed) {
    const bool shows = std::any_of(subs.begin(), subs.end(),
                                   [](const HaulSubEntry& s) { return s.display.number != 0 || s.trainKey != 0; });
    // The board's own live state follows its contents: 1 while any sub-entry has a number or a
    // train, else 0.
    LiveAt(HARD_POS) = shows ? 1 : 0;
  }
  const bool stored = BoardTextStore(e);
  MarkForRedraw(ModelMemory::Instance().Painted());
  return stored;
}

// ---- Drawing ----

void o_numbas::Paint(wl::TDC& dc) {
  if (Class() == SeClass::o_peregon) PaintHaul(dc);
  else PaintPlain(dc);
}

void o_numbas::PaintPlain(wl::TDC& dc) {
  ModelMemory& memory = ModelMemory::Instance();
  // The background colour is set in this separate object, so the board's own STATE stays as it is.
  o_spaint shown(*this);
  // An unlit board takes the station's background, unless boards are lamps.
  if (!NumberBoardLampForm() && (ViewAt(memory.PaintView(), HARD_POS) & ~kStateRedrawMark) == 0)
    shown.STATE[0].ICCLR = static_cast<char>(StationBackgroundIndex(Station()));
  shown.Paint(dc);

  BoardTextEntry entry;
  // The text needs both a stored entry and a state other than 0; an unlit board shows its picture
  // alone.
  if (Address() == 0 || !BoardTextFind(Find(), entry) || ViewAt(memory.StateView(), HARD_POS) == 0) return;
  PieceHeader piece;
  if (!FirstPiece(*this, piece)) return;
  dc.SelectObject(BoardFont(piece));
  const int x = kCellPixels * OBJ_X + piece.offsetX, y = kCellPixels * OBJ_Y + piece.offsetY;
  DrawCentred(dc, entry.display.text, wl::TRect(x, y, x + piece.width, y + piece.height), entry.display.textColour);
  dc.RestoreFont();
}

HaulLayout o_numbas::MakeHaulLayout(const BoardTextEntry& entry, const PieceHeader& piece, wl::TDC& dc) const {
  HaulLayout layout(piece.offsetX, piece.offsetX + piece.width);
  const std::vector<HaulSubEntry>& subs = entry.subEntries;
  const int n = static_cast<int>(subs.size());
  // Neighbouring sub-entries with the same train key form one group from g up to, but not
  // including, i. A train that covers several sections thus gets a single label, and free
  // sub-entries get none.
  for (int g = 0, i = 0; g < n; g = i) {
    i = g + 1;
    while (i < n && subs[static_cast<size_t>(i)].trainKey == subs[static_cast<size_t>(g)].trainKey) ++i;
    if (subs[static_cast<size_t>(g)].trainKey == 0) continue;
    HaulLayout::Label label;
    label.display = subs[static_cast<size_t>(g)].display;
    label.width = dc.GetTextExtent(label.display.text.substr(0, 21)).cx + 1;
    // The label is wanted at the middle of its group, with the picture divided evenly among all
    // sub-entries. With n = 4, a width of 200 and the group 1 to 2, g = 1 and i = 3 give 4 * 200 /
    // 8 = 100 from the left edge.
    label.desired = (g + i) * piece.width / (2 * n) + piece.offsetX;
    layout.Add(label);
  }
  return layout;
}

void o_numbas::PaintHaul(wl::TDC& dc) {
  PieceHeader piece;
  std::vector<uint8_t> bytes;
  if (!FirstPiece(*this, piece, &bytes)) return;
  const int ox = kCellPixels * OBJ_X, oy = kCellPixels * OBJ_Y;
  const wl::TRect box(ox + piece.offsetX, oy + piece.offsetY, ox + piece.offsetX + piece.width,
                      oy + piece.offsetY + piece.height);
  const wl::TRect clip = dc.GetClipBox();
  // An empty clip box is not taken as "nothing to draw": the board is then painted in full.
  if (!clip.IsEmpty() && (box.right <= clip.left || box.left >= clip.right || box.bottom <= clip.top || box.top >= clip.bottom))
    return;
  DrawSlide(dc, wl::TPoint(ox, oy), wl::TPoint(piece.offsetX, piece.offsetY), wl::TSize(piece.width, piece.height),
            std::span<const uint8_t>(bytes).subspan(kPieceHeaderSize), StationBackgroundIndex(Station()));

  BoardTextEntry entry;
  // The key must be formed as in PaintHaulNumber, or the entry stored there is not found.
  if (Address() == 0 || !BoardTextFind(Find() != 0 ? Find() : Address(), entry)) return;
  dc.SelectObject(BoardFont(piece));
  const HaulLayout layout = MakeHaulLayout(entry, piece, dc);
  const wl::TBrush fill(PaletteColor(static_cast<uint8_t>(STATE[1].ICCLR)));
  for (const HaulLayout::Label& label : layout.Labels()) {
    std::string text = label.display.text.substr(0, 11);
    // A space gives an empty label some width, so that its background is still filled.
    if (text.empty()) text = " ";
    const wl::TSize extent = dc.GetTextExtent(text);
    // The layout counts from the object's origin with the picture's offset included, so only ox is
    // added here, while the vertical offset still has to be.
    wl::TRect r(ox + label.centre - extent.cx / 2, oy + piece.offsetY, 0, 0);
    r.right = r.left + extent.cx;
    r.bottom = r.top + std::min(extent.cy, piece.height);
    dc.FillRect(r, fill);
    DrawCentred(dc, text, r, label.display.textColour);
  }
  dc.RestoreFont();
}
