// The rows of the approaching trains list and their editing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Net/ModelInterface.h"
#include "Operator/ApproachTrainList.h"
#include "qzlib/Packed.h"

namespace {

// Turns the model's queue of approaching trains into rows, keeps their places consistent and works
// out the effect of an edit. FetchApproachEntries reads the queue, and Fill or Refresh joins each
// wanted entry with the train's database record through MakeApproachRow. Places count from zero
// within one approach, so each change of membership shifts the neighbours on that approach.
// ApproachEdit works on copies, and its record reaches the rows only through Apply. Days and clock
// times are taken from game seconds without any time zone.
constexpr int32_t kDay = 86400;

ApproachQueueEntry FreshEntry() { return ApproachQueueEntry{0, 0, -1, 0, 0, 0}; }

std::tm Broken(int32_t time) {
  const std::time_t t = time;
  std::tm out{};
  gmtime_r(&t, &out);
  return out;
}

// Rounds down for negative times too, where plain division would round towards zero: -1 gives (-1
// - 86399) / 86400 = -1, while 0 and 86399 both give 0.
int64_t DayOf(int32_t time) {
  const int64_t t = time;
  return t >= 0 ? t / kDay : (t - (kDay - 1)) / kDay;
}

}  // namespace

// Repeats the call until the queue fits. With room for 10 and an answer of 14, the next try has
// room for 19, the five spare entries allowing for trains that join in between. A call answering
// zero gives an empty list.
std::vector<ApproachQueueEntry> FetchApproachEntries(int32_t firstRoom) {
  std::vector<ApproachQueueEntry> entries(static_cast<size_t>(std::max(firstRoom, 1)), FreshEntry());
  int32_t count = 0;
  for (;;) {
    const auto room = static_cast<int32_t>(entries.size());
    count = 0;
    if (model::rpcgetApproachTrains(room * static_cast<int32_t>(sizeof(ApproachQueueEntry)),
                                    reinterpret_cast<char*>(entries.data()), &count) == 0)
      return {};
    // The peer's count is bounded before a buffer is made of it.
    if (count <= room || count > kMostApproachEntries) break;
    entries.assign(static_cast<size_t>(count) + 5, FreshEntry());
  }
  // The count may still exceed the buffer when it was over the limit, or be negative, so it is
  // clamped to what was really allocated.
  entries.resize(static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(entries.size()))));
  return entries;
}

// Gives nothing when the train's database record cannot be read; callers then leave the train out.
std::optional<ApproachTrainRecord> MakeApproachRow(const ApproachQueueEntry& entry, int32_t station,
                                                   int32_t neighbour) {
  ApproachTrainRecord row{};
  row.approach = entry.section;
  row.order = entry.order;
  row.accepted = entry.accepted;
  row.address = entry.unit;
  row.task = entry.task;
  if (model::rpcgetDbPeRecord(qz::Value(entry.unit), static_cast<int32_t>(sizeof row.unit),
                              reinterpret_cast<char*>(&row.unit)) == 0)
    return std::nullopt;
  row.station = station;
  row.neighbour = neighbour;
  // The expected time starts from the unit's own record; the queue entry's time is used only by
  // Wanted.
  row.second = row.unit.T_BEG;
  const std::optional<ApproachDirectoryEntry> approach = FindApproach(static_cast<uint32_t>(qz::Value(entry.section)));
  row.track = approach ? approach->track : 0;
  return row;
}

