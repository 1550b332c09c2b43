// The layout binding registry and the model's services on it: the pieces of
// a bound section, the piece texts and the model-speed sink.
#include "Layout/LayoutRegistry.h"
#include "Layout/LayoutTrains.h"

#include <algorithm>

#include "LayoutLink.h"
#include "Se/o_base.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/GameClock.h"

// The functions at the end of the file reach the shared registry through this accessor. The object
// itself is held by the slot.
LayoutRegistry& Layout() { return *kLayoutRegistrySlot; }

LayoutRegistry::LayoutRegistry() {
  // The link's thread queues into the game's timed commands: they are made
  // first so that they outlive the link.
  (void)*kTimedCommandQueueSlot;
  (void)GameClock::Instance();
}

// Clear is called explicitly so that the link's thread is joined while lock_ and the lists it uses
// still exist.
LayoutRegistry::~LayoutRegistry() { Clear(); }

void LayoutRegistry::Clear() {
  // Declared outside the guarded block so that the link outlives the lock. Joining the thread with
  // lock_ held would deadlock if the thread were waiting for lock_ in ApplyReport.
  std::unique_ptr<LayoutLink> link;
  {
    std::lock_guard<std::mutex> guard(lock_);
    link = std::move(link_);
    sections_.clear();
    trains_.clear();
    tracked_.clear();
  }
  link.reset();  // joins the thread outside the lock it takes
}

void LayoutRegistry::BindSection(LayoutSectionBinding binding) {
  // occupied runs parallel to pieces, and the loops below index both with one counter, so the
  // sizes must match. Binding a section again therefore also marks all its pieces free.
  binding.occupied.assign(binding.pieces.size(), false);
  std::lock_guard<std::mutex> guard(lock_);
  // A binding with a known index replaces the old one, so sections_ holds at most one entry per
  // index.
  for (LayoutSectionBinding& b : sections_)
    if (b.index == binding.index) {
      b = std::move(binding);
      return;
    }
  sections_.push_back(std::move(binding));
}

void LayoutRegistry::BindTrain(int32_t locomotive) {
  std::lock_guard<std::mutex> guard(lock_);
  // Binding the same locomotive twice leaves a single entry.
  if (std::find(trains_.begin(), trains_.end(), locomotive) == trains_.end()) trains_.push_back(locomotive);
}

bool LayoutRegistry::HasSections() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !sections_.empty();
}

bool LayoutRegistry::SectionElement(int32_t index, LayoutSectionPieceList& out) const {
  // out is written only when the index is bound. On false it keeps whatever the caller had in it.
  std::lock_guard<std::mutex> guard(lock_);
  for (const LayoutSectionBinding& b : sections_) {
    if (b.index != index) continue;
    out.seenFrom = b.seenFrom;
    out.pieces = b.pieces;
    // The result lists the occupied pieces themselves, not flags. With pieces 0-50 and 50-100 and
    // only the second occupied, it holds just 50-100.
    out.occupied.clear();
    for (size_t i = 0; i < b.pieces.size(); ++i)
      if (b.occupied[i]) out.occupied.push_back(b.pieces[i]);
    return true;
  }
  return false;
}

bool LayoutRegistry::HasTrain(int32_t locomotive) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Number 0 means no locomotive and is refused even if it was bound.
  return locomotive != 0 && std::find(trains_.begin(), trains_.end(), locomotive) != trains_.end();
}

void LayoutRegistry::TrackTrain(int32_t locomotive, std::vector<uint32_t> sections) {
  std::lock_guard<std::mutex> guard(lock_);
  auto at = std::find_if(tracked_.begin(), tracked_.end(), [&](const auto& t) { return t.first == locomotive; });
  // An empty list means the train is no longer on any section, so its entry is removed rather than
  // kept empty.
  if (sections.empty()) {
    if (at != tracked_.end()) tracked_.erase(at);
  } else if (at != tracked_.end()) {
    at->second = std::move(sections);
  } else {
    tracked_.emplace_back(locomotive, std::move(sections));
  }
}

std::vector<uint32_t> LayoutRegistry::TrackedSections(int32_t locomotive) const {
  std::lock_guard<std::mutex> guard(lock_);
  // The list is returned by value, so the caller can use it after the lock is released.
  for (const auto& [loco, sections] : tracked_)
    if (loco == locomotive) return sections;
  return {};
}

