/*
 * Turns fault statuses into coloured bars in pixels. Play times become local seconds,
 * ReportTimeScale maps those to x, and ReportRowArea::Rebuild then works in a fixed order: bars
 * get their horizontal edges, the overlaps among them give the number of sub-rows, and only then
 * are heights assigned. Each kept fault points at its entry inside the ReportInformator, which
 * must therefore outlive the area.
 */
#include "ReportBars.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tallyhold {

namespace {
constexpr int64_t kOleEpochToUnixDays = 25569;
constexpr int64_t kDay = 86400, kHour = 3600;
}  // namespace

int64_t OleDateSeconds(double oleDate) { return std::llround(oleDate * double(kDay)); }

// The offset is the one in force at that moment, summer time included; if the conversion fails the
// time counts as UTC. At UTC+3, play time 0 gives 10800 + 25569 * 86400 = 2209172400.
int64_t PlayTimeLocalSeconds(int64_t playTime) {
  const time_t t = static_cast<time_t>(playTime);
  struct tm local {};
  const int64_t offset = localtime_r(&t, &local) ? local.tm_gmtoff : 0;
  return playTime + offset + kOleEpochToUnixDays * kDay;
}

// With axisLeft 200 and 400 pixels per hour, a time 5400 s after the start lies at 200 + 600 =
// 800.
int32_t ReportTimeScale::X(int64_t t) const {
  if (t <= start) return axisLeft;
  // Widened: a long report must not wrap.
  const int64_t x = int64_t{axisLeft} + (t - start) * int64_t{pixelsPerHour} / kHour;
  return static_cast<int32_t>(std::min<int64_t>(x, width));
}

int64_t ReportTimeScale::RightTime() const {
  return pixelsPerHour > 0 ? start + int64_t{width - axisLeft} * kHour / pixelsPerHour : start;
}

std::vector<ReportHourMark> ReportHourMarks(const ReportTimeScale& scale) {
  std::vector<ReportHourMark> marks;
  if (scale.pixelsPerHour <= 0) return marks;
  const int64_t t0 = scale.start % kHour == 0 ? scale.start : (scale.start / kHour + 1) * kHour;
  const int32_t x0 = scale.X(t0);
  if (x0 >= scale.width) return marks;
  const int64_t hour0 = (t0 % kDay) / kHour;
  // A mark needs its whole hour to end before the right edge: from x0 200 at 400 pixels per hour
  // in a width of 1000, only the mark at 200 is made, as the next hour would end exactly at 1000.
  for (int64_t k = 0; int64_t{x0} + int64_t{scale.pixelsPerHour} * (k + 1) < scale.width; ++k)
    marks.push_back({static_cast<int32_t>(x0 + scale.pixelsPerHour * k), std::to_string((hour0 + k) % 24)});
  return marks;
}

uint32_t ReportStatusColour(int32_t status) {
  if (status <= 2) return 0xFFFFFF;
  if (status <= 4) return 0x785A8C;
  if (status <= 5) return 0x00FF00;
  if (status <= 9) return 0x0000FF;
  return 0x000000;
}

ReportBox ReportRowArea::Fault::Box() const {
  if (bars.empty()) return {};
  return {bars.front().box.left, bars.front().box.top, bars.back().box.right, bars.front().box.bottom};
}

void ReportRowArea::BuildBars(const ReportInformator& report, const ReportInformator::FaultEntry& entry,
                              const ReportTimeScale& scale) {
  Fault f;
  f.entry = &entry;
  const int64_t planned = report.FaultTypeDuration(entry.fault.Fault_type_ID);
  const int64_t now = PlayTimeLocalSeconds(report.PlayTime());
  auto bar = [&](int64_t from, int64_t to, uint32_t colour) {
    f.bars.push_back({{scale.X(from), 0, scale.X(to), 0}, colour});
  };
  const std::vector<tagFaultStatusTable>& st = entry.statuses;
  for (size_t i = 0; i < st.size(); ++i) {
    const int32_t status = st[i].Status;
    const bool last = i + 1 == st.size();
    const int64_t s = PlayTimeLocalSeconds(st[i].PlayTime);
    const int64_t e = last ? now : PlayTimeLocalSeconds(st[i + 1].PlayTime);
    const uint32_t colour = ReportStatusColour(status);
    switch (status) {
      case 1:
      case 2: {
        // An unfinished wait is drawn at least as long as planned: from 1000 with 600 planned and
        // now at 1200, it reaches 1600.
        const int64_t end = last ? std::max(s + planned, now) : e;
        // The new bar keeps its own width but moves left into the place of the erased one: bars
        // 300 to 340 and 340 to 400 become a single bar 300 to 360. Equal play times skip this and
        // simply append.
        if (status == 2 && i > 0 && st[i].PlayTime != st[i - 1].PlayTime && !f.bars.empty()) {
          // The wait for the criteria replaces the wait for the time.
          const int32_t removed = f.bars.front().box.right - f.bars.front().box.left;
          f.bars.erase(f.bars.begin());
          bar(s, end, colour);
          f.bars.back().box.left -= removed;
          f.bars.back().box.right -= removed;
        } else {
          bar(s, end, colour);
        }
        break;
      }
      case 3:
        // Dropping the waiting bars makes the fault's box begin at this status; without it,
        // overlaps and hits would count the wait too.
        f.bars.clear();
        [[fallthrough]];
      case 5:
        // Time beyond the planned duration gets its own colour: 1000 to 2000 with 600 planned
        // splits at 1600. An unknown fault type has duration 0, so all its time counts as overrun.
        if (s + planned < e) {
          bar(s, s + planned, colour);
          bar(s + planned, e, kReportOverrunColour);
        } else {
          bar(s, e, colour);
        }
        break;
      case 4:
        bar(s, e, colour);
        break;
      // Other statuses draw nothing, yet their play time still ends the bar before them.
      default:
        break;
    }
  }
  if (!f.bars.empty()) faults_.push_back(std::move(f));
}

