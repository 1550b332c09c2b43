/*
 * Lays out, paints and handles the column of park and track numbers beside the train graph.
 * HemWaysLayout turns the station rows, with their groups and lines, into positioned texts and
 * brackets; Paint draws these and remembers the group numbers with their boxes. ToggleGroupAt
 * looks for a double click in those boxes, so it can find only what the last paint drew. Whether a
 * group is drawn or open is kept in the graph's own rowGroups, once for the screen and once for
 * print, which is why a toggle also redraws the other views. The right-click menu copies the
 * screen state to the print state.
 */
#include "HemWindow/HemWaysNumbers.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Hem/HemColors.h"
#include "qzlib/Packed.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "Net/NetShell.h"
#include "wl/menu.h"
#include "Hem/HemDraw.h"
#include "wl/dc.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/printer.h"

namespace {

// The workstation right that lets a user set how the graph's parks print.
constexpr uint32_t kRightGraphLayout = 16;

constexpr const char* kNumberItem = "Номер парка";
constexpr const char* kTrackItem = "Номер приемоотправочного пути";
constexpr const char* kMarkedItem = "Номер главного приемоотправочного пути";

// Bit 1 is drawn and bit 2 is open: 3 lists the tracks, 1 shows the group as one closed line, and
// 0 or 2 hides it.
bool GroupDrawn(int32_t kind) { return (kind & 1) != 0; }
bool GroupOpen(int32_t kind) { return (kind & 2) != 0; }

// Each group has two independent states, a3 for the screen and b3 for print, so folding a park on
// the screen leaves the page as it was.
int32_t KindOf(const HemRowGroup& g, bool printing) { return printing ? qz::Value(g.b3) : qz::Value(g.a3); }

int32_t TrackLines(const HemRowGroup& g, const std::vector<HemRowLine>& lines) {
  int32_t n = 0;
  const int32_t first = qz::Value(g.firstLine), count = qz::Value(g.lineCount);
  // Both ends are clamped to the vector, so a group whose range runs past the lines counts only
  // those that exist. Only lines with one equal to 1 are tracks.
  for (int32_t i = std::max(first, 0); i < first + count && i < int32_t(lines.size()); ++i)
    if (qz::Value(lines[size_t(i)].one) == 1) ++n;
  return n;
}

std::string TrackText(int32_t number, bool marked, bool printing) {
  static const char* const kRoman[] = {"I", "II", "III", "IV", "V"};
  // Roman numerals are for marked tracks in print, 1 to 5 only: a marked 3 prints as "III" but
  // shows as "3" on the screen, and a marked 6 is "6" in both.
  if (marked && printing && number >= 1 && number <= 5) return kRoman[number - 1];
  return std::to_string(number);
}

// Calls `f(group index, line index or -1, y)` for each drawn group line and
// track line of `row`, in the order the column and the graph place them;
// `y` is relative to the row's top.
template <typename F>
void ForEachWayLine(const HemStationRow& row, const std::vector<HemRowGroup>& groups,
                    const std::vector<HemRowLine>& lines, int32_t rowHeight, bool printing, F&& f) {
  // Positions are line centres: with a row height of 20 they are 10, 30, 50 and so on.
  int32_t y = rowHeight / 2;
  for (int32_t gi = std::max(row.firstGroup, 0); gi < row.firstGroup + row.groupCount && gi < int32_t(groups.size());
       ++gi) {
    const HemRowGroup& g = groups[size_t(gi)];
    const int32_t kind = KindOf(g, printing);
    if (!GroupDrawn(kind)) continue;
    if (!GroupOpen(kind)) {
      // A closed group takes a single line however many tracks it has, and -1 tells the caller
      // that no track belongs to it. Hidden groups take no space at all.
      f(gi, -1, y);
      y += rowHeight;
      continue;
    }
    const int32_t first = qz::Value(g.firstLine), count = qz::Value(g.lineCount);
    for (int32_t li = std::max(first, 0); li < first + count && li < int32_t(lines.size()); ++li) {
      if (qz::Value(lines[size_t(li)].one) != 1) continue;
      f(gi, li, y);
      y += rowHeight;
    }
  }
}

std::string ClosedParkText() {
  const char* text = ResourceText(kTextHemClosedPark).narrow;
  return text ? text : "";
}

wl::TFont NumberFont() {
  wl::TFont f;
  const int item = HemColorFontTable::FindItem(kTrackItem);
  const HemFontSpec* font = item >= 0 ? HemColors().Font(item, HemColorFontTable::Screen) : nullptr;
  // A negative height asks for the character height without the internal leading, as in Windows
  // logical fonts; 12 is used when the table has no usable size.
  f.height = -(font && font->size > 0 ? font->size : 12);
  f.weight = font && font->bold ? 700 : 400;
  f.italic = font && font->italic;
  return f;
}

}  // namespace