std::string ApproachClockText(int32_t time) {
  const std::tm t = Broken(time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
  return text;
}

// Counts calendar days, not spans of 24 hours: from an opening at 86000, the time 86500 is already
// one position further.
int ApproachDayPosition(int32_t opening, int32_t time) {
  return kOpeningDayPosition + static_cast<int>(DayOf(time) - DayOf(opening));
}

// The inverse of ApproachDayPosition plus a time of day; the opening's own time of day is dropped.
// With an opening at 90000, its own day position and 7:30 give 86400 + 27000 = 113400.
int32_t ApproachTimeOf(int32_t opening, int day, int hours, int minutes) {
  const int64_t midnight = DayOf(opening) * kDay;
  return static_cast<int32_t>(midnight + static_cast<int64_t>(day - kOpeningDayPosition) * kDay + hours * 3600 +
                              minutes * 60);
}

std::string ApproachDateText(int32_t opening, int dayPosition) {
  const std::tm t = Broken(ApproachTimeOf(opening, dayPosition, 0, 0));
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d.%d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return text;
}

// ---------------------------------------------------------------- the rows

bool ApproachTrainRows::InPair(int32_t approach) const {
  return FindApproach(static_cast<uint32_t>(approach), &approaches).has_value();
}

bool ApproachTrainRows::Wanted(const ApproachQueueEntry& e, int32_t now, int32_t rangeSeconds) const {
  if (!InPair(qz::Value(e.section))) return false;
  // With now 1000 and a range of 600, a train due at 1600 is kept and one at 1601 is not. Trains
  // already overdue pass as well. The sum is made in 64 bits so that a large range cannot
  // overflow.
  return rangeSeconds == 0 || static_cast<int64_t>(qz::Value(e.second)) <= static_cast<int64_t>(now) + rangeSeconds;
}

std::optional<size_t> ApproachTrainRows::Find(int32_t train) const {
  for (size_t i = 0; i < rows.size(); ++i)
    if (qz::Value(rows[i].address) == train) return i;
  return std::nullopt;
}

void ApproachTrainRows::Fill(const std::vector<ApproachQueueEntry>& entries, int32_t now, int32_t rangeSeconds) {
  rows.clear();
  // Must come before the loop, because Wanted looks sections up in this list.
  approaches = ApproachesBetween(station_, neighbour_);
  for (const ApproachQueueEntry& e : entries)
    if (Wanted(e, now, rangeSeconds))
      if (std::optional<ApproachTrainRecord> row = MakeApproachRow(e, station_, neighbour_)) rows.push_back(*row);
}

// First drops the trains that left the queue, then adds the new ones. Rows that stay are not
// rewritten from the queue, so changes made to them here survive; only their places may shift. The
// answer tells whether the list needs redrawing.
bool ApproachTrainRows::Refresh(const std::vector<ApproachQueueEntry>& entries, int32_t now, int32_t rangeSeconds) {
  bool changed = false;
  for (size_t i = 0; i < rows.size();) {
    const int32_t train = qz::Value(rows[i].address);
    const bool listed =
        std::any_of(entries.begin(), entries.end(), [train](const ApproachQueueEntry& e) { return qz::Value(e.unit) == train; });
    if (listed) {
      ++i;
      continue;
    }
    // Copied before the erase, as its approach and place are needed to close the gap. Of places 0,
    // 1 and 2, losing 1 turns 2 into 1. The index does not advance, since the next row has moved
    // into this slot.
    const ApproachTrainRecord gone = rows[i];
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    changed = true;
    if (gone.accepted == 0) continue;
    for (ApproachTrainRecord& r : rows)
      if (r.approach == gone.approach && r.order > gone.order) r.order = r.order - 1;
  }
  for (const ApproachQueueEntry& e : entries) {
    if (!Wanted(e, now, rangeSeconds) || Find(qz::Value(e.unit))) continue;
    std::optional<ApproachTrainRecord> row = MakeApproachRow(e, station_, neighbour_);
    if (!row) continue;
    // Its place is counted among the rows of its approach (as a newly
    // accepted train's is): the queue's own place would count the trains
    // before it twice.
    row->order = 0;
    // With rows at 100 and 300 in places 0 and 1, a new train at 200 gets place 1 and the one at
    // 300 moves to 2. A row with an equal time goes behind the new one.
    for (ApproachTrainRecord& r : rows) {
      if (r.approach != row->approach) continue;
      if (r.second < row->second)
        row->order = row->order + 1;
      else
        r.order = r.order + 1;
    }
    rows.push_back(*row);
    changed = true;
  }
  return changed;
}

// Accepting counts the train's place by time among the accepted trains of its approach and moves
// the later ones back; refusing closes the gap it leaves. A refused row keeps its old place
// number, which is counted afresh on the next acceptance.
void ApproachTrainRows::Toggle(size_t index) {
  if (index >= rows.size()) return;
  ApproachTrainRecord& t = rows[index];
  t.accepted = t.accepted != 0 ? 0 : 1;
  if (t.accepted != 0) {
    t.order = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      ApproachTrainRecord& r = rows[i];
      if (i == index || r.approach != t.approach || r.accepted == 0) continue;
      if (r.second < t.second)
        t.order = t.order + 1;
      else
        r.order = r.order + 1;
    }
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    ApproachTrainRecord& r = rows[i];
    if (i != index && r.approach == t.approach && r.accepted != 0 && r.order > t.order) r.order = r.order - 1;
  }
}

// Swaps the stored row for the edited one. The track is looked up again because the approach may
// have changed.
void ApproachTrainRows::Apply(const ApproachTrainRecord& edited) {
  if (edited.approach == 0 || edited.address == 0) return;
  ApproachTrainRecord record = edited;
  const std::optional<ApproachDirectoryEntry> approach = FindApproach(static_cast<uint32_t>(qz::Value(record.approach)));
  record.track = approach ? approach->track : 0;
  if (const std::optional<size_t> at = Find(qz::Value(record.address))) {
    const ApproachTrainRecord removed = rows[*at];
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*at));
    if (removed.accepted != 0)
      for (ApproachTrainRecord& r : rows) {
        // The gap at the old place is closed before room is made at the new one, and the second
        // test relies on the shifted number. Moving place 0 to 2 among 0, 1, 2 turns the others
        // into 0 and 1, leaving 2 free.
        if (r.approach == removed.approach && r.order > removed.order) r.order = r.order - 1;
        if (r.approach == record.approach && r.order >= record.order) r.order = r.order + 1;
      }
  }
  rows.push_back(record);
}

