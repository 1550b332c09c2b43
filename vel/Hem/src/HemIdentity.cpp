/*
 * Gives threads their train identity and brings everything derived from it into line: forecast
 * category, indicator sums, accounting flags and the copy held by the unit. HemSetIdentification
 * is the centre; adding a thread and setting a unit's train data both go through it, and
 * HemTrainNotice reaches it for a thread that is not dropped. It compares old with new before
 * overwriting the thread, and only then derives the category and writes to the unit, which read
 * the stored values. The calls to outside services are optional, and each is tested before use.
 */
#include "Hem/HemIdentity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/HemSums.h"
#include "Hem/VectThread.h"

namespace {

bool CountedAsPassenger(int32_t number) { return (number >= 1 && number <= 999) || (number >= 6001 && number <= 6999); }

// The index texts, compared within their field.
bool SameIndex(const HemTrainIdent& a, const HemTrainIdent& b) {
  return std::strncmp(a.index, b.index, sizeof a.index) == 0;
}

bool IsUnitAddress(int32_t pe) { return pe > 0 && pe <= kHighestUnitAddress; }

// A text into a fixed field: at most `limit` characters of it (and of the
// field), the rest of the field zero.
template <size_t N>
void PutField(char (&field)[N], const char* text, size_t limit) {
  // A null text leaves the field all zero. Callers pass a limit one below the field size, so that
  // the last byte remains as terminator.
  std::memset(field, 0, N);
  if (text) std::memcpy(field, text, strnlen(text, std::min(limit, N)));
}

}  // namespace

// A thread without a unit is looked up as number 0. When the table is empty or has no matching
// row, the earlier priority and its adjustment stay as they were.
void HemApplyCategory(HemThread& t, const THemGlobal& g) {
  const TrainCategoryTable& table = g.categories.forecast;
  if (!table.Empty()) {
    const int32_t row = table.FindByNumber(t.IsUnitBound() ? t.ident.numberTrain : 0);
    if (row >= 0) {
      t.forecast.priority = static_cast<int16_t>(table.rows[static_cast<size_t>(row)].value);
      t.forecast.priorityAdjust = 0;
    }
  }
  t.forecast.countedKind = t.IsUnitBound() && CountedAsPassenger(t.ident.numberTrain) ? 0 : 1;
}

bool HemIsAccountingNumber(const THemGlobal& g, int32_t number) {
  if (number == 0 || g.AccountingCategories().empty()) return false;
  const TrainCategoryTable& table = g.categories.indicators;
  const int32_t row = table.FindByNumber(number);
  return row >= 0 && g.IsAccountingCategoryKey(table.rows[static_cast<size_t>(row)].Key());
}

// The thread's own flags override its number, and TF_ACCOUNT wins if both are set.
bool HemIsAccountable(const HemThread& t, const THemGlobal& g) {
  if (t.flags_data & TF_ACCOUNT) return true;
  if (t.flags_data & TF_NOTACCOUNT) return false;
  return HemIsAccountingNumber(g, t.TrainNumber());
}