// Only a row with a first station and no second one can show tracks, and it must have been placed
// (y not negative) and own at least one group.
bool HemRowShowsTracks(const HemStationRow& row) {
  return row.FirstESR != 0 && row.SecondESR == 0 && row.Data != 0 && !(row.flags & kRowEndsRange) && row.y >= 0 &&
         row.firstGroup >= 0 && row.groupCount > 0;
}

HemWaysPicture HemWaysLayout(const std::vector<HemStationRow>& rows, const std::vector<HemRowGroup>& groups,
                             const std::vector<HemRowLine>& lines, const HemWaysMetrics& m,
                             const std::string& closedSuffix) {
  HemWaysPicture out;
  const int32_t h = m.rowHeight;
  for (const HemStationRow& row : rows) {
    if (!HemRowShowsTracks(row)) continue;
    int32_t y = row.y + h / 2;
    // parity shifts every other track number right by one character. It runs on through all groups
    // of the row, so neighbouring numbers stay staggered.
    int32_t parity = 1;
    for (int32_t gi = row.firstGroup; gi < row.firstGroup + row.groupCount && gi < int32_t(groups.size()); ++gi) {
      const HemRowGroup& g = groups[size_t(gi)];
      const int32_t kind = KindOf(g, m.printing);
      if (!GroupDrawn(kind)) continue;
      const std::string number = std::to_string(qz::Value(g.park));
      const int32_t tracks = TrackLines(g, lines);
      if (!GroupOpen(kind)) {
        out.texts.push_back({number + closedSuffix, 1, y, HemWaysText::Number, gi, -1});
        // A closed group moves parity on as its hidden tracks would have: three tracks flip it,
        // two leave it.
        parity ^= tracks & 1;
        y += h;
        continue;
      }
      const int32_t start = m.mmWidth + 4;
      // A row with a single group lists its tracks without a park number or a bracket.
      if (row.groupCount > 1) {
        // The park number is centred on its tracks: with y 100, height 20 and three tracks it
        // lands at 100 + 2 * 20 / 2 = 120, level with the middle one. The bracket then runs from
        // 92 to 148, two pixels inside the block at each end.
        out.texts.push_back({number, 1, y + (tracks - 1) * h / 2, HemWaysText::Number, gi, -1});
        out.brackets.push_back({m.mmWidth + 1, y - h / 2 + 2, y + tracks * h - h / 2 - 2});
      }
      const int32_t first = qz::Value(g.firstLine), count = qz::Value(g.lineCount);
      for (int32_t li = std::max(first, 0); li < first + count && li < int32_t(lines.size()); ++li) {
        const HemRowLine& line = lines[size_t(li)];
        if (qz::Value(line.one) != 1) continue;
        const bool marked = qz::Value(line.flags) == 1;
        // A track text has group -1 and a group number has line -1; Paint and HemWaysHighlighted
        // tell the two apart by this.
        out.texts.push_back({TrackText(qz::Value(line.way), marked, m.printing), start + parity * m.charWidth, y,
                             marked ? HemWaysText::Marked : HemWaysText::Track, -1, li});
        y += h;
        parity ^= 1;
      }
      // This extra flip undoes the one after the last track, so the next group starts with the
      // same shift that track had.
      parity ^= 1;
    }
  }
  return out;
}

