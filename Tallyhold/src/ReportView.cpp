/*
 * Lays out the whole report: header, section and station columns, time axis and one bar area per
 * station. The constructor fixes the rows and their colours, and Refresh recomputes texts, boxes
 * and bars from the current data. Rows and records are matched by index, so both lists must keep
 * their order. Key only changes the zoom or the start time, which takes effect at the next
 * Refresh.
 */
#include "ReportView.h"

#include <algorithm>

namespace tallyhold {

// Shuffles the palette colours that are not excluded and takes the first. Without a generator
// every step swaps with index 0, which leaves the last candidate in front; if all are excluded,
// the palette's first colour is used.
uint32_t ReportPickColour(const std::vector<uint32_t>& excluded, const std::function<int()>& random) {
  std::vector<uint32_t> candidates;
  for (uint32_t c : kReportPalette)
    if (std::find(excluded.begin(), excluded.end(), c) == excluded.end()) candidates.push_back(c);
  if (candidates.empty()) return kReportPalette[0];
  for (size_t k = 1; k < candidates.size(); ++k) {
    const int r = random ? random() : 0;
    std::swap(candidates[k], candidates[static_cast<size_t>(r < 0 ? -r : r) % (k + 1)]);
  }
  return candidates.front();
}

// Breaks the line after the first hyphen: section "A-B" held by "N" gives "A-", "B" and "N" on
// three lines. A free section keeps the trailing line break, while a free station drops it.
std::string ReportSectionText(const ReportInformator::SectionOccupation& s) {
  std::string name = s.section;
  if (const size_t hyphen = name.find('-'); hyphen != std::string::npos) name.insert(hyphen + 1, "\n");
  return name + "\n" + s.surname;
}

std::string ReportStationText(const ReportInformator::StationOccupation& s) {
  return s.surname.empty() ? s.station : s.station + "\n" + s.surname;
}

ReportView::ReportView(const ReportInformator& report, const std::function<int()>& random)
    : start_(OleDateSeconds(report.StartTime())) {
  header_.text = kHeader;
  for (const auto& s : report.Sections()) {
    ReportRow row;
    row.text = ReportSectionText(s);
    sections_.push_back(std::move(row));
  }
  for (const auto& s : report.Stations()) {
    ReportRow row;
    row.text = ReportStationText(s);
    // The last section row of that name.
    for (size_t i = 0; i < report.Sections().size(); ++i)
      if (report.Sections()[i].section == s.section) row.section = static_cast<int32_t>(i);
    stations_.push_back(std::move(row));
  }
  for (size_t i = 0; i < sections_.size(); ++i)
    sections_[i].colour = ReportPickColour(i ? std::vector<uint32_t>{sections_[i - 1].colour} : std::vector<uint32_t>{}, random);
  for (size_t i = 0; i < stations_.size(); ++i) {
    ReportRow& row = stations_[i];
    // A free station blends into its section's colour, or white without a section; a held one must
    // differ from both its section and the station above.
    const uint32_t sectionColour = row.section >= 0 ? sections_[size_t(row.section)].colour : 0xFFFFFF;
    if (report.Stations()[i].surname.empty()) {
      row.colour = sectionColour;
      continue;
    }
    std::vector<uint32_t> excluded{sectionColour};
    if (i) excluded.push_back(stations_[i - 1].colour);
    row.colour = ReportPickColour(excluded, random);
  }
}

// The order matters: texts are renewed before they are measured, the column widths give the axis
// its left edge, and the scale must be complete before marks and bars are computed from it.
void ReportView::Refresh(const ReportInformator& report, const ReportBox& drawing, const Measure& measure) {
  scale_.pixelsPerHour = static_cast<int32_t>(zoom_) * 100;
  // The texts afresh from the records of the same index.
  for (size_t i = 0; i < sections_.size() && i < report.Sections().size(); ++i)
    sections_[i].text = ReportSectionText(report.Sections()[i]);
  for (size_t i = 0; i < stations_.size() && i < report.Stations().size(); ++i)
    stations_[i].text = ReportStationText(report.Stations()[i]);

  header_.box.top = drawing.top;
  header_.box.bottom = header_.box.top + measure(kHeader).second + 10;
  const int32_t headerHeight = header_.box.bottom - header_.box.top;
  const int32_t rows = static_cast<int32_t>(stations_.size());
  unit_ = rows > 0 ? (drawing.bottom - drawing.top - headerHeight) / rows : 0;
  // The width starts from its previous value, so columns grow with longer names but never shrink
  // again.
  for (const ReportRow& r : stations_) stationWidth_ = std::max(stationWidth_, measure(r.text).first + 10);
  for (const ReportRow& r : sections_) sectionWidth_ = std::max(sectionWidth_, measure(r.text).first + 10);
  for (int32_t i = 0; i < rows; ++i) {
    ReportBox& b = stations_[size_t(i)].box;
    b.top = i == 0 ? header_.box.bottom : stations_[size_t(i) - 1].box.bottom;
    // The last row takes the remainder of the division: 100 pixels for three stations give 33, 33
    // and 34.
    b.bottom = i == rows - 1 ? drawing.bottom : b.top + unit_;
    b.left = sectionWidth_;
    b.right = sectionWidth_ + stationWidth_;
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    ReportBox& b = sections_[i].box;
    b.top = i == 0 ? header_.box.bottom : sections_[i - 1].box.bottom;
    // A section is as high as its count of stations, so it lines up with them only if the stations
    // are listed in section order.
    const int32_t count = i < report.Sections().size() ? report.Sections()[i].stations : 0;
    b.bottom = i + 1 == sections_.size() ? drawing.bottom : b.top + count * unit_;
    b.left = 0;
    b.right = sectionWidth_;
  }
  header_.box.left = 0;
  header_.box.right = sectionWidth_ + stationWidth_;
  // Horizontal positions count from 0 at the drawing's left edge, so the right end is a width,
  // while vertical ones keep the drawing's own top and bottom.
  axis_ = {header_.box.right, header_.box.top, drawing.right - drawing.left, header_.box.bottom};

  scale_.start = start_;
  scale_.axisLeft = axis_.left;
  scale_.width = drawing.right - drawing.left;
  marks_ = ReportHourMarks(scale_);
  const int64_t now = PlayTimeLocalSeconds(report.PlayTime());
  // -1 means the current time is off the axis, which includes a time exactly at the start.
  nowX_ = now > start_ && now < scale_.RightTime() ? scale_.X(now) : -1;

  areas_.clear();
  for (size_t i = 0; i < stations_.size(); ++i) {
    const ReportBox& s = stations_[i].box;
    areas_.emplace_back(ReportBox{s.right, s.top, axis_.right, s.bottom}, stations_[i].colour);
    const std::string station = i < report.Stations().size() ? report.Stations()[i].station : std::string();
    areas_.back().Rebuild(report, station, scale_);
  }
}

// Returns true only when the view changed. Zoom stays within 1 to 10, that is 100 to 1000 pixels
// per hour.
bool ReportView::Key(unsigned key, const ReportInformator& report) {
  constexpr int64_t kStep = 600;
  switch (key) {
    case kVkSubtract:
      if (zoom_ <= 1) return false;
      --zoom_;
      return true;
    case kVkAdd:
      if (zoom_ >= 10) return false;
      ++zoom_;
      return true;
    case kVkLeft:
      // Steps are ten minutes; going left stops at the report's start, while going right has no
      // limit.
      if (start_ - kStep < OleDateSeconds(report.StartTime())) return false;
      start_ -= kStep;
      return true;
    case kVkRight:
      start_ += kStep;
      return true;
    default:
      return false;
  }
}

}  // namespace tallyhold