std::string HemNumberChangeText(const HemThread& t, const HemTrainIdent& next) {
  const auto part = [&t](const HemTrainIdent& ident, const char* numberKey, const char* indexKey) {
    int32_t number = ident.numberTrain;
    std::string index(ident.index, strnlen(ident.index, sizeof ident.index));
    // Number 0 is reported as a substitute made from the thread id, with a zero index: ThId 7
    // gives 100007.
    if (number == 0) {
      number = int32_t(t.ThId) + 100000;
      index = "0000_000_0000";
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s=%04d\r\n%s=%s\r\n", numberKey, number, indexKey, index.c_str());
    return std::string(line);
  };
  return part(t.ident, "numberTrainOld", "indexTrainOld") + part(next, "numberTrain", "indexTrain");
}

bool HemWriteIdentToUnit(const HemThread& t, bool withType) {
  const HemIntakeServices& s = HemServices();
  if (!IsUnitAddress(t.PeDBA) || !s.writeUnitIdent) return false;
  return s.writeUnitIdent(t.PeDBA, t.ident, !t.CaptionSuffix(false).empty(), withType);
}

// Returns true when the number or the unit changed; a change of index alone returns false.
bool HemSetIdentification(HemThread& t, const HemTrainIdent& ident, int32_t pe, THemGlobal& g) {
  const int32_t oldNumber = t.ident.numberTrain, newNumber = ident.numberTrain;
  const bool numberChanged = oldNumber != newNumber;
  // The text must be built before t.ident is overwritten, since it holds both the old and the new
  // identity.
  if (!(t.flags_data & (TF_ASOUP | TF_NORM)) && t.IsUnitBound() && HemServices().exchangeText)
    HemServices().exchangeText(HemNumberChangeText(t, ident));
  if (numberChanged && !(t.flags_data & TF_NORM)) {
    // The thread's accumulated stop time, move time and length move from the old number's category
    // to the new one's.
    g.categories.indicators.Move(oldNumber, newNumber, t.sum_T_stop, t.sum_T_move, t.sum_L);
    if (newNumber != 0 && (HemIsAccountingNumber(g, newNumber) || (t.flags_data & TF_ACCOUNT)))
      t.flags_data |= TF_NEED_ACCMARK;
    else
      t.flags_data &= ~uint32_t(TF_NEED_ACCMARK);
    HemNotifySumsRecomputed(g);
  }
  // A first identification, coming from number 0, does not count as a change of index.
  if (oldNumber != 0 && (numberChanged || !SameIndex(t.ident, ident))) t.flags_data |= TF_INDEX_CHANGED;
  const bool unitChanged = t.PeDBA != pe;
  t.PeDBA = pe;
  t.ident = ident;
  HemApplyCategory(t, g);
  HemWriteIdentToUnit(t);
  return numberChanged || unitChanged;
}

int32_t HemAddIdentifiedThread(Vect_thread& v, const HemTrainIdent& ident, int32_t pe, THemGlobal& g) {
  const int32_t index = v.Add(HemThread{});
  if (index < 0) return -1;
  HemSetIdentification(*v.At(index), ident, pe, g);
  HemRefreshThread(*v.At(index));
  return index;
}

bool HemSetUnitTrainData(THemGlobal& g, uint16_t id, int32_t number, int type, const char* index,
                         const char* outOfGauge) {
  const int32_t at = g.vReal.IndexOf(id);
  if (id == 0 || at < 0) return false;
  HemThread& t = *g.vReal.At(at);
  if (!IsUnitAddress(t.PeDBA)) return false;
  HemTrainIdent ident{};
  // The service's data is only the starting point, so this call must precede the assignments
  // below. A null index or outOfGauge keeps what was filled here.
  if (HemServices().fillIdentification) HemServices().fillIdentification(t.PeDBA, ident);
  ident.numberTrain = number;
  ident.type_pe = static_cast<uint8_t>(type);
  if (index) PutField(ident.index, index, sizeof ident.index - 1);
  if (outOfGauge) PutField(ident.Negabarit, outOfGauge, sizeof ident.Negabarit - 1);
  HemSetIdentification(t, ident, t.PeDBA, g);
  HemWriteIdentToUnit(t, true);
  HemRefreshThread(t);
  return true;
}

bool HemTrainNotice(uint32_t action, const char* text, uint16_t id, int32_t value, bool flag) {
  THemGlobal& g = HEM_global();
  const int32_t at = HemIndexOfThId(id);
  if (at < 0) return false;
  HemThread& t = *g.vReal.At(at);
  // Four cases: flag on a dropped thread is refused, no flag on a thread not dropped sets its
  // train data, and the two mixed cases send a message, of kind 4 with the flag and 0 without.
  const bool dropped = (t.flags_data & TF_DROPPED) != 0;
  if (flag && dropped) return false;
  if (!flag && !dropped) return HemSetUnitTrainData(g, id, value, t.ident.type_pe, text, nullptr);
  const int kind = flag ? 4 : 0;
  // fact counts from 1, so it must be tested for 0 before it indexes the body.
  if (!IsUnitAddress(t.PeDBA) || t.fact == 0 || !t.ArrayBody[t.fact - 1].IsStationEvent()) return false;
  const HemIntakeServices& s = HemServices();
  if (!s.infoCentreMessage) return false;
  const std::string words = text ? std::string(text) : std::string(t.ident.index, strnlen(t.ident.index, sizeof t.ident.index));
  s.infoCentreMessage(t.PeDBA, action, kind, words, value);
  return true;
}