// Finds the line nearest to y in the row, using the screen state of the groups. A closed group
// gives its park with track 0; a row that shows no tracks sets both to 0 and returns false.
bool HemWayAtPosition(const THemGlobal& graph, int32_t rowIndex, int32_t y, int32_t& group, int32_t& track) {
  const bool shows = rowIndex >= 0 && rowIndex < int32_t(graph.stationRows.size()) &&
                     HemRowShowsTracks(graph.stationRows[size_t(rowIndex)]);
  if (!shows) {
    group = 0;
    track = 0;
    return false;
  }
  const HemStationRow& row = graph.stationRows[size_t(rowIndex)];
  const int32_t within = y - row.y;
  int32_t best = INT_MAX;
  ForEachWayLine(row, graph.rowGroups, graph.rowLines, graph.wayRowHeight, false,
                 [&](int32_t gi, int32_t li, int32_t position) {
                   if (best == 0 || position <= 0) return;
                   const int32_t d = std::abs(position - within);
                   // On a tie the earlier line stays: with height 20, a point 20 below the row's
                   // top is 10 from both the first and second centres and takes the first. At 22
                   // the second wins, 8 against 12.
                   if (d >= best) return;
                   best = d;
                   group = qz::Value(graph.rowGroups[size_t(gi)].park);
                   track = li >= 0 ? qz::Value(graph.rowLines[size_t(li)].way) : 0;
                 });
  return true;
}

// Returns indices into picture.texts, so they hold only for the picture passed in. It reads the
// screen state a3, which must be the state that picture was laid out with.
std::vector<size_t> HemWaysHighlighted(const HemWaysPicture& picture, const std::vector<HemStationRow>& rows,
                                       const std::vector<HemRowGroup>& groups, const std::vector<HemRowLine>& lines,
                                       int32_t rowKey, int32_t park, int32_t track) {
  std::vector<size_t> out;
  for (const HemStationRow& row : rows) {
    if (row.Data != rowKey || !HemRowShowsTracks(row)) continue;
    for (int32_t gi = row.firstGroup; gi < row.firstGroup + row.groupCount && gi < int32_t(groups.size()); ++gi) {
      const HemRowGroup& g = groups[size_t(gi)];
      if (qz::Value(g.park) != park) continue;
      const int32_t kind = qz::Value(g.a3);
      const bool open = GroupOpen(kind);
      for (size_t i = 0; i < picture.texts.size(); ++i) {
        const HemWaysText& t = picture.texts[i];
        // The park number is highlighted when it stands for the whole closed group, or when it
        // heads an open one beside other groups.
        if (t.group == gi && (!open || row.groupCount > 1)) out.push_back(i);
        // In an open group the track itself is highlighted too; texts with a negative line are
        // park numbers and cannot match a track.
        if (!open || t.line < 0) continue;
        const int32_t first = qz::Value(g.firstLine);
        if (t.line < first || t.line >= first + qz::Value(g.lineCount)) continue;
        if (qz::Value(lines[size_t(t.line)].way) == track) out.push_back(i);
      }
    }
  }
  return out;
}

bool HemSheetShowsTracks(const THemGlobal& graph) {
  const int32_t end = int32_t(std::min<int64_t>(graph.shownRowEnd, int64_t(graph.stationRows.size())));
  for (int32_t i = std::max(graph.shownRowBegin, 0); i < end; ++i) {
    const HemStationRow& r = graph.stationRows[size_t(i)];
    // Unlike HemRowShowsTracks this does not look at y or firstGroup, so a row that has not been
    // placed still counts.
    if (r.FirstESR != 0 && r.SecondESR == 0 && r.Data != 0 && !(r.flags & kRowEndsRange) && r.groupCount > 0)
      return true;
  }
  return false;
}

int32_t HemWaysPreferredWidth(int32_t mmWidth, int32_t charWidth) {
  // The tracks start right of the bracket and shift by a character on every
  // other line; their numbers are as wide as "MM" at most.
  const int32_t numberArea = mmWidth + 4 + charWidth + mmWidth;
  constexpr int32_t kMargin = 2;
  return numberArea + kMargin + 3;
}

