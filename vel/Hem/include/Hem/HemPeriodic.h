#pragma once
// The scheduler of the train graph's periodic tasks: a fixed list of named
// rows, each with a period and a phase in game seconds. Periods are aligned
// to the game hour, so that a task runs at the same seconds of every hour
// whatever the moment of start, and a jump of the game clock runs no task
// more than once.
//
// The scheduler only counts; the rows and their routines are given by the
// owner of the table (the shell's wiring of the graph's periodic work).
#include <cstdint>
#include <functional>
#include <vector>

struct HemPeriodicRow {
  int32_t period = 0;     // game seconds between runs; 0 = every call
  int32_t countdown = 0;  // seconds to the next run; the phase (second of the hour) before the first call
  bool needsGraph = false;  // skipped (keeping its rhythm) while the graph is off
  void (*routine)() = nullptr;
  const char* name = "";
};

class HemPeriodicScheduler {
 public:
  // The millisecond tick counter that times each call.
  using TickSource = uint32_t (*)();

  explicit HemPeriodicScheduler(std::vector<HemPeriodicRow> rows, TickSource ticks = nullptr);

  // One call of the main tick at game second `now`: aligns the rows on the
  // first call, re-phases them when the game time changed, then runs every
  // due row in table order.
  void Run(int32_t now, bool graphOn);

  // Calls longer than the threshold are written to the program's trace
  // with the row's name (the setting "КонтрольДлительностиФункции").
  void SetDurationCheck(bool on) { durationCheck_ = on; }
  // What runs a due row's routine (none: the routine itself); it gets the
  // row and its place in the table, and calls the routine.
  using Runner = void (*)(const HemPeriodicRow& row, int32_t index);
  void SetRunner(Runner run) { run_ = run; }
  int32_t Threshold() const { return threshold_; }

  const std::vector<HemPeriodicRow>& Rows() const { return rows_; }

 private:
  std::vector<HemPeriodicRow> rows_;
  TickSource ticks_;
  int32_t last_ = 0;  // 0 before the first call
  int32_t threshold_ = 1000;
  bool durationCheck_ = false;
  Runner run_ = nullptr;
};

// The interval of the timed graph save from [настройка] "АвтосохранениеГИД"
// (minutes, default 5), decided once per run. A value outside 1..10 or not
// dividing 60 is written to the error log; in a run with someone at the
// screen `ask` (given the value) may keep it by answering true, otherwise
// the interval is 5 minutes. `ask` is called at most once, never in an
// unattended run, and a value that cannot be an interval (0 or less) is
// never kept.
int32_t HemAutoSaveMinutes(int32_t value, bool unattended, const std::function<bool(int32_t)>& ask);
