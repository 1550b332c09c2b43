#include "HemWindow/HemRowEdit.h"

#include <algorithm>
#include <cstdio>

#include "Hem/HemEvents.h"
#include "Hem/VectThread.h"

namespace {

constexpr time_t kDay = 86400;

int32_t IndexOfSame(const std::vector<HemEvent>& events, int32_t count, const HemEvent& e, int32_t from = 0) {
  for (int32_t i = std::max(0, from); i < count && i < int32_t(events.size()); ++i)
    if (events[size_t(i)] == e) return i;
  return -1;
}

// The run of `s` that a row edit replaces: from the event before `e1` to
// the one after `e2` (a pass: after `e1`), not past the last fact event.
bool EditRange(const HemThreadCopy& s, const HemEvent& e1, const HemEvent& e2, int32_t& from, int32_t& to) {
  const int32_t used = int32_t(s.events.size());
  const int32_t a = IndexOfSame(s.events, used, e1);
  if (a < 0) return false;
  from = a > 0 ? a - 1 : 0;
  to = e1.Cat == ha_THROUGH ? a : IndexOfSame(s.events, used, e2, a);
  if (to < 0) return false;
  if (to < s.fact - 1) ++to;
  return true;
}

}  // namespace

std::optional<time_t> HemTypedTime(const std::string& text, time_t near) {
  int hours = -1, minutes = -1;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d:%d%c", &hours, &minutes, &tail) != 2) return std::nullopt;
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
  const time_t dayStart = near - ((near % kDay) + kDay) % kDay;
  const time_t sameMinute = near - ((near % 60) + 60) % 60;
  time_t t = dayStart + hours * 3600 + minutes * 60;
  if (t == sameMinute) return near;
  if (t - near > kDay / 2) t -= kDay;
  if (near - t > kDay / 2) t += kDay;
  return t;
}

std::vector<HemEvent> HemRowWorkingCopy(const HemThreadCopy& s, const HemEvent& e1, const HemEvent& e2, time_t t1,
                                        time_t t2) {
  int32_t from = 0, to = 0;
  if (!EditRange(s, e1, e2, from, to)) return {};
  std::vector<HemEvent> w;
  bool firstDone = false, secondDone = false;
  for (int32_t i = from; i <= to && i < int32_t(s.events.size()); ++i) {
    HemEvent e = s.events[size_t(i)];
    if (!firstDone && e == e1) {
      firstDone = true;
      if (e1 == e2) {
        secondDone = true;
        if (e.Cat == ha_THROUGH && t1 != t2) {
          // A pass that now takes time at the station: a stop and a start.
          HemEvent stop = e, start = e;
          stop.Cat = ha_STOP;
          stop.Moment = int32_t(t1);
          start.Cat = ha_START;
          start.Moment = int32_t(t2);
          w.push_back(stop);
          w.push_back(start);
          continue;
        }
        // A lone end of the thread: a disformation takes the second time.
        e.Moment = int32_t(e.Cat == ha_DISFORM ? t2 : t1);
      } else {
        e.Moment = int32_t(t1);
      }
    } else if (firstDone && !secondDone && e == e2) {
      secondDone = true;
      e.Moment = int32_t(t2);
    }
    w.push_back(e);
  }
  return w;
}

bool HemApplyRowEdit(HemThreadCopy& s, std::vector<HemEvent> w, const HemEvent& e1, const HemEvent& e2, time_t now) {
  if (w.empty()) return false;
  // The working copy in order: no event before the one ahead of it, and a
  // stop and start at one station with one moment folded into a pass.
  for (size_t i = 0; i + 1 < w.size();) {
    HemEvent& e = w[i];
    HemEvent& next = w[i + 1];
    if (next.Moment < e.Moment) next.Moment = e.Moment;
    if (e.IsStationEvent() && next.IsStationEvent() && e.Moment == next.Moment && e.ESR == next.ESR) {
      if (e.Cat == ha_THROUGH) {
        e.Ops |= TE_TEMP;
      } else {
        e.Cat = ha_THROUGH;
        w.erase(w.begin() + std::ptrdiff_t(i) + 1);
        continue;
      }
    }
    ++i;
  }
  {
    HemThread t;
    t.Init(int32_t(w.size()), 0, w.data());
    int32_t spanStop = -1;
    HemNormalize(t, nullptr, spanStop, now);
    w.resize(size_t(std::max(0, t.fact)));
  }
  if (w.empty()) return false;

  int32_t from = 0, to = 0;
  if (!EditRange(s, e1, e2, from, to)) return false;
  bool insert = int32_t(w.size()) > to - from + 1;
  // The predicted part goes; the events before the run keep no later than
  // its start.
  std::vector<HemEvent>& ev = s.events;
  ev.resize(size_t(std::min<int32_t>(s.fact, int32_t(ev.size()))));
  to = std::min(to, int32_t(ev.size()) - 1);
  const int32_t start = w.front().Moment;
  for (int32_t j = from - 1; j >= 0 && ev[size_t(j)].Moment > start; --j) ev[size_t(j)].Moment = start;

  int32_t idx = from;
  int64_t delta = 0;
  for (const HemEvent& copied : w) {
    if (idx == to) delta = int64_t(copied.Moment) - ev[size_t(idx)].Moment;
    if (idx > to || (insert && copied.IsStationEvent() && copied.ESR == e2.ESR)) {
      // The one more event of a longer working copy opens its own slot.
      ev.insert(ev.begin() + idx, copied);
      ++to;
      insert = false;
    } else {
      ev[size_t(idx)] = copied;
    }
    ++idx;
  }
  if (idx <= to) ev.erase(ev.begin() + idx, ev.begin() + to + 1);
  // What follows the run and now comes before it moves on with its end.
  for (size_t j = size_t(idx); j < ev.size() && j > 0 && ev[j].Moment < ev[j - 1].Moment; ++j)
    ev[j].Moment = int32_t(ev[j].Moment + delta);
  s.fact = int32_t(ev.size());
  return true;
}

std::optional<HemThreadCopy> HemCopyOfThread(THemGlobal& g, uint16_t id) {
  const int32_t index = id ? g.vReal.IndexOf(id) : -1;
  if (index < 0) return std::nullopt;
  HemThreadCopy copy;
  copy.record = *g.vReal.At(index);
  const std::span<HemEvent> events = g.vReal.Events(index);
  copy.events.assign(events.begin(), events.end());
  copy.fact = std::min<int32_t>(copy.record.fact, int32_t(copy.events.size()));
  copy.record.ArrayBody = nullptr;
  return copy;
}

bool HemPutThreadEvents(THemGlobal& g, const HemThreadCopy& copy) {
  const int32_t index = g.vReal.IndexOf(copy.record.ThId);
  if (index < 0) return false;
  HemThread* t = g.vReal.At(index);
  HemRemoveEvents(*t, 0, t->UsedEvents());
  const int32_t n = int32_t(copy.events.size());
  g.vReal.EnsureEventReserve(index, n);
  t = g.vReal.At(index);
  // The freed slots are zero-filled spare slots: the events go into them.
  for (int32_t i = 0; i < n; ++i) t->ArrayBody[i] = copy.events[size_t(i)];
  t->fact = std::clamp(copy.fact, 0, n);
  t->predict = n - t->fact;
  t->reserv -= n;
  HemRefreshThread(*t);
  return true;
}