// ---- the window ------------------------------------------------------------

WaysNumbers::WaysNumbers(THemGlobal& graph, wl::TWindow* parent, const char* title)
    : wl::TWindow(parent, title), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
}

HemWaysMetrics WaysNumbers::Measure() {
  HemWaysMetrics m;
  // Measuring on a memory context lets PreferredWidth answer without a paint in progress.
  wl::TMemoryDC dc(1, 1);
  dc.SelectObject(NumberFont());
  m.mmWidth = dc.GetTextExtent("MM").cx + 1;
  m.charWidth = dc.GetTextMetrics().aveCharWidth;
  dc.RestoreFont();
  m.rowHeight = graph_.wayRowHeight;
  m.printing = wl::PrintLayout();
  return m;
}

int32_t WaysNumbers::PreferredWidth() {
  const HemWaysMetrics m = Measure();
  return HemWaysPreferredWidth(m.mmWidth, m.charWidth);
}

void WaysNumbers::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  // Beside the graph, in its background (on a page, the paper).
  dc.FillRect(rect, wl::TBrush(wl::PrintLayout() ? kHemPaper : HemColors().ColorOf("Фон окна графика", wl::Rgb(255, 255, 255))));
  // A hidden column has no width; the work below, including a request for a new layout, is skipped
  // for it.
  if (GetClientRect().Width() == 0) return;
  const HemWaysMetrics m = Measure();
  if (m.mmWidth != mmWidth_) {
    // The first paint only remembers the width. Later ones ask the layout again, and only when the
    // width has changed, so an ordinary repaint does not set off another layout.
    const bool first = mmWidth_ == 0;
    mmWidth_ = m.mmWidth;
    // A font of another width asks the layout for another column width.
    if (!first) {
      ++relayouts_;
      if (auto* layout = dynamic_cast<THemLayoutGraph*>(GetParent())) layout->ShowTrackColumn(HemSheetShowsTracks(graph_));
    }
  }
  const HemWaysPicture picture =
      HemWaysLayout(graph_.stationRows, graph_.rowGroups, graph_.rowLines, m, ClosedParkText());
  const uint32_t colours[] = {HemColors().ColorOf(kNumberItem, 0), HemColors().ColorOf(kTrackItem, 0),
                              HemColors().ColorOf(kMarkedItem, 0)};
  dc.SelectObject(NumberFont());
  dc.SetBkMode(wl::TRANSPARENT);
  // drawn_ and boxes_ run in parallel: entry i of one belongs to entry i of the other. They are
  // emptied and filled together, and ToggleGroupAt relies on that.
  drawn_.clear();
  boxes_.clear();
  // The highlighted lines are written in white.
  std::vector<bool> white(picture.texts.size(), false);
  highlighted_.clear();
  if (!m.printing)
    for (const Highlight& h : highlights_)
      for (size_t i : HemWaysHighlighted(picture, graph_.stationRows, graph_.rowGroups, graph_.rowLines, h.rowKey,
                                         h.park, h.track))
        white[i] = true;
  for (size_t i = 0; i < picture.texts.size(); ++i) {
    const HemWaysText& t = picture.texts[i];
    const wl::TSize size = dc.GetTextExtent(t.text);
    dc.SetTextColor(white[i] ? wl::Rgb(255, 255, 255) : colours[t.colour]);
    if (white[i]) highlighted_.push_back(t.text);
    dc.TextOut(t.x, t.y - size.cy / 2, t.text);
    // Only group numbers can be clicked open or closed, so track texts get no box.
    if (t.group >= 0) {
      drawn_.push_back(t);
      boxes_.push_back({t.x, t.y - size.cy / 2, t.x + size.cx, t.y - size.cy / 2 + size.cy});
    }
  }
  dc.SelectObject(wl::TPen(colours[HemWaysText::Track], 1));
  for (const HemWaysBracket& b : picture.brackets) {
    dc.MoveTo(b.x + 2, b.top);
    dc.LineTo(b.x, b.top);
    dc.LineTo(b.x, b.bottom);
    dc.LineTo(b.x + 3, b.bottom);
  }
  dc.RestorePen();
  dc.RestoreFont();
}