// X() clamps to the axis, so a fault wholly before or after the window collapses onto one edge and
// fails the strict test. One that spans the window has both edges on the borders and needs the
// last condition.
bool ReportRowArea::Visible(const Fault& f) const {
  if (f.bars.empty()) return false;
  const ReportBox b = f.Box();
  auto inside = [&](int32_t x) { return x > area_.left && x < area_.right; };
  return inside(b.left) || inside(b.right) || (b.left == area_.left && b.right == area_.right);
}

// For each visible fault, gathers later ones that overlap it and one another; the largest group
// sets the count. Spans 0-10, 5-15 and 12-20 need two sub-rows, as the first and third never meet.
// Touching edges count as overlap here, unlike in Intersects.
int32_t ReportRowArea::CountSubRows() const {
  auto overlap = [](const Fault& a, const Fault& b) {
    const ReportBox x = a.Box(), y = b.Box();
    return x.left <= y.right && y.left <= x.right;
  };
  int32_t n = 0;
  for (size_t i = 0; i < faults_.size(); ++i) {
    if (!Visible(faults_[i])) continue;
    std::vector<const Fault*> group;
    for (size_t j = i + 1; j < faults_.size(); ++j) {
      const Fault& g = faults_[j];
      if (!Visible(g) || !overlap(faults_[i], g)) continue;
      if (group.empty() ||
          std::all_of(group.begin(), group.end(), [&](const Fault* other) { return overlap(g, *other); }))
        group.push_back(&g);
    }
    n = std::max(n, static_cast<int32_t>(group.size()) + 1);
  }
  return n;
}

void ReportRowArea::PlaceSubRows(int32_t n) {
  const int32_t h = area_.bottom - area_.top;
  barHeight_ = 4;
  gap_ = 2;
  margin_ = 4;
  // 6n + 6 is the height of n bars of 4 with gaps of 2 and margins of 4. At h = 20 three rows
  // would need 24, so n drops to 2.
  if (h < (12 * n + 12) / 2) {
    n = 2 * h / 12 - 1;
  } else {
    // Shares the height out as bars of d with gaps of about d / 2: h = 30 and n = 2 give d = 6,
    // gap 3 and margin 7. Bars stop growing at 10, and the rest goes to gaps and margins.
    const int32_t d = 2 * h / (3 * n + 3);
    if (d > 9) {
      barHeight_ = 10;
      gap_ = margin_ = (h - 10 * n) / (n + 1);
    } else {
      barHeight_ = d;
      gap_ = d / 2;
      margin_ = (h - (d / 2) * (n - 1) - n * d) / 2;
    }
  }
  subRows_ = std::max(0, n);
  for (Fault& f : faults_) {
    for (int32_t i = 0; i < subRows_; ++i) {
      const int32_t top = area_.top + margin_ + i * (barHeight_ + gap_);
      ReportBox candidate = f.Box();
      candidate.top = top;
      candidate.bottom = top + barHeight_;
      // Faults not yet placed have zero height and so block nothing. A fault that finds no free
      // sub-row keeps zero height, and FaultAt cannot hit it.
      const bool taken = std::any_of(faults_.begin(), faults_.end(), [&](const Fault& other) {
        return &other != &f && candidate.Intersects(other.Box());
      });
      if (taken) continue;
      // Every free sub-row overwrites the choice before it.
      for (ReportBar& b : f.bars) {
        b.box.top = candidate.top;
        b.box.bottom = candidate.bottom;
      }
    }
  }
}

void ReportRowArea::Rebuild(const ReportInformator& report, const std::string& station,
                            const ReportTimeScale& scale) {
  faults_.clear();
  const auto range = report.Faults().equal_range(station);
  for (auto it = range.first; it != range.second; ++it) BuildBars(report, it->second, scale);
  PlaceSubRows(CountSubRows());
}

const ReportInformator::FaultEntry* ReportRowArea::FaultAt(int32_t x, int32_t y) const {
  for (const Fault& f : faults_)
    if (f.Box().Contains(x, y)) return f.entry;
  return nullptr;
}

}  // namespace tallyhold
