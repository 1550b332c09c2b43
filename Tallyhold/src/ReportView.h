#pragma once
// What the players' actions report window shows, apart from its drawing:
// the rows of the sections and stations with their texts and colours, their
// layout in the drawing rectangle, the time axis's zoom and start, and the
// keys that change them. The window measures the texts and draws the result.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ReportBars.h"
#include "ReportInformator.h"
#include "ReportItem.h"

namespace tallyhold {

// A section or station row: its text item, and a station row's section.
struct ReportRow : ReportTextItem {
  int32_t section = -1;  // a station row's section row, -1 none
};

// The row palette.
inline constexpr uint32_t kReportPalette[6] = {0xFFFF99, 0xFF9999, 0x66FFFF, 0x9966FF, 0x66CC66, 0xFFCC66};
// A palette colour other than the excluded ones, picked by `random` (as
// rand()): the candidates in palette order are shuffled and the first taken.
uint32_t ReportPickColour(const std::vector<uint32_t>& excluded, const std::function<int()>& random);

// A section row's text: the name with a line feed after its first hyphen,
// then a line feed and the dispatcher's surname.
std::string ReportSectionText(const ReportInformator::SectionOccupation& s);
// A station row's text: the name, then a line feed and the pupil's surname
// when there is one.
std::string ReportStationText(const ReportInformator::StationOccupation& s);

class ReportView {
 public:
  static constexpr const char* kHeader = "Ученики";
  enum : unsigned { kVkLeft = 0x25, kVkRight = 0x27, kVkAdd = 0x6B, kVkSubtract = 0x6D };

  // The rows of the data as it stands, coloured by `random`.
  ReportView(const ReportInformator& report, const std::function<int()>& random);

  // Lays the rows out in `drawing`, texts measured by `measure` (width and
  // height of a text as drawn).
  using Measure = std::function<std::pair<int32_t, int32_t>(const std::string&)>;
  void Refresh(const ReportInformator& report, const ReportBox& drawing, const Measure& measure);
  // The keys of the window; true when one changed the view.
  bool Key(unsigned key, const ReportInformator& report);

  const ReportBox& Header() const { return header_.box; }
  const ReportTextItem& HeaderItem() const { return header_; }
  const ReportBox& Axis() const { return axis_; }
  const std::vector<ReportRow>& Sections() const { return sections_; }
  const std::vector<ReportRow>& Stations() const { return stations_; }
  const std::vector<ReportRowArea>& Areas() const { return areas_; }
  const std::vector<ReportHourMark>& Marks() const { return marks_; }
  const ReportTimeScale& Scale() const { return scale_; }
  // The current play time's x, or -1 when it is off the axis.
  int32_t NowX() const { return nowX_; }
  uint32_t Zoom() const { return zoom_; }
  int64_t WindowStart() const { return start_; }
  int32_t RowUnit() const { return unit_; }

 private:
  std::vector<ReportRow> sections_, stations_;
  std::vector<ReportRowArea> areas_;
  std::vector<ReportHourMark> marks_;
  ReportTextItem header_;
  ReportBox axis_;
  ReportTimeScale scale_;
  uint32_t zoom_ = 4;
  int64_t start_ = 0;
  int32_t unit_ = 0;
  int32_t sectionWidth_ = 0, stationWidth_ = 0;  // they only grow
  int32_t nowX_ = -1;
};

}  // namespace tallyhold
