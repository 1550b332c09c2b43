#pragma once
// The track-number column of the train-graph layout: beside each expanded
// station row it writes the park (group) numbers and the numbers of the
// station's tracks at the heights of their lines in the graph, with a
// bracket over the tracks of a park when the station has more than one.
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/HemAxis.h"
#include "Hem/HemGlobal.h"
#include "wl/window.h"

// How the column measures: the height of one track line, the width of "MM"
// + 1 in its font, the font's average character width; printing selects the
// print kinds of the groups and Roman numerals for marked tracks 1..5.
struct HemWaysMetrics {
  int32_t rowHeight = 12;
  int32_t mmWidth = 0;
  int32_t charWidth = 0;
  bool printing = false;
};

struct HemWaysText {
  enum Colour { Number, Track, Marked };
  std::string text;
  int32_t x = 0;
  int32_t y = 0;  // the text's vertical centre
  Colour colour = Number;
  int32_t group = -1;  // the group of a group number
  int32_t line = -1;   // the track line of a track number
};
struct HemWaysBracket {
  int32_t x = 0, top = 0, bottom = 0;
};
struct HemWaysPicture {
  std::vector<HemWaysText> texts;
  std::vector<HemWaysBracket> brackets;
};

// Whether a row shows its tracks: a station row, expanded, placed, with
// groups.
bool HemRowShowsTracks(const HemStationRow& row);
// What the column draws for `rows`; `closedSuffix` follows the number of a
// closed group.
HemWaysPicture HemWaysLayout(const std::vector<HemStationRow>& rows, const std::vector<HemRowGroup>& groups,
                             const std::vector<HemRowLine>& lines, const HemWaysMetrics& m,
                             const std::string& closedSuffix);
// The group and track nearest to graph height `y` in station row `row`: false
// (both 0) when the row shows no tracks; the first of equal distances wins;
// a row whose lines all lie at its top leaves both as they were.
bool HemWayAtPosition(const THemGlobal& graph, int32_t row, int32_t y, int32_t& group, int32_t& track);
// Whether some row of the current sheet shows its tracks.
bool HemSheetShowsTracks(const THemGlobal& graph);
// The texts of `picture` that show park `park` of the station rows whose
// key (Data) is `rowKey`: a closed park's number line; in an open park the
// track line with number `track`, and the park's number when the row has
// several parks. Indexes into picture.texts.
std::vector<size_t> HemWaysHighlighted(const HemWaysPicture& picture, const std::vector<HemStationRow>& rows,
                                       const std::vector<HemRowGroup>& groups, const std::vector<HemRowLine>& lines,
                                       int32_t rowKey, int32_t park, int32_t track);
// The column's width for a font's "MM" width and average character width.
int32_t HemWaysPreferredWidth(int32_t mmWidth, int32_t charWidth);

class WaysNumbers : public wl::TWindow {
 public:
  WaysNumbers(THemGlobal& graph, wl::TWindow* parent, const char* title);

  int32_t PreferredWidth();
  // The column's measures in its current font.
  HemWaysMetrics Measure();
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  // A right click on a station of several parks opens the parks' menu and
  // remembers the row; its command gives each park of that row the print
  // kind of its screen kind (with right 16).
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvCommandEnable(wl::TCommandEnabler& ce) override;
  int32_t MenuRow() const { return menuRow_; }
  // Shows one park line or track line of the station rows with `rowKey`
  // in white (`inverse`), or back in its own colour; the graph calls it as
  // the pointer moves over its tracks.
  void HighlightWay(int32_t rowKey, int32_t park, int32_t track, bool inverse);
  // How often a paint found "MM" of another width and had the layout lay
  // out its panes again.
  int32_t Relayouts() const { return relayouts_; }
  // The texts drawn white at the last paint.
  const std::vector<std::string>& HighlightedTexts() const { return highlighted_; }

 private:
  // A double click at `y`: the first group of a many-group row whose number
  // holds the point opens or closes.
  void ToggleGroupAt(int32_t x, int32_t y);

  THemGlobal& graph_;
  int32_t mmWidth_ = 0;
  int32_t menuRow_ = -1;  // the row of the last parks' menu
  std::vector<HemWaysText> drawn_;  // the group numbers as last drawn, with their boxes below
  std::vector<wl::TRect> boxes_;
  struct Highlight {
    int32_t rowKey, park, track;
  };
  std::vector<Highlight> highlights_;
  int32_t relayouts_ = 0;
  std::vector<std::string> highlighted_;
};