std::string LayoutRegistry::PieceText(int32_t index, uint32_t from, int32_t percent) const {
  std::lock_guard<std::mutex> guard(lock_);
  for (const LayoutSectionBinding& b : sections_) {
    if (b.index != index) continue;
    // The sensors count the pieces from the end they are described from.
    const int32_t seen = from == b.seenFrom ? percent : 100 - percent;
    // The first piece whose end reaches the position wins, which relies on the pieces being stored
    // in rising order. With pieces 0-50 and 50-100, 70 percent from the described end gives "2",
    // while 70 from the other end becomes 30 and gives "1". A position past the last end gives an
    // empty text.
    for (size_t i = 0; i < b.pieces.size(); ++i)
      if (b.pieces[i].second >= seen) return std::to_string(i + 1);
    return {};
  }
  return {};
}

bool LayoutRegistry::ApplyReport(const LayoutReport& report, std::vector<TimedCommandPlace>& places,
                                 std::string& why) {
  std::lock_guard<std::mutex> guard(lock_);
  for (LayoutSectionBinding& b : sections_) {
    // Reports name a section by station and name, not by the index used elsewhere, and the first
    // binding that matches takes the report.
    if (b.station != report.station || b.name != report.section) continue;
    for (size_t i = 0; i < b.pieces.size(); ++i) {
      // A report over a range must share more than a border with a piece. With pieces 0-50 and
      // 50-100, a report of 40-50 touches only the first, but a single-percent report of 50
      // includes both borders and marks both.
      const auto [from, to] = b.pieces[i];
      // A report of one percent names the piece that holds it.
      const bool overlaps = report.fromPercent == report.toPercent
                                ? from <= report.fromPercent && report.fromPercent <= to
                                : from < report.toPercent && report.fromPercent < to;
      if (!overlaps) continue;
      b.occupied[i] = report.occupied;
      // Places are appended and never cleared here, so the caller decides whether reports
      // accumulate.
      places.push_back(TimedCommandPlace{static_cast<int32_t>(b.seenFrom), static_cast<int32_t>(b.section), from, to});
    }
    return true;
  }
  why = "секция не связана с макетом";
  return false;
}

void LayoutRegistry::StartLink(const std::string& socketPath) {
  // The new link is built before the lock is taken, so lock_ is held only for the swap.
  auto link = std::make_unique<LayoutLink>(socketPath, *this, *kTimedCommandQueueSlot, GameClock::Instance());
  // The replaced link is destroyed when the function returns, after the guard is gone, for the
  // same reason as in Clear.
  std::unique_ptr<LayoutLink> old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    old = std::move(link_);
    link_ = std::move(link);
  }
}

bool LayoutRegistry::LinkConnected() const {
  std::lock_guard<std::mutex> guard(lock_);
  return link_ && link_->Connected();
}

void LayoutRegistry::Send(const std::string& line) {
  std::lock_guard<std::mutex> guard(lock_);
  // Without a link the line is dropped. The lock is held through the call so the link cannot be
  // replaced meanwhile, which also means its Send must not call back into this registry: the mutex
  // is not recursive.
  if (link_) link_->Send(line);
}

void SetLayoutTrainSpeed(int32_t locomotive, double speed, int direction) {
  // A train of the layout file is driven directly, and its speed is not sent over the link as
  // well.
  if (LayoutTrains().Has(locomotive)) {
    LayoutTrains().SetSpeed(locomotive, speed, direction);
    return;
  }
  LayoutRegistry& layout = Layout();
  if (!layout.HasTrain(locomotive)) return;
  // The cast drops the fraction, so 42.9 goes out as 42.
  layout.Send(FormatLayoutSpeed(locomotive, static_cast<int32_t>(speed), direction));
}

bool HasLayoutTrain(int32_t locomotive) { return LayoutTrains().Has(locomotive) || Layout().HasTrain(locomotive); }

void TrackLayoutTrain(int32_t locomotive, const std::vector<uint32_t>& sections) {
  // A Modbus layout's train powers the rails of the sections it is on.
  if (LayoutTrains().Has(locomotive)) LayoutTrains().Occupy(locomotive, sections);
  // Unlike the speed, the placement goes on to the link even when the train was handled above,
  // provided it is bound here too.
  LayoutRegistry& layout = Layout();
  if (!layout.HasTrain(locomotive)) return;
  layout.TrackTrain(locomotive, sections);
  // The link is told the station number and section name, the same pair by which ApplyReport finds
  // a section. An empty list still goes out, as a placement without sections.
  std::vector<LayoutPlacedSection> placed;
  for (uint32_t s : sections) {
    const o_base section(s);
    placed.push_back({static_cast<int32_t>(section.StationNumber()), section.BaseName()});
  }
  layout.Send(FormatLayoutPlacement(locomotive, placed));
}

// Handles a line with the same registry and command queue that StartLink gives to the link.
void LayoutDriverLine(const std::string& line) { HandleLayoutLine(line, Layout(), *kTimedCommandQueueSlot, -1); }
