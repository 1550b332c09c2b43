#pragma once
// The approaching trains list of a station: the trains that come in from
// one neighbouring station, which the station accepts, on which arrival
// track, in which order and when. The trains and their places live in the
// model's approach queue (procedures 84 and 85); the window fetches them,
// lets the operator edit them and sends all its rows back.
//
// The rows and their editing are apart from the window (ApproachTrainRows,
// ApproachEdit), so that they can be checked without one. GUI thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Operator/ApproachDirectory.h"
#include "movement/Waiting.h"

// The model's entry of a train in an approach queue (21 bytes) and a row of
// the list, which is also what the list sends back (224 bytes).
using ApproachQueueEntry = WaitingRecord;
using ApproachTrainRecord = ApproachListItem;

// The model's approach queue (procedure 84), fetched whole: the buffer
// starts with `firstRoom` entries (fresh ones zero, position -1) and is
// made again with count + 5 while the count is larger. A count out of
// reason (more than kMostApproachEntries) gives what the first answer held.
inline constexpr int32_t kMostApproachEntries = 100000;
std::vector<ApproachQueueEntry> FetchApproachEntries(int32_t firstRoom);

// A row made from an entry: the train's record (procedure 25), the pair,
// the entry's approach, position, acceptance, train and task, the record's
// T_BEG as the expected time and the approach's arrival track. None when
// the train's record cannot be read (never a row of stale bytes).
std::optional<ApproachTrainRecord> MakeApproachRow(const ApproachQueueEntry& entry, int32_t station,
                                                   int32_t neighbour);

// "hh:mm" of a game time. Game times are read as calendar times (seconds
// from 1.1.1970 00:00, in the game's own time of day).
std::string ApproachClockText(int32_t time);
// The day position of a time: 5000 for the opening day's, one more per
// calendar day after it.
inline constexpr int kOpeningDayPosition = 5000;
int ApproachDayPosition(int32_t opening, int32_t time);
// The time the day, hours and minutes controls give.
int32_t ApproachTimeOf(int32_t opening, int day, int hours, int minutes);
// "%d.%m.%Y" of the day at a day position.
std::string ApproachDateText(int32_t opening, int dayPosition);

// The rows of one window, in the order they were added.
class ApproachTrainRows {
 public:
  ApproachTrainRows(int32_t station, int32_t neighbour) : station_(station), neighbour_(neighbour) {}

  std::vector<ApproachTrainRecord> rows;
  // The approaches of the pair, either way round (ApproachesBetween).
  ApproachSet approaches;

  // The first fill: every entry of the pair's approaches held until no
  // later than now + range (every entry with a range of 0), each row made
  // by MakeApproachRow.
  void Fill(const std::vector<ApproachQueueEntry>& entries, int32_t now, int32_t rangeSeconds);
  // A refresh: the rows whose train is in no entry go (an accepted one's
  // followers move up), the new entries in range come in at the place
  // their expected time gives. True when anything was added or removed.
  bool Refresh(const std::vector<ApproachQueueEntry>& entries, int32_t now, int32_t rangeSeconds);
  // The index of the train's row; none.
  std::optional<size_t> Find(int32_t train) const;
  // Acceptance of the row inverted, the other rows of its approach moved.
  void Toggle(size_t index);
  // The edited record goes in place of its train's row (at its position).
  void Apply(const ApproachTrainRecord& edited);

  // The list's order of two trains by a column: by arrival track first
  // (ascending whatever the direction), then column 0 by acceptance
  // (accepted first whatever the direction) and position, the others by
  // their texts byte by byte. Column 1, or a train without a row, compares
  // equal. The value is `direction` when the first comes after, else minus
  // it (the list's comparator); Before() is the strict order of it.
  int Compare(int32_t trainA, int32_t trainB, int column, int direction) const;
  bool Before(int32_t trainA, int32_t trainB, int column, int direction) const;
  // A cell's text (1251).
  static std::string CellText(const ApproachTrainRecord& row, int column);

  bool InPair(int32_t approach) const;
  int32_t Station() const { return station_; }
  int32_t Neighbour() const { return neighbour_; }

 private:
  // -1, 0 or 1 of the two rows by the column, before the direction.
  static int Order(const ApproachTrainRecord& a, const ApproachTrainRecord& b, int column);
  bool Wanted(const ApproachQueueEntry& e, int32_t now, int32_t rangeSeconds) const;
  int32_t station_;
  int32_t neighbour_;
};

// The record being edited and the rows it competes with for places.
struct ApproachEdit {
  ApproachTrainRecord record{};  // position -1, not accepted until chosen
  std::vector<ApproachTrainRecord> same;

  ApproachEdit() { record.order = -1; }
  // The row of the train becomes the edited record and the same-approach
  // list is made: its row contributes the edited record, every other
  // accepted row of the approach itself. The position + 1, -1 when the
  // train has no row.
  int Choose(const ApproachTrainRows& rows, int32_t train);
  // The same-approach list made again (a new arrival track).
  int Remake(const ApproachTrainRows& rows);
  // The edited record at `time`: its position is the number of the others
  // expected earlier.
  void SetTime(int32_t time);
  // Moved to the 1-based place `place`: its time is that of the row there
  // plus (moving down) or minus (up) the interval, and the rows between
  // move one place towards the old one.
  void MoveTo(int place, int32_t interval);
  // The apply button: the expected time is not before the scheduled one.
  bool MayApply() const;
};

namespace wl { class TWindow; }
struct StationRecord;

// The window of the pair (station, neighbour): the one open is shown and
// given the focus, else a new one is made. The window made or found.
wl::TWindow* OpenApproachTrainList(const StationRecord* station, int32_t neighbour, wl::TWindow* parent);
// The same for the station with that code, without a parent; none when no
// loaded station has it.
wl::TWindow* OpenApproachTrainListByCode(int32_t stationCode, int32_t neighbour);
// The station window's commands open the list of a neighbour by its index
// (OpenApproachTrainListOfNeighbour, Operator/OperatorDialogs.h).
// The open windows of the program.
size_t OpenApproachTrainListCount();
