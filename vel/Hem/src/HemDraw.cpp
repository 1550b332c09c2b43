// Building the images of the graph's threads and painting the graph.
#include "Hem/HemDraw.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Hem/HemGlobal.h"
#include "Hem/HemMarkTable.h"
#include "Hem/HemTextDrawer.h"
#include "Hem/HemWarnings.h"
#include "qzlib/Packed.h"
#include "wl/lang.h"
#include "qzlib/error.h"
#include "wl/printer.h"

namespace {

constexpr uint32_t kWhite = wl::Rgb(255, 255, 255);
// The character box of the minute digits (the graph's main font).
constexpr int kDigitWidth = 6, kDigitHeight = 11;
// The train-number font's descent, the label's distance from its line.
constexpr int kNumberDescent = 3;

// Rounds a / b to the nearest integer, halves away from zero, as MulDiv.
int64_t RoundedDiv(int64_t a, int64_t b) {
  if (b < 0) {
    a = -a;
    b = -b;
  }
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

// One event with its place on the graph.
struct Place {
  const HemEvent* e = nullptr;
  int16_t index = -1;
  int32_t x = 0;
  int32_t firstRow = INT_MAX, lastRow = -1;
  bool Shown() const { return lastRow >= 0; }
};

struct Builder {
  const THemGlobal& g;
  const HemGraphGeometry& geo;
  uint32_t color;
  HemImage& image;
  uint16_t threadId;
  // The lines of a movement on the wrong track and the track's name,
  // labelled once the styles are applied.
  std::vector<std::pair<int32_t, const char*>> wrongTrackLabels{};

  const HemStationRow& Row(int32_t i) const { return g.stationRows[size_t(i)]; }
  int32_t RowCount() const { return int32_t(g.stationRows.size()); }
  bool IsStationRowOf(int32_t i, int32_t station) const {
    if (i < 0 || i >= RowCount()) return false;
    const HemStationRow& r = Row(i);
    return r.SecondESR == 0 && r.FirstESR == station && r.y >= 0;
  }
  bool IsSpanRowOf(int32_t i, int32_t a, int32_t b) const {
    if (i < 0 || i >= RowCount()) return false;
    const HemStationRow& r = Row(i);
    return r.SecondESR != 0 && r.y >= 0 &&
           ((r.FirstESR == a && r.SecondESR == b) || (r.FirstESR == b && r.SecondESR == a));
  }
  static bool ShowsTracks(const HemStationRow& r) { return r.Data != 0 && !(r.flags & 0x2); }

  Place PlaceOf(const HemEvent& e, int32_t index) const {
    Place p;
    p.e = &e;
    p.index = int16_t(index);
    p.x = geo.TimeToX(e.Moment);
    for (int32_t i = 0; i < RowCount(); ++i) {
      const bool shows = e.IsStationEvent() ? IsStationRowOf(i, e.ESR) : IsSpanRowOf(i, e.ESR, e.Park);
      if (!shows) continue;
      p.firstRow = std::min(p.firstRow, i);
      p.lastRow = std::max(p.lastRow, i);
    }
    return p;
  }
  // The offset of the event's way inside its station row, 0 when unknown.
  int32_t TrackOffset(const HemEvent& e) const {
    int result = 0;
    const int32_t y = g.TrackRowY(e.ESR, e.Park, e.Waynum, result);
    return result == 0 ? std::max(y, 0) : 0;
  }

  HemImageElement& Line(const Place& m, const Place& t, int x1, int y1, int x2, int y2, uint32_t extra = 0) {
    HemImageElement e = HemImageElement::Line(x1, y1, x2, y2, color, HIE_SEGMENT | extra);
    e.word1 = m.index;
    e.word2 = t.index;
    image.push_back(e);
    // A run on the wrong track names the span's track on its line (not on
    // the ticks and arrows of its ends). A line from a station to a span is
    // laid from the span's end, so the span event's mark counts as the
    // station's; the span event of the pair holds the track.
    const bool toSpan = m.e->IsStationEvent() && !t.e->IsStationEvent();
    const HemEvent& span = toSpan ? *t.e : *m.e;
    if (((m.e->Ops | (toSpan ? t.e->Ops : 0)) & TE_WRONG_WAY) && !(extra & HIE_NO_PATTERN) && span.Spanway != 0)
      wrongTrackLabels.emplace_back(int32_t(image.size()) - 1, HemRomanTrack(span.Spanway));
    return image.back();
  }
  void Vertical(const Place& p, int x, int y1, int y2) { Line(p, p, x, y1, x, y2, HIE_NO_PATTERN); }

  // The digits sit in the obtuse angles between the line and the station
  // lines.
  void MinuteDigits(HemImageElement& line, int first, int second) {
    const wl::TPoint a = line.p1, b = line.p2;
    line.letterWidth = kDigitWidth;
    line.letterHeight = kDigitHeight;
    if (first >= 0) {
      line.flags |= HIE_FIRST_LETTER;
      line.firstLetter = char('0' + first);
      line.dx1 = int16_t(b.x < a.x ? 1 : -kDigitWidth - 1);
      line.dy1 = int16_t(b.y < a.y ? -kDigitHeight - 2 : 2);
    }
    if (second >= 0) {
      line.flags |= HIE_LAST_LETTER;
      line.lastLetter = char('0' + second);
      line.dx2 = int16_t(b.x < a.x ? -kDigitWidth - 1 : 1);
      line.dy2 = int16_t(b.y < a.y ? 2 : -kDigitHeight - 2);
    }
  }

  // A start, stop or passage symbol at each shown row of the event's
  // station; true when one was added.
  bool EventSymbol(const Place& p) {
    const int kind = p.e->Cat == ha_START ? 1 : p.e->Cat == ha_STOP ? 2 : p.e->Cat == ha_THROUGH ? 3 : 0;
    if (kind == 0) return false;
    bool added = false;
    for (int32_t i = p.firstRow; i <= p.lastRow; ++i) {
      if (!IsStationRowOf(i, p.e->ESR)) continue;
      const HemStationRow& r = Row(i);
      HemImageElement e =
          HemImageElement::Primitive(p.x, r.y + (ShowsTracks(r) ? TrackOffset(*p.e) : 0), kind, color, HIE_SYMBOL | HIE_NO_PATTERN);
      e.word1 = e.word2 = p.index;
      image.push_back(e);
      added = true;
    }
    return added;
  }

  // The stop symbol of a stay: the thread's special-information item of
  // kind 2 (an ellipse) or 3 (a triangle) at the stay's place and within
  // its time, at most 8 pixels, centred in a stay shorter than that.
  void StopSymbol(const Place& m, const Place& t, int32_t y) {
    const auto items = g.specInfo.find(threadId);
    if (items == g.specInfo.end()) return;
    for (const THemGlobal::SpecInfoItem& item : items->second) {
      int32_t kind = 0, station = 0, first = 0, second = 0, time = 0;
      std::memcpy(&kind, item.bytes, 4);
      std::memcpy(&station, item.bytes + 5, 4);
      std::memcpy(&first, item.bytes + 9, 4);
      std::memcpy(&second, item.bytes + 13, 4);
      std::memcpy(&time, item.bytes + 17, 4);
      if (station != m.e->ESR || first != m.e->Park || second != m.e->Waynum || t.e->ESR != station ||
          t.e->Park != first || t.e->Waynum != second || time < m.e->Moment || time > t.e->Moment)
        continue;
      if (kind != 2 && kind != 3) return;
      int32_t x = geo.TimeToX(time);
      const int32_t d = std::abs(t.x - m.x), size = std::min(d, 8);
      if (size < 8 || x - size / 2 < std::min(m.x, t.x) || x + size / 2 > std::max(m.x, t.x))
        x = m.x + (t.x - m.x) / 2;
      HemImageElement e;
      if (kind == 2) {
        const int32_t h = size / 2, top = std::max(y - h, 0);
        e = HemImageElement::Ellipse(x - h, top, x + h, top + 2 * h, color, HIE_FILLED);
      } else {
        e = HemImageElement::Triangle(x, y, color, HIE_FILLED);
      }
      e.fillColor = color;
      e.word1 = m.index;
      e.word2 = t.index;
      image.push_back(e);
      return;
    }
  }

  // The tick of a train formed (its first event) or disbanded on a way.
  void Tick(const Place& p, int x, int y) {
    const int32_t s = g.wayRowHeight;
    Vertical(p, x, y - s + 2, y + s - 2);
  }

  // `inStationLine`: a station without its ways shown gets the stay on its
  // line; `offset`: the ways' lines lie that much lower.
  void StationStay(const Place& m, const Place& t, bool inStationLine = true, int32_t offset = 0) {
    const int32_t from = std::min(m.firstRow, t.firstRow), to = std::max(m.lastRow, t.lastRow);
    for (int32_t i = from; i <= to; ++i) {
      if (!IsStationRowOf(i, m.e->ESR)) continue;
      const HemStationRow& r = Row(i);
      if (!ShowsTracks(r)) {
        if (!inStationLine) continue;
        Line(m, t, m.x, r.y, t.x, r.y);
        StopSymbol(m, t, r.y);
        continue;
      }
      const int32_t y1 = r.y + offset + TrackOffset(*m.e), y2 = r.y + offset + TrackOffset(*t.e);
      if (y1 == y2) {
        Line(m, t, m.x, y1, t.x, y2);
        StopSymbol(m, t, y2);
      } else {
        // A change of way during the stay: a step in its middle.
        const int32_t xm = (m.x + t.x) / 2;
        Line(m, m, m.x, y1, xm, y1);
        Line(m, t, xm, y1, xm, y2, HIE_NO_PATTERN);
        Line(t, t, xm, y2, t.x, y2);
      }
      if (m.index == 0 && m.e->Cat == ha_FORMED && !(m.e->Ops & TE_TEMP)) Tick(m, m.x, y1);
      if (t.e->Cat == ha_DISFORM && !(t.e->Ops & TE_TEMP)) Tick(t, t.x, y2);
    }
  }

  int32_t Digit(const Place& p, const HemStationRow& row) const {
    return (row.flags & kRowFromTopology) ? -1 : HemMinuteDigit(p.e->Moment);
  }

  void StationToStation(const Place& m, const Place& t) {
    int32_t rm = -1, rt = -1;
    for (int32_t i = std::min(m.firstRow, t.firstRow); i <= std::max(m.lastRow, t.lastRow); ++i) {
      if (rm < 0 && IsStationRowOf(i, m.e->ESR)) rm = i;
      if (rt < 0 && IsStationRowOf(i, t.e->ESR)) rt = i;
    }
    if (rm < 0 || rt < 0) return;
    const int dir = rt > rm ? 1 : -1;
    const HemStationRow& a = Row(rm);
    const HemStationRow& b = Row(rt);
    if (std::abs(rt - rm) != 2) {
      BreakArrows(m, rm, t, rt, dir);
      return;
    }
    if (ShowsTracks(a)) {
      const int32_t k = TrackOffset(*m.e);
      Vertical(m, m.x, a.y + k, dir > 0 ? a.y + a.height : a.y);
    }
    HemImageElement& line = Line(m, t, m.x, a.y + (dir > 0 ? a.height : 0), t.x, b.y + (dir < 0 ? b.height : 0));
    int second = Digit(t, b);
    // A passing train's arrival digit stands on the line that leaves.
    if (t.e->Cat == ha_THROUGH && IsSpanRowOfAny(rt + dir)) second = -1;
    MinuteDigits(line, Digit(m, a), second);
    if (ShowsTracks(b)) {
      const int32_t k = TrackOffset(*t.e);
      Vertical(t, t.x, dir > 0 ? b.y : b.y + b.height, b.y + k);
    }
  }

  static bool BreakAbove(const HemStationRow& r) { return (r.flags & 0x21) == 0x01; }

  // The two stations lie in different parts of the axis: the train leaves
  // the one part through the break (a 6-pixel arrow) and enters the other
  // (an arrow head).
  void BreakArrows(const Place& m, int32_t rm, const Place& t, int32_t rt, int dir) {
    const HemStationRow& a = Row(rm);
    const HemStationRow& b = Row(rt);
    if (dir > 0 && rm + 1 < RowCount() && Row(rm + 1).SecondESR == 0 && BreakAbove(Row(rm + 1))) {
      const int y = a.y + a.height;
      Line(m, m, m.x, y, m.x, y + 6, HIE_NO_PATTERN);
      Line(m, m, m.x - 3, y + 3, m.x, y + 6, HIE_NO_PATTERN);
      Line(m, m, m.x + 3, y + 3, m.x, y + 6, HIE_NO_PATTERN);
    } else if (dir < 0 && BreakAbove(a)) {
      const int y = a.y;
      Line(m, m, m.x, y, m.x, y - 6, HIE_NO_PATTERN);
      Line(m, m, m.x - 3, y - 3, m.x, y - 6, HIE_NO_PATTERN);
      Line(m, m, m.x + 3, y - 3, m.x, y - 6, HIE_NO_PATTERN);
    }
    if (dir < 0 && rt + 1 < RowCount() && Row(rt + 1).SecondESR == 0 && BreakAbove(Row(rt + 1))) {
      const int y = b.y + b.height;
      Line(t, t, t.x - 3, y + 3, t.x, y + 1, HIE_NO_PATTERN);
      Line(t, t, t.x + 3, y + 3, t.x, y + 1, HIE_NO_PATTERN);
    } else if (dir > 0 && BreakAbove(b)) {
      const int y = b.y;
      Line(t, t, t.x - 3, y - 3, t.x, y - 1, HIE_NO_PATTERN);
      Line(t, t, t.x + 3, y - 3, t.x, y - 1, HIE_NO_PATTERN);
    }
  }

  bool IsSpanRowOfAny(int32_t i) const { return i >= 0 && i < RowCount() && Row(i).SecondESR != 0 && Row(i).y >= 0; }

  // A span event m and a station event t (or the other way round when
  // `swapped`).
  void SpanToStation(const Place& m, const Place& t, bool swapped) {
    for (int32_t c = std::min(m.firstRow, t.firstRow) - 1; c <= std::max(m.lastRow, t.lastRow) + 1; ++c) {
      if (!IsStationRowOf(c, t.e->ESR)) continue;
      const HemStationRow& station = Row(c);
      int32_t span = -1, dir = 0;
      if (c > 0 && !(station.flags & 0x1) && IsSpanRowOf(c - 1, m.e->ESR, m.e->Park)) {
        span = c - 1;
        dir = 1;
      } else if (IsSpanRowOf(c + 1, m.e->ESR, m.e->Park) && !(Row(c + 1).flags & 0x1)) {
        span = c + 1;
        dir = -1;
      }
      if (span < 0) continue;
      const HemStationRow& s = Row(span);
      const int32_t y1 = s.y + HemSpaceFromFirst(*m.e, s, s.height);
      const int32_t y2 = station.y + (ShowsTracks(station) && dir < 0 ? station.height : 0);
      HemImageElement& line = swapped ? Line(t, m, t.x, y2, m.x, y1) : Line(m, t, m.x, y1, t.x, y2);
      const int digit = Digit(t, station);
      if (swapped)
        MinuteDigits(line, digit, -1);
      else
        MinuteDigits(line, -1, digit);
      if (ShowsTracks(station)) {
        const int32_t k = TrackOffset(*t.e);
        Vertical(t, t.x, station.y + (dir < 0 ? station.height : 0), station.y + k);
      }
    }
  }

  void SpanRun(const Place& m, const Place& t) {
    for (int32_t i = std::min(m.firstRow, t.firstRow); i <= std::max(m.lastRow, t.lastRow); ++i) {
      if (!IsSpanRowOf(i, m.e->ESR, m.e->Park)) continue;
      const HemStationRow& r = Row(i);
      Line(m, t, m.x, r.y + HemSpaceFromFirst(*m.e, r, r.height), t.x, r.y + HemSpaceFromFirst(*t.e, r, r.height));
    }
  }

  void Pair(const Place& m, const Place& t) {
    const bool ms = m.e->IsStationEvent(), ts = t.e->IsStationEvent();
    if (ms && ts) {
      if (m.e->ESR == t.e->ESR)
        StationStay(m, t);
      else
        StationToStation(m, t);
    } else if (!ms && ts) {
      SpanToStation(m, t, false);
    } else if (ms && !ts) {
      SpanToStation(t, m, true);
    } else {
      const HemEvent::PlacePair a = m.e->Place(), b = t.e->Place();
      if ((a.station == b.station && a.second == b.second) || (a.station == b.second && a.second == b.station))
        SpanRun(m, t);
      else
        SpanCross(m, t);
    }
  }

  // Two events on the two spans around a station: one line over the
  // station's row, each end at its distance on its span.
  void SpanCross(const Place& m, const Place& t) {
    const HemEvent::PlacePair a = m.e->Place(), b = t.e->Place();
    const int32_t c = (a.station == b.station || a.station == b.second) ? a.station : a.second;
    if (c != b.station && c != b.second) return;
    const int32_t mOther = c == a.station ? a.second : a.station;
    const int32_t tOther = c == b.station ? b.second : b.station;
    for (int32_t k = std::min(m.firstRow, t.firstRow); k <= std::max(m.lastRow, t.lastRow); ++k) {
      if (!IsStationRowOf(k, c)) continue;
      if (k == 0 || (Row(k).flags & 0x1) || k + 2 >= RowCount() || Row(k + 1).SecondESR == 0 ||
          Row(k + 2).SecondESR != 0)
        continue;
      // The y of an event on the span row (above or below) that leads to
      // its other station; -1 when neither does.
      auto yOn = [&](const HemEvent& e, int32_t other) {
        if (IsSpanRowOf(k - 1, c, other)) {
          const HemStationRow& s = Row(k - 1);
          return s.y + HemSpaceFromFirst(e, s, Row(k).y - s.y);
        }
        if (IsSpanRowOf(k + 1, c, other)) {
          const HemStationRow& s = Row(k + 1);
          return s.y + HemSpaceFromFirst(e, s, Row(k + 2).y - s.y);
        }
        return -1;
      };
      const int32_t ym = yOn(*m.e, mOther), yt = yOn(*t.e, tOther);
      if (ym >= 0 && yt >= 0) Line(m, t, m.x, ym, t.x, yt);
    }
  }

  // A station closed from m's time to t's: a box over its rows, at least
  // 2 pixels wide and high.
  void StationClosed(const Place& m, const Place& t) {
    if (m.e->Cat != ha_STAT_OFF) return;
    int32_t x1 = m.x, x2 = geo.TimeToX(t.e->Moment);
    if (x1 == x2) {
      --x1;
      ++x2;
    }
    for (int32_t i = 0; i + 1 < RowCount(); ++i) {
      if (!IsStationRowOf(i, m.e->ESR)) continue;
      const HemStationRow& r = Row(i);
      const int32_t z = r.height == 0 ? 1 : 0;
      HemImageElement e = HemImageElement::Rect(x1, r.y - z, x2, r.y + r.height + z, color, HIE_SHAPE);
      e.word1 = m.index;
      e.word2 = t.index;
      image.push_back(e);
    }
  }

  // The pair of a mark thread, by the action of its earlier event.
  void MarkPair(const Place& m, const Place& t) {
    switch (m.e->Cat) {
      case ha_STAT_OFF:
        StationClosed(m, t);
        break;
      case ha_EMPTY2USED:
        StationStay(m, t, false, 1);
        break;
      case ha_ICNTXT_STN:
      case ha_ICNTXT_SPN:
        ContextMark(m, t);
        break;
      default:
        // Warnings are drawn whole from their record (HemBuildThreadImage).
        break;
    }
  }

  // A dispatcher's mark: a button at its moment on each row of its station
  // (at its way, or the row's middle) or its span (at its place), in its
  // type's colours and with its type's label.
  void ContextMark(const Place& m, const Place& t) {
    if (t.e->Cat != ha_ICNTXT_INFO) return;
    if ((m.e->Ops & 0x200) && !(g.options & kHemShowFlaggedMarks)) return;
    HemMarkEntry type;
    if (!HemLoadMarkType(t.e->Park, type)) return;
    const bool atStation = m.e->Cat == ha_ICNTXT_STN;
    for (int32_t i = 0; i < RowCount(); ++i) {
      const HemStationRow& r = Row(i);
      if (r.y < 0) continue;
      int32_t y = 0;
      if (atStation) {
        if (r.SecondESR != 0 || r.FirstESR != m.e->ESR) continue;
        y = r.y + (ShowsTracks(r) && m.e->Waynum != 0 ? TrackOffset(*m.e) : r.height / 2);
      } else {
        if (!IsSpanRowOf(i, m.e->ESR, m.e->Park)) continue;
        y = r.y + HemSpaceFromFirst(*m.e, r, r.height);
      }
      const std::string_view label(type.label, strnlen(type.label, sizeof type.label));
      image.push_back(HemMarkButton({m.x, y}, type.background, type.text, label));
    }
  }

  // The band of a warning on row i: [a, b], top to bottom.
  std::pair<int32_t, int32_t> WarningBand(const HemWarningRecord& w, const HemThread& mark, int32_t i) const {
    const HemStationRow& r = Row(i);
    int32_t a = 0, b = 0;
    if (w.OnSpan()) {
      a = r.y + 1;
      b = r.y + r.height - 1;
    } else if (ShowsTracks(r) && mark.UsedEvents() > 1 && mark.ArrayBody[1].Waynum != 255) {
      // The mark's end keeps the warned way's offset inside the row.
      a = b = r.y + mark.ArrayBody[1].Waynum;
    } else {
      a = r.y - 2;
      b = r.y + r.height + 2;
      if (i + 1 < RowCount() && BreakAbove(Row(i + 1))) b -= 15;
    }
    if (a > b) std::swap(a, b);
    return {a, b};
  }

  // A speed warning or a possession window, from its record: a double
  // frame at a station, a hatched box over a span's row with its kilometres
  // and way for a possession, a thin bar on the span at its place for any
  // other warning; the time past the factual end boxed.
  void Warning(const HemWarningRecord& w, const HemThread& mark, uint32_t background) {
    if (w.end < geo.origin) return;
    const int32_t x1 = std::max(geo.TimeToX(w.start), -1);
    if (x1 > geo.width + 1) return;
    const int32_t x2 = std::min(geo.TimeToX(w.end), geo.width + 1);
    const int32_t xEnd = w.factualEnd != 0 ? geo.TimeToX(w.factualEnd) : 0;
    std::string km, track;
    if (w.OnSpan()) {
      if (w.distanceFrom != 0 || w.distanceTo != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f-%.1f ", w.distanceFrom / 1000.0, w.distanceTo / 1000.0);
        km = text;
      }
      if (w.way != 0) track = std::string(HemRomanTrack(w.way)) + ResourceText(12540).narrow;
    }
    for (int32_t i = 0; i + 1 < RowCount(); ++i) {
      const bool mine = w.OnSpan() ? IsSpanRowOf(i, w.firstPlace, w.secondPlace) : IsStationRowOf(i, w.firstPlace);
      if (!mine) continue;
      const auto [a, b] = WarningBand(w, mark, i);
      if (!w.OnSpan()) {
        image.push_back(HemImageElement::Line(x1, a, x2, a, color, HIE_SEGMENT));
        image.push_back(HemImageElement::Line(x2, b, x1, b, color, HIE_SEGMENT));
        for (const auto& [ya, yb] : {std::pair{a + 1, a + 1}, std::pair{b - 1, b - 1}}) {
          HemImageElement dotted = HemImageElement::Line(ya == a + 1 ? x1 : x2, ya, ya == a + 1 ? x2 : x1, yb, color,
                                                         HIE_SEGMENT | HIE_PATTERNED);
          dotted.pattern = kHemDottedPattern;
          image.push_back(dotted);
        }
        if (w.factualEnd != 0) FactualEnd(x2, a, xEnd, b - 1);
      } else if (w.IsPossessionWindow()) {
        HemImageElement box = HemImageElement::Rect(x1, a, x2, b, color, HIE_SHAPE | HIE_PATTERNED);
        box.hatchSpacing = 8;
        box.hatchKind = w.way == 0 ? 5 : (w.way % 2 != 0 ? 2 : 3);
        image.push_back(box);
        PossessionTexts(km, track, x1, a, x2, b, background);
        if (w.factualEnd != 0) FactualEnd(x2, a, xEnd, b);
      } else {
        const HemStationRow& r = Row(i);
        const int32_t y = a + HemSpaceFromFirst(mark.ArrayBody[0], r, r.height);
        image.push_back(HemImageElement::Rect(x1, y, x2, y + 2, color, HIE_SHAPE));
      }
    }
  }

  void FactualEnd(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    HemImageElement box = HemImageElement::Rect(x1, y1, x2, y2, color, HIE_SHAPE);
    box.hatchSpacing = 4;
    image.push_back(box);
  }

  // The kilometres and the way inside the box, 2 pixels from its edges:
  // side by side when they fit across, else one above the other when the
  // kilometres fit across and both fit down, else not at all; on a patch of
  // the background one pixel larger than the texts.
  void PossessionTexts(const std::string& km, const std::string& track, int32_t x1, int32_t y1, int32_t x2,
                       int32_t y2, uint32_t background) {
    if (km.empty() && track.empty()) return;
    const int32_t w1 = kDigitWidth * int32_t(km.size()), w2 = kDigitWidth * int32_t(track.size());
    const int32_t h = kDigitHeight;
    const int32_t innerW = x2 - x1 - 4, innerH = y2 - y1 - 4;
    const int32_t cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    struct Placed {
      const std::string* text;
      int32_t left, top, width;
    };
    std::vector<Placed> placed;
    if (w1 + w2 < innerW) {
      const int32_t left = cx - (w1 + w2) / 2, top = cy - h / 2;
      placed = {{&km, left, top, w1}, {&track, left + w1, top, w2}};
    } else if (w1 < innerW && 2 * h <= innerH) {
      const int32_t top = cy - h;
      placed = {{&km, cx - w1 / 2, top, w1}, {&track, cx - w2 / 2, top + h, w2}};
    } else {
      return;
    }
    int32_t l = INT_MAX, t = INT_MAX, r = INT_MIN, btm = INT_MIN;
    for (const Placed& p : placed) {
      if (p.text->empty()) continue;
      l = std::min(l, p.left);
      t = std::min(t, p.top);
      r = std::max(r, p.left + p.width);
      btm = std::max(btm, p.top + h);
    }
    HemImageElement patch = HemImageElement::Rect(l - 1, t - 1, r + 1, btm + 1, background, HIE_SHAPE | HIE_FILLED);
    patch.fillColor = background;
    image.push_back(patch);
    for (const Placed& p : placed) {
      if (p.text->empty()) continue;
      HemImageElement text = HemImageElement::Rect(0, 0, 0, 0, color, HIE_TEXT);
      text.kind = HemElementKind::Numb;
      text.p1 = text.p2 = {p.left + p.width / 2, p.top + h - kNumberDescent};
      text.word1 = text.word2 = 0;
      text.SetText(*p.text);
      image.push_back(text);
    }
  }
};

// The category's colour, pattern and width; white dashes for a train
// without a category.
struct LineStyle {
  uint32_t color = kWhite;
  uint32_t pattern = 0x55555555u;
  uint8_t width = 1;
};

LineStyle StyleOf(const THemGlobal& g, const HemThread& t) {
  LineStyle s;
  if (t.flags_data & TF_LOKOMOTIVE) return {};
  const TrainCategoryTable& table = g.categories.display;
  const int32_t row = t.uCategory != 0 ? table.Find(t.uCategory) : table.FindByNumber(t.ident.numberTrain);
  if (row >= 0) {
    const TrainCategoryRow& r = table.rows[size_t(row)];
    s.color = r.colour1;
    s.pattern = r.pattern;
    s.width = std::max<uint8_t>(r.width, 1);
  }
  if (!(t.flags_data & TF_ASOUP) && (((t.ident.QZD & PE_Inf_Long) && (g.options2 & LENGHTCHECK)) ||
                                     ((t.ident.QZD & PE_Inf_Tagel) && (g.options2 & WEIGHTCHECK))))
    ++s.width;
  return s;
}

// The normative style of a train number, from the forecast rows of the
// category file (number 0 takes only the default row); white dashes when
// the number has no row.
LineStyle NormativeStyleOf(const THemGlobal& g, int32_t number) {
  LineStyle s;
  const TrainCategoryTable& table = g.categories.forecast;
  const int32_t row = table.FindByNumber(number);
  if (row < 0 || (number == 0 && table.rows[size_t(row)].Key() != 0)) return s;
  const TrainCategoryRow& r = table.rows[size_t(row)];
  s.color = r.colour1;
  s.pattern = r.pattern;
  s.width = std::max<uint8_t>(r.width, 1);
  return s;
}

// How the walk of a train's thread draws one event after the one before.
enum class Adjusted { Draw, Merge };

// A temporary passage merged into the stay around it, or drawn as the stop
// where the fact ends; a stop at the very place of the event before takes
// its time. `e` is the event in hand (changed in place), `m` the one drawn
// before it, `next` the event after it (none at the end).
Adjusted AdjustEvent(HemEvent& e, Place& t, const Place& m, const HemEvent* next, int32_t index, int32_t fact) {
  const HemEvent& before = *m.e;
  const bool atStation = before.IsStationEvent() && before.ESR == e.ESR;
  switch (e.Cat) {
    case ha_STOP:
      if (atStation && before.Park == e.Park && before.Waynum == e.Waynum) {
        e.Moment = before.Moment;
        t.x = m.x;
      }
      break;
    case ha_THROUGH:
      if (!(e.Ops & TE_TEMP)) break;
      if (atStation && !(before.Ops & TE_TEMP)) return Adjusted::Merge;
      if (index >= fact - 1) {
        // Where the fact ends the train is taken to stand.
        e.Cat = ha_STOP;
        e.Ops = 0;
      } else if (next && next->IsStationEvent() && next->ESR == e.ESR) {
        return Adjusted::Merge;
      } else {
        e.Ops &= ~TE_TEMP;
      }
      break;
    case ha_ENTER:
    case ha_LEAVE:
    case ha_MOVE:
    case ha_FORMED:
    case ha_START:
      e.Ops &= ~TE_TEMP;
      break;
    default:
      break;
  }
  return Adjusted::Draw;
}

uint32_t ItemColor(const HemColorFontTable& colors, const char* name, uint32_t fallback = 0) {
  return colors.ColorOf(name, fallback);
}

// The colour of a warning's mark: a speed warning's, or that of the service
// whose possession window it is (its organisation code on the fourth event).
uint32_t WarningColor(const HemColorFontTable& colors, const HemThread& t) {
  const bool speed = t.fact < 4 || (uint32_t(t.ArrayBody[2].Moment) >> 16) != 0;
  if (speed) return ItemColor(colors, "Предупреждение");
  switch (t.ArrayBody[3].Waynum) {
    case 7107: return ItemColor(colors, "Окно службы Пути");
    case 7108: return ItemColor(colors, "Окно службы Сигнализации и связи");
    default: return ItemColor(colors, "Окно службы Энергоснабжения");
  }
}

}  // namespace

int32_t HemGraphGeometry::TimeToX(time_t t) const {
  // Any difference beyond a few centuries is off the graph anyway; bounding
  // it keeps the product inside 64 bits.
  const int64_t bound = int64_t(1) << 40;
  const int64_t diff = std::clamp<int64_t>(int64_t(t) / 2 - int64_t(origin) / 2, -bound, bound) * 2 +
                       (int64_t(t) % 2 - int64_t(origin) % 2);
  const int64_t x = RoundedDiv(diff * std::max(pixels, 1), int64_t(std::max(minutes, 1)) * 60);
  return int32_t(std::clamp<int64_t>(x, -kHemMaxX, kHemMaxX));
}

time_t HemGraphGeometry::XToTime(int32_t x) const {
  return origin + time_t(RoundedDiv(int64_t(x) * 60 * std::max(minutes, 1), std::max(pixels, 1)));
}

int32_t HemMinuteDigit(time_t t) { return int32_t(((int64_t(t) + 30) / 60) % 10); }

int32_t HemSpaceFromFirst(const HemEvent& e, const HemStationRow& row, int32_t h) {
  if (row.Data == 0) {
    LogError("Ошибка в SpaceFromFirse vI.FirstESR-vI.SecondESR [%d-%d] vI.Data==0!!!", row.FirstESR, row.SecondESR);
    return 1;
  }
  if (HemEvent::IsInformationKind(e.Cat)) return int32_t(int64_t(h) / row.Data);
  int64_t b = e.ESR == row.FirstESR ? e.Waynum : int64_t(row.Data) - e.Waynum;
  if (row.Data < e.Waynum) {
    LogError("Ошибка в AMBRIN.INI [ГИД] расстояние_%d-%d на самом деле не менее %d метров", row.FirstESR,
             row.SecondESR, e.Waynum);
    b = 1;
  }
  return int32_t(int64_t(h) * std::max<int64_t>(b, 0) / row.Data);
}

HemImage HemBuildThreadImage(const THemGlobal& g, const HemGraphGeometry& geometry, const HemThread& thread,
                             const HemColorFontTable& colors) {
  HemImage image;
  if (thread.flags_data & TF_NOT_IMAGE) return image;
  LineStyle style = StyleOf(g, thread);
  const bool ofUnit = thread.PeDBA >= 0 && thread.PeDBA <= 0x0FFFFFFF;
  if (!ofUnit && (thread.IsWarningMark() || thread.IsPossessionMark())) {
    // Drawn whole from the warning's record, when their kind is shown;
    // nothing once it has ended before the graph's origin.
    if (!thread.MatchesFilter(g.DisplayFilter())) return image;
    HemWarningRecord w;
    if (!HemMarkWarning(g, thread, w) || (w.end != 0 && w.end <= geometry.origin)) return image;
    Builder b{g, geometry, WarningColor(colors, thread), image, thread.ThId};
    b.Warning(w, thread, ItemColor(colors, "Фон окна графика"));
    return image;
  }
  if (!ofUnit && thread.IsStationStateMark()) style.color = ItemColor(colors, "Потеря связи со станцией");
  Builder b{g, geometry, style.color, image, thread.ThId};
  if (!ofUnit) {
    // A mark: each pair of events by the earlier one's action, always built.
    const int32_t n = thread.UsedEvents();
    for (int32_t i = 1; i < n; ++i) {
      const HemEvent& m = thread.ArrayBody[i - 1];
      const Place pm = b.PlaceOf(m, i - 1);
      Place pt = b.PlaceOf(thread.ArrayBody[i], i);
      // The rows the pair is drawn on are those of the earlier event.
      pt.firstRow = std::min(pt.firstRow, pm.firstRow);
      pt.lastRow = std::max(pt.lastRow, pm.lastRow);
      b.MarkPair(pm, pt);
    }
    return image;
  }
  // The predicted part is drawn for normative threads or when asked for.
  const bool predicted = (thread.flags_data & TF_NORM) || (g.options2 & VISIBLE_PREDICT);
  const int32_t end = predicted ? thread.UsedEvents() : thread.fact;
  const bool deviations = thread.ShowsDeviations(g.options2);
  // The deviation of each drawn fact station event, at the last sloped line
  // drawn up to it.
  std::vector<std::pair<int32_t, int32_t>> deviationLabels;
  // The forecast is drawn in the category's normative style: the part the
  // forecast fixed (its leading events) one pixel wider.
  const LineStyle normative = NormativeStyleOf(g, thread.ident.numberTrain);
  LineStyle confirmedStyle = normative;
  confirmedStyle.width = uint8_t(std::min(normative.width + 1, 255));
  // Where the confirmed part and the rest of the forecast begin among the
  // elements (none while not reached).
  std::optional<size_t> confirmedFrom, unconfirmedFrom;
  Place m;
  bool haveM = false;
  bool symbol = false;  // at most one event of a build shows its symbol
  // The events as drawn (adjusted copies): the one in hand and the one
  // before it, in turns.
  HemEvent drawn[2];
  int slot = 0;
  for (int32_t i = 0; i < end; ++i) {
    const HemEvent& e = thread.ArrayBody[i];
    if (i >= thread.fact && !unconfirmedFrom) {
      // The leading predicted events fixed by the forecast are confirmed.
      if (i == thread.fact && (e.Ops & kTeFixedPrediction)) confirmedFrom = image.size();
      if (!(e.Ops & kTeFixedPrediction)) unconfirmedFrom = image.size();
      b.color = normative.color;
    }
    if (HemEvent::IsInformationKind(e.Cat)) continue;
    Place t = b.PlaceOf(e, i);
    if (!t.Shown()) continue;
    if (haveM && std::min(m.firstRow, t.firstRow) <= std::max(m.lastRow, t.lastRow)) {
      if (!symbol && (t.e->Ops & TE_ASOUP)) symbol = b.EventSymbol(t);
      if (!symbol && (m.e->Ops & TE_ASOUP)) symbol = b.EventSymbol(m);
      drawn[slot] = e;
      t.e = &drawn[slot];
      const HemEvent* next = i + 1 < thread.UsedEvents() ? &thread.ArrayBody[i + 1] : nullptr;
      if (AdjustEvent(drawn[slot], t, m, next, i, thread.fact) == Adjusted::Merge) continue;
      slot ^= 1;
      b.Pair(m, t);
      if (deviations && i < thread.fact && e.IsStationEvent() && !image.empty())
        deviationLabels.emplace_back(e.Deviation, int32_t(image.size()) - 1);
    }
    m = t;
    haveM = true;
  }
  // The fact part in the thread's own style, then the forecast's parts.
  const size_t forecastFrom = confirmedFrom.value_or(unconfirmedFrom.value_or(image.size()));
  HemImageSetPattern(style.pattern, style.width, image, 0, forecastFrom);
  if (confirmedFrom)
    HemImageSetPattern(confirmedStyle.pattern, confirmedStyle.width, image, *confirmedFrom,
                       unconfirmedFrom.value_or(image.size()));
  if (unconfirmedFrom) HemImageSetPattern(normative.pattern, normative.width, image, *unconfirmedFrom, image.size());
  const bool unconfirmedDrawn = unconfirmedFrom && *unconfirmedFrom > 0 && *unconfirmedFrom < image.size();
  for (const auto& [index, track] : b.wrongTrackLabels) HemImageAddLabel(track, image, index, kNumberDescent, 100);
  for (const auto& [minutes, index] : deviationLabels) HemImageAddSegmentLateness(minutes, image, index);
  // The lateness the forecast expects at the end of the fact and confirmed
  // parts, when the rest of the forecast was drawn after them.
  const int32_t number = thread.ident.numberTrain;
  const bool passenger = (number >= 1 && number <= 999) || (number >= 6001 && number <= 6999);
  const bool freight = number >= 1001 && number <= 3999;
  if (((passenger && (g.options2 & COMLATE_PASS_SHOW)) || (freight && (g.options2 & COMLATE_GRUZ_SHOW))) &&
      unconfirmedDrawn && thread.ComingLate != 0)
    HemImageAddEndLateness(thread.ComingLate, image, *unconfirmedFrom);
  // The train number along the last sloped line of a train's thread.
  if (thread.ident.numberTrain != 0 && !image.empty()) {
    const int32_t at = HemImageLastLabelSegment(image, int32_t(image.size()) - 1);
    HemImageAddLabel(std::to_string(thread.ident.numberTrain), image, at, kNumberDescent, 100);
  }
  return image;
}

bool SpanListContains(std::span<const std::pair<int32_t, int32_t>> list, int32_t a, int32_t b) {
  for (const auto& [first, second] : list)
    if ((first == a && second == b) || (first == b && second == a)) return true;
  return false;
}

HemPrintState HemCurrentPrintState(const HemColorFontTable& colors) {
  HemPrintState s;
  s.layout = wl::PrintLayout();
  s.toPaper = wl::PrintingToPaper();
  if (s.layout)
    s.widthFactor = std::clamp(
        colors.Number(HemColorFontTable::FindItem("Масштабирование толшины нитей"), HemColorFontTable::Printer)
            .value_or(1),
        0, 20);
  return s;
}

uint32_t HemContrastColor(uint32_t color, uint32_t paper) {
  color &= 0xFFFFFF;
  return color == (paper & 0xFFFFFF) ? color ^ 0xFFFFFF : color;
}

HemDrawModel HemBuildDrawModel(const THemGlobal& g, const HemColorFontTable& colors, const HemGraphGeometry& geometry,
                               int32_t width, int32_t height, const HemPrintState& print) {
  HemDrawModel model;
  model.print = print;
  model.geometry = geometry;
  model.geometry.width = width;
  model.width = width;
  model.height = height;
  model.options = g.options;
  model.options2 = g.options2;
  model.trackSpacing = g.wayRowHeight;
  model.highlighted = g.markedThreadId;
  model.editPane = g.editPaneThreadId;
  model.rows = g.stationRows;
  model.groups = g.rowGroups;
  model.lines = g.rowLines;
  model.colors.CopyFrom(colors);
  auto copy = [&](const Vect_thread& from, std::vector<HemDrawnThread>& to) {
    Vect_thread& v = const_cast<Vect_thread&>(from);
    for (int32_t i = 0; i < v.Count(); ++i) {
      const HemThread* t = v.At(i);
      if (!t || t->UsedEvents() == 0) continue;
      // A forecast is no part of a printed graph.
      if (print.toPaper && (t->flags_data & TF_PREDICT)) continue;
      to.push_back({t->ThId, t->flags_data, HemBuildThreadImage(g, model.geometry, *t, colors)});
    }
  };
  copy(g.vReal, model.real);
  // The other two graphs only when shown.
  if (g.options2 & NORM_SHOW) copy(g.vNorm, model.norm);
  if (g.options2 & kShowAsoup) copy(g.vASOUP, model.asoup);
  return model;
}

void HemDrawTimeGrid(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update) {
  const HemGraphGeometry& geo = model.geometry;
  const bool print = model.print.layout;
  // On paper: black, the hour lines as thick as the printer's item says,
  // the others one device pixel.
  const uint32_t color = print ? HemContrastColor(0, kHemPaper) : ItemColor(model.colors, "Сетка времени");
  const int w = print ? std::clamp(model.colors
                                       .Number(HemColorFontTable::FindItem("Толщина часовой линии"),
                                               HemColorFontTable::Printer)
                                       .value_or(0),
                                   0, 20)
                      : 3;
  const int thin = print ? 0 : 1;
  dc.SetBkMode(wl::TRANSPARENT);
  const wl::TPen heavy(color, w), half(color, thin, wl::PS_DASH), light(color, thin);
  bool firstHour = true;
  time_t t0 = geo.XToTime(update.left - w);
  t0 -= ((t0 % 600) + 600) % 600;
  time_t t1 = geo.XToTime(update.right + w) + 599;
  t1 -= ((t1 % 600) + 600) % 600;
  for (time_t t = t0; t <= t1; t += 600) {
    int32_t x = geo.TimeToX(t);
    if (t % 3600 == 0) {
      dc.SelectObject(heavy);
      // The first hour line of a page leans into it.
      x += (print && firstHour ? 1 : -1) * (w / 2);
      firstHour = false;
    } else {
      dc.SelectObject(t % 1800 == 0 ? half : light);
    }
    dc.MoveTo(x, 0);
    dc.LineTo(x, update.bottom);
  }
  dc.RestorePen();
}

void HemDrawStationLines(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update) {
  const HemColorFontTable& c = model.colors;
  const bool print = model.print.layout;
  auto shown = [print](uint32_t colour) { return print ? HemContrastColor(colour, kHemPaper) : colour; };
  const wl::TPen main(shown(ItemColor(c, "Приемо-отправочный путь главный")), 1),
      track(shown(ItemColor(c, "Приемо-отправочный путь")), 1);
  const int folded = HemColorFontTable::FindItem("Свёрнутый парк");
  const auto parkVariant = print ? HemColorFontTable::Printer : HemColorFontTable::Screen;
  const wl::TPen park(shown(*c.Color(folded, parkVariant)),
                      std::clamp(c.Number(folded, parkVariant).value_or(1), 1, 20));
  const wl::TPen axis(ItemColor(c, "Ось станции"), 1);
  const uint32_t breakColor = ItemColor(c, "Разрыв между частями графика");
  auto hline = [&](const wl::TPen& pen, int y) {
    dc.SelectObject(pen);
    dc.MoveTo(update.left, y);
    dc.LineTo(update.right, y);
  };
  for (const HemStationRow& r : model.rows) {
    if (r.SecondESR != 0 || r.FirstESR == 0 || r.y < 0 || (r.flags & kRowFromTopology)) continue;
    if ((r.flags & 0x21) == 0x01) dc.FillRect({update.left, r.y - 14, update.right, r.y}, wl::TBrush(breakColor));
    if (r.Data == 0 || (r.flags & 0x2)) {
      hline(axis, r.y);
      continue;
    }
    int32_t l = r.y + model.trackSpacing / 2;
    for (int32_t gi = r.firstGroup; gi >= 0 && gi < r.firstGroup + r.groupCount && gi < int32_t(model.groups.size());
         ++gi) {
      const HemRowGroup g = model.groups[size_t(gi)];
      const int32_t kind = print ? qz::Value(g.b3) : qz::Value(g.a3);
      if (kind == 1) {
        if (l < 0 || l > model.height) break;
        hline(park, l + 1);
        l += model.trackSpacing;
      } else if (kind == 3) {
        const int32_t first = qz::Value(g.firstLine), count = qz::Value(g.lineCount);
        for (int32_t li = first; li < first + count && li < int32_t(model.lines.size()); ++li) {
          if (l < 0 || l > model.height) break;
          const uint8_t lineFlags = qz::Value(model.lines[size_t(li)].flags);
          hline((lineFlags & 1) ? main : track, l + 1);
          l += model.trackSpacing;
        }
      }
    }
  }
  dc.RestorePen();
}

HemVectorPaint HemPaintRule(uint32_t shown, HemVector v) {
  HemVectorPaint rule;
  switch (v) {
    case HemVector::Norm:
      rule.shown = (shown & NORM_SHOW) != 0;
      if (shown & NORM_MASTER)
        rule.ownColours = TF_PREDICT;
      else
        rule.mustHave = TF_PREDICT;
      break;
    case HemVector::Real:
      rule.shown = (shown & GID_SHOW) != 0;
      rule.ownColours = (shown & GID_MASTER) ? ~0u : 0u;
      break;
    case HemVector::Asoup:
      rule.shown = (shown & kShowAsoup) != 0;
      rule.ownColours = ~0u;
      rule.forceDim = TF_ASOUP_BINDED;
      if (!(shown & kShowAsoupBound)) rule.mustNotHave |= TF_ASOUP_BINDED;
      break;
  }
  return rule;
}

namespace {

void DrawVector(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update,
                const std::vector<HemDrawnThread>& threads, const HemVectorPaint& rule) {
  if (!rule.shown) return;
  const bool print = model.print.layout;
  auto shown = [print](uint32_t colour) { return print ? HemContrastColor(colour, kHemPaper) : colour; };
  const uint32_t dim = shown(ItemColor(model.colors, "Вспомогательные нитки поездов"));
  const uint32_t highlight = shown(ItemColor(model.colors, "Выделенная нитка"));
  HemPaintContext paint;
  paint.penScale = print ? model.print.widthFactor : 1;
  paint.background = ItemColor(model.colors, "Фон окна графика");
  paint.highlight = highlight;
  HemTextDrawer drawer(dc, HemTextDrawer::kButtonMode, HemMarkLabelFont(), paint.numberFont, paint);
  // The first thread of the vector ends on top.
  for (auto it = threads.rbegin(); it != threads.rend(); ++it) {
    if (!rule.Paints(it->flags)) continue;
    const bool ownColors = (rule.ownColours == ~0u || (it->flags & rule.ownColours)) && !(it->flags & rule.forceDim);
    const bool highlighted =
        ownColors && it->ThId != 0 && (it->ThId == model.highlighted || it->ThId == model.editPane);
    for (const HemImageElement& e : it->image) {
      const wl::TRect b = HemElementBounds(e);
      if (!((b & update).Width() > 0 || (b.Width() <= 1 && b.left >= update.left && b.left < update.right))) continue;
      drawer.Draw(e, highlighted ? highlight : ownColors ? shown(e.color) : dim);
    }
  }
}

}  // namespace

void HemDrawThreads(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update) {
  dc.SetBkMode(wl::TRANSPARENT);
  DrawVector(dc, model, update, model.norm, HemPaintRule(model.options2, HemVector::Norm));
  DrawVector(dc, model, update, model.real, HemPaintRule(model.options2, HemVector::Real));
  DrawVector(dc, model, update, model.asoup, HemPaintRule(model.options2, HemVector::Asoup));
  dc.RestorePen();
}

void HemPaintDrawModel(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update) {
  // A page is not erased in the window's background: the paper shows.
  dc.FillRect(update, wl::TBrush(model.print.layout ? kHemPaper : ItemColor(model.colors, "Фон окна графика")));
  HemDrawTimeGrid(dc, model, update);
  HemDrawStationLines(dc, model, update);
  HemDrawThreads(dc, model, update);
}
