#pragma once
// The geometry of the players' actions report: the time scale of its axis,
// the hour marks, and the fault bars of a station's row (one bar per status,
// coloured by the status, overlapping faults stacked in sub-rows). Pure
// computation over the report data; the report window draws the result.
//
// Times are local date-times held as seconds since 1899-12-30 00:00 (an OLE
// date rounded to the second).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ReportInformator.h"

namespace tallyhold {

// An OLE date (days since 1899-12-30) as seconds, rounded to the second.
int64_t OleDateSeconds(double oleDate);
// A play time (seconds since 1970-01-01 UTC) as local seconds since
// 1899-12-30.
int64_t PlayTimeLocalSeconds(int64_t playTime);

struct ReportBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Edges that only touch do not intersect.
  bool Intersects(const ReportBox& o) const {
    return std::max(left, o.left) < std::min(right, o.right) && std::max(top, o.top) < std::min(bottom, o.bottom);
  }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The window's time axis: its left edge, the drawing rectangle's width and
// the pixels per hour (zoom x 100).
struct ReportTimeScale {
  int64_t start = 0;  // local seconds at the axis's left edge
  int32_t axisLeft = 0;
  int32_t width = 0;
  int32_t pixelsPerHour = 400;
  // The axis's left for a time not later than the start; else the hours
  // since it times the pixels per hour, truncated and capped at the width.
  int32_t X(int64_t t) const;
  // The time at the drawing rectangle's right edge.
  int64_t RightTime() const;
};

struct ReportHourMark {
  int32_t x = 0;
  std::string label;  // the hour of day
};
// The marks from the first whole hour at or after the start.
std::vector<ReportHourMark> ReportHourMarks(const ReportTimeScale& scale);

// The colour (0x00BBGGRR) of a fault status.
uint32_t ReportStatusColour(int32_t status);
inline constexpr uint32_t kReportOverrunColour = 0x0000FF;

struct ReportBar {
  ReportBox box;
  uint32_t colour = 0;
};

// The bars of one station's row, to the right of the station's name.
class ReportRowArea {
 public:
  struct Fault {
    const ReportInformator::FaultEntry* entry = nullptr;
    std::vector<ReportBar> bars;
    // From the first bar's left to the last bar's right, at the first
    // bar's height.
    ReportBox Box() const;
  };

  ReportRowArea(ReportBox area, uint32_t colour) : area_(area), colour_(colour) {}

  // The faults of `station` in the report data, their bars on the scale
  // (whose axis spans the area) and their sub-rows.
  void Rebuild(const ReportInformator& report, const std::string& station, const ReportTimeScale& scale);
  const std::vector<Fault>& Faults() const { return faults_; }
  int32_t SubRows() const { return subRows_; }
  int32_t BarHeight() const { return barHeight_; }
  // The first fault whose box holds the point, or none.
  const ReportInformator::FaultEntry* FaultAt(int32_t x, int32_t y) const;
  const ReportBox& Area() const { return area_; }
  uint32_t Colour() const { return colour_; }

 private:
  void BuildBars(const ReportInformator& report, const ReportInformator::FaultEntry& entry,
                 const ReportTimeScale& scale);
  int32_t CountSubRows() const;
  void PlaceSubRows(int32_t n);
  bool Visible(const Fault& f) const;

  ReportBox area_;
  uint32_t colour_;
  std::vector<Fault> faults_;
  int32_t barHeight_ = 4, gap_ = 2, margin_ = 4, subRows_ = 0;
};

}  // namespace tallyhold
