// Splitting a thread where its train changes its number.
#include <cctype>
#include <cstdlib>
#include <string>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemReport.h"
#include "qzlib/error.h"

namespace {

bool ReadNumber(const char*& p, int32_t& out) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p++ - '0');
    if (v > INT32_MAX) return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool HemParseNumberChanges(const char* value, std::vector<HemNumberChange>& out) {
  out.clear();
  const char* p = value ? value : "";
  while (*p == ' ') ++p;
  if (*p == 0) return true;
  for (;;) {
    HemNumberChange c{};
    const bool ok = ReadNumber(p, c.station) && *p++ == '(' && ReadNumber(p, c.lowest) && *p++ == '-' &&
                    ReadNumber(p, c.highest) && *p++ == ')';
    if (!ok) {
      // The value up to the offending character shows where it went wrong.
      const std::string shown(value, static_cast<size_t>(p - value));
      LogError("[%s] %s=%s ???", "настройка", "ОбязательнаяСменаНомера", shown.c_str());
      out.clear();
      return false;
    }
    out.push_back(c);
    if (*p == 0) return true;
    if (*p++ != ',') {
      const std::string shown(value, static_cast<size_t>(p - value));
      LogError("[%s] %s=%s ???", "настройка", "ОбязательнаяСменаНомера", shown.c_str());
      out.clear();
      return false;
    }
    // A comma that ends the text ends the list.
    if (*p == 0) return true;
  }
}

bool HemSplitThreadAt(Vect_thread& v, int32_t a, int32_t b, int32_t& newIndex, time_t now) {
  HemThread* old = v.At(a);
  if (b < 0 || b >= old->fact) return false;
  const HemEvent at = old->ArrayBody[b];
  if (at.Cat != ha_THROUGH && at.Cat != ha_START) return false;
  const time_t T = at.Moment;
  HemThread fresh;
  fresh.ident = old->ident;
  newIndex = v.Add(fresh);
  if (newIndex < 0) return false;
  const int32_t moved = v.At(a)->fact - b;
  v.EnsureEventReserve(newIndex, moved + 1);
  for (int32_t i = 0; i < moved; ++i) {
    const HemEvent e = v.At(a)->ArrayBody[b + i];
    HemAppendFactEvent(*v.At(newIndex), e);
  }
  old = v.At(a);
  HemRemoveEvents(*old, b + 1, old->fact - (b + 1));
  HemThread* n = v.At(newIndex);
  HemInsertEventSlot(*n, 0);
  n->ArrayBody[0] = n->ArrayBody[1];
  if (at.Cat == ha_THROUGH) {
    v.EnsureEventReserve(a, 1);
    old = v.At(a);
    HemInsertEventSlot(*old, b);
    old->ArrayBody[b] = old->ArrayBody[b + 1];
    old->ArrayBody[b].Cat = ha_STOP;
    old->ArrayBody[b].Moment = T - 20;
    old->ArrayBody[b + 1].Cat = ha_DISFORM;
    old->ArrayBody[b + 1].Moment = T - 10;
    old->ArrayBody[b + 1].Ops &= ~TE_TEMP;
  } else {
    old->ArrayBody[b].Moment = T - 20;
  }
  n = v.At(newIndex);
  n->ArrayBody[0].Cat = ha_FORMED;
  n->ArrayBody[0].Moment = T - 10;
  n->ArrayBody[0].Ops &= ~TE_TEMP;
  n->ArrayBody[1].Cat = ha_START;
  n->ArrayBody[1].Moment = T;
  old = v.At(a);
  HemRefreshThread(*old);
  // The new thread takes the unit, without a number.
  HemTrainIdent unnumbered = n->ident;
  unnumbered.numberTrain = 0;
  HemSetIdentification(*n, unnumbered, old->PeDBA, HEM_global());
  old->PeDBA = 0;
  // The old thread's open end closes: it ends at the station.
  if (old->fact > 0) {
    old->ArrayBody[old->fact - 1].Ops &= ~TE_TEMP;
    int32_t p = 0;
    HemNormalize(*old, nullptr, p, now);
  }
  HemRefreshThread(*v.At(a));
  HemRefreshThread(*v.At(newIndex));
  return true;
}

bool HemMandatoryNumberChange(THemGlobal& graph, const std::vector<HemNumberChange>& changes, int32_t index,
                              int32_t station, int32_t& newIndex, time_t now) {
  if (changes.empty()) return false;
  const HemThread* t = graph.vReal.At(index);
  const int32_t number = t->TrainNumber();
  for (const HemNumberChange& c : changes) {
    if (c.station == station && number >= c.lowest && number <= c.highest)
      return HemSplitThreadAt(graph.vReal, index, t->fact - 1, newIndex, now);
  }
  return false;
}