wl::LRESULT WaysNumbers::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (id != kCmWaysPrintAsShown) return wl::TWindow::EvCommand(id, control, notifyCode);
  // The rows may have changed since the menu was opened, so the remembered index is checked again,
  // and so is the right.
  if (!HasRights(kRightGraphLayout) || menuRow_ < 0 || menuRow_ >= int32_t(graph_.stationRows.size())) return 0;
  const HemStationRow& r = graph_.stationRows[size_t(menuRow_)];
  for (int32_t gi = r.firstGroup; gi >= 0 && gi < r.firstGroup + r.groupCount && gi < int32_t(graph_.rowGroups.size());
       ++gi) {
    HemRowGroup& g = graph_.rowGroups[size_t(gi)];
    // All groups of the row take over their screen state, hidden and closed ones included.
    g.b3 = qz::Value(g.a3);
  }
  return 0;
}

void WaysNumbers::EvCommandEnable(wl::TCommandEnabler& ce) {
  if (ce.GetId() == kCmWaysPrintAsShown) return ce.Enable(HasRights(kRightGraphLayout));
  wl::TWindow::EvCommandEnable(ce);
}

void WaysNumbers::HighlightWay(int32_t rowKey, int32_t park, int32_t track, bool inverse) {
  // Any equal entry is removed first, so switching a highlight on twice keeps one entry and
  // switching it off once is enough.
  std::erase_if(highlights_, [&](const Highlight& h) { return h.rowKey == rowKey && h.park == park && h.track == track; });
  if (inverse) highlights_.push_back({rowKey, park, track});
  Invalidate(false);
}

void WaysNumbers::ToggleGroupAt(int32_t x, int32_t y) {
  const int32_t row = graph_.StationRowAt(y);
  if (row < 0 || row >= int32_t(graph_.stationRows.size())) return;
  const HemStationRow& r = graph_.stationRows[size_t(row)];
  if (r.groupCount <= 1) return;
  for (size_t i = 0; i < drawn_.size(); ++i) {
    const int32_t gi = drawn_[i].group;
    // The group must belong to the row under the pointer as well as have its box there.
    if (gi < r.firstGroup || gi >= r.firstGroup + r.groupCount || !boxes_[i].Contains({x, y})) continue;
    HemRowGroup& g = graph_.rowGroups[size_t(gi)];
    // Flips only the open bit, so 3 becomes 1 and back; the drawn bit stays. The row lines move
    // with it, hence the redraw of all views.
    g.a3 = qz::Value(g.a3) ^ 2;
    if (auto* layout = dynamic_cast<THemLayoutGraph*>(GetParent())) layout->RedrawAllViews();
    Invalidate(true);
    return;
  }
}

wl::LRESULT WaysNumbers::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_LBUTTONDBLCLK:
      // The cast to int16_t keeps the sign: a low word of 0xFFFE is -2, not 65534.
      ToggleGroupAt(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF));
      return 0;
    case wl::WM_RBUTTONDOWN: {
      const wl::TPoint p{int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)};
      const int32_t row = graph_.StationRowAt(p.y);
      if (row < 0 || row >= int32_t(graph_.stationRows.size()) || graph_.stationRows[size_t(row)].groupCount <= 1)
        return 0;
      // Set before the menu opens, because EvCommand gets no position and learns the row from
      // here.
      menuRow_ = row;
      const std::vector<wl::TMenuItem> items = HemPackMenu(kHemWaysMenuId);
      if (!items.empty()) wl::TrackPopupMenu(items, *this, ClientToScreen(p));
      return 0;
    }
    case kHemMsgColorsChanged:
      // The font is measured again at the next paint, which asks the layout
      // for another column only when "MM" has another width.
      Invalidate(true);
      return 1;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}
