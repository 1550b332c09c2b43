/*
 * Runs a table of periodic routines on one thread of calls to Run, and checks the autosave
 * interval. Each row carries a countdown that Run lowers by the time passed since its previous
 * call; a row below 1 is due, runs in table order and gets its period added back. The first call
 * turns the phases given in the countdowns into real countdowns, so Run has to be fed the same
 * clock from then on.
 */
#include "Hem/HemPeriodic.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"

HemPeriodicScheduler::HemPeriodicScheduler(std::vector<HemPeriodicRow> rows, TickSource ticks)
    : rows_(std::move(rows)), ticks_(ticks ? ticks : &plat::GetTickCount) {}

void HemPeriodicScheduler::Run(int32_t now, bool graphOn) {
  if (last_ == 0) {
    // Every row is due in this very call; after it runs its countdown is
    // (phase - now) mod period.
    last_ = now;
    for (HemPeriodicRow& r : rows_) {
      if (r.period > 0) {
        const int32_t p = r.period;
        // Worked case: phase 10, period 60, now 7205 gives (10 - 5 + 3600) % 60 - 60 = -55. That
        // is below 1, so the row runs now, and adding the period leaves 5, the time to the next
        // moment with phase 10.
        r.countdown = ((r.countdown % 3600 - now % 3600 + 3600) % p + p) % p - p;
      } else {
        // A period of 0 makes the row due at every call: its countdown is 0 here and -1 later, and
        // adding the period changes neither.
        r.countdown = 0;
      }
    }
  }
  if (now != last_) {
    const int64_t d = int64_t(now) - last_;
    last_ = now;
    for (HemPeriodicRow& r : rows_) {
      if (r.period == 0) {
        r.countdown = -1;
        continue;
      }
      // The difference is taken in 64 bits so that a large clock jump cannot overflow. With period
      // 60, countdown 5 and a jump of 130, c is -125, which the fold below turns into 55: the
      // missed runs are dropped. A jump of 15 gives -10, so the row runs late and continues from
      // 50.
      int64_t c = int64_t(r.countdown) - d;
      // After a jump of more than one period the row keeps its phase and is
      // due now only when that lands on 0.
      if (std::llabs(c) > r.period) c -= int64_t(std::floor(double(c) / r.period)) * r.period;
      r.countdown = int32_t(c);
    }
  }
  // The reporting limit sinks by one per call down to 100, so a slow routine that raised it hides
  // lesser delays only for a while.
  if (threshold_ > 100) --threshold_;
  for (size_t i = 0; i < rows_.size(); ++i) {
    HemPeriodicRow& r = rows_[i];
    if (r.countdown >= 1) continue;
    const uint32_t start = ticks_();
    if (r.routine && (graphOn || !r.needsGraph)) {
      if (run_)
        run_(r, static_cast<int32_t>(i));
      else
        r.routine();
    }
    // The period is added even when the routine was held back for want of a graph, so such a row
    // waits for its next turn instead of running as soon as the graph appears.
    r.countdown += r.period;
    if (!durationCheck_) continue;
    // Unsigned subtraction gives the right duration across a wrap of the tick counter.
    const int32_t took = int32_t(ticks_() - start);
    if (took > threshold_) {
      threshold_ = took;
      DebugTrace().PrintFmt("HEM_global::PeriodicWork - %ld ms for call %s ", long(took), r.name);
    }
  }
}

int32_t HemAutoSaveMinutes(int32_t value, bool unattended, const std::function<bool(int32_t)>& ask) {
  constexpr int32_t kDefault = 5;
  // Accepts the divisors of 60 up to 10, that is 1, 2, 3, 4, 5, 6 and 10, so that saves fall on
  // the same minutes of each hour.
  if (value >= 1 && value <= 10 && 60 % value == 0) return value;
  // The question is put only for a positive value with somebody present: 7 is asked about, 0 goes
  // straight to the default. Without an ask function the answer counts as no.
  const bool keep = value > 0 && !unattended && ask && ask(value);
  if (keep) {
    LogError("АвтосохранениеГИД = %d: оставлено по ответу пользователя", int(value));
    return value;
  }
  LogError("АвтосохранениеГИД = %d недопустимо: графики сохраняются каждые %d мин", int(value), int(kDefault));
  return kDefault;
}