std::string ApproachTrainRows::CellText(const ApproachTrainRecord& row, int column) {
  switch (column) {
    case 0: return row.accepted != 0 ? std::to_string(qz::Value(row.order) + 1) : "не принимать";
    case 1: return std::to_string(qz::Value(row.track));
    case 2: return std::to_string(qz::Value(row.unit.NOMER_PE));
    case 3: return ApproachClockText(qz::Value(row.unit.TIMEG_PE));
    case 4: return ApproachClockText(qz::Value(row.second));
    default: return {};
  }
}

// Places compare as numbers, the other columns as their shown text. Clock texts are padded to two
// digits, so byte order is time order: "07:30" comes before "12:05". When one text begins with the
// other, the shorter comes first.
int ApproachTrainRows::Order(const ApproachTrainRecord& a, const ApproachTrainRecord& b, int column) {
  if (column == 0) {
    if (a.order != b.order) return a.order > b.order ? 1 : -1;
    return 0;
  }
  const std::string ta = CellText(a, column), tb = CellText(b, column);
  const int c = std::memcmp(ta.data(), tb.data(), std::min(ta.size(), tb.size()));
  if (c != 0) return c > 0 ? 1 : -1;
  return ta.size() == tb.size() ? 0 : (ta.size() > tb.size() ? 1 : -1);
}

int ApproachTrainRows::Compare(int32_t trainA, int32_t trainB, int column, int direction) const {
  const std::optional<size_t> ia = Find(trainA), ib = Find(trainB);
  if (column == 1 || !ia || !ib) return 0;
  const ApproachTrainRecord& a = rows[*ia];
  const ApproachTrainRecord& b = rows[*ib];
  // Whatever the direction: the tracks ascending, accepted before refused.
  if (a.track != b.track) return a.track > b.track ? 1 : -1;
  if (column == 0 && (a.accepted != 0) != (b.accepted != 0)) return a.accepted != 0 ? -1 : 1;
  return Order(a, b, column) > 0 ? direction : -direction;
}

// For two equal rows with direction 1 both calls answer -1, so the second test fails and neither
// comes before the other, as a sort requires.
bool ApproachTrainRows::Before(int32_t trainA, int32_t trainB, int column, int direction) const {
  // Compare answers minus the direction for equal rows too; the strict
  // order takes a pair as ordered only when both ways agree.
  return Compare(trainA, trainB, column, direction) < 0 && Compare(trainB, trainA, column, direction) > 0;
}

// --------------------------------------------------------------- the edit

int ApproachEdit::Choose(const ApproachTrainRows& rows, int32_t train) {
  const std::optional<size_t> at = rows.Find(train);
  if (!at) return -1;
  record = rows.rows[*at];
  return Remake(rows);
}

// Collects the trains that share the edited record's approach: the record itself in place of its
// stored row, and the others only if accepted. Returns the record's place counted from 1, or -1
// when its stored row lies on another approach.
int ApproachEdit::Remake(const ApproachTrainRows& rows) {
  same.clear();
  int result = -1;
  for (const ApproachTrainRecord& r : rows.rows) {
    if (r.approach != record.approach) continue;
    if (r.address == record.address) {
      same.push_back(record);
      result = record.order + 1;
    } else if (r.accepted != 0) {
      same.push_back(r);
    }
  }
  return result;
}

// The place follows from the time: with other trains at 100 and 300, a time of 200 gives place 1.
// At an equal time the edited train goes first.
void ApproachEdit::SetTime(int32_t time) {
  int position = 0;
  for (const ApproachTrainRecord& r : same)
    if (r.address != record.address && r.second < time) ++position;
  record.order = position;
  record.second = time;
}

// The time follows from the place: the train is put one interval behind or ahead of the one whose
// place it takes. Moving from 0 to 2 past trains at 200 and 300 with an interval of 60 gives 360,
// and their places 1 and 2 become 0 and 1.
void ApproachEdit::MoveTo(int place, int32_t interval) {
  const int32_t c = place - 1;
  const int32_t o = record.order;
  for (ApproachTrainRecord& r : same) {
    if (r.address == record.address) continue;
    // Tested before the next line shifts this row's place, which would hide the match.
    if (r.order == c) record.second = o < c ? r.second + interval : r.second - interval;
    if (r.order >= std::min(c, o) && r.order <= std::max(c, o)) r.order = o < c ? r.order - 1 : r.order + 1;
  }
  record.order = c;
}

// The expected time may equal the scheduled one or be later, but not earlier.
bool ApproachEdit::MayApply() const { return qz::Value(record.unit.TIMEG_PE) <= qz::Value(record.second); }
