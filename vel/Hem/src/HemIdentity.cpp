#include "Hem/HemIdentity.h"

#include <cstring>

#include "Hem/HemGlobal.h"

namespace {

bool CountedAsPassenger(int32_t number) { return (number >= 1 && number <= 999) || (number >= 6001 && number <= 6999); }

// The index texts, compared within their field.
bool SameIndex(const HemTrainIdent& a, const HemTrainIdent& b) {
  return std::strncmp(a.index, b.index, sizeof a.index) == 0;
}

}  // namespace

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
  const TrainCategoryTable& table = g.categories.indicators;
  const int32_t row = table.FindByNumber(number);
  return row >= 0 && g.IsAccountingCategoryKey(table.rows[static_cast<size_t>(row)].Key());
}

bool HemSetIdentification(HemThread& t, const HemTrainIdent& ident, int32_t pe, THemGlobal& g) {
  const int32_t oldNumber = t.ident.numberTrain, newNumber = ident.numberTrain;
  const bool numberChanged = oldNumber != newNumber;
  if (numberChanged && !(t.flags_data & TF_NORM)) {
    g.categories.indicators.Move(oldNumber, newNumber, t.sum_T_stop, t.sum_T_move, t.sum_L);
    if (newNumber != 0 && (HemIsAccountingNumber(g, newNumber) || (t.flags_data & TF_ACCOUNT)))
      t.flags_data |= TF_NEED_ACCMARK;
    else
      t.flags_data &= ~uint32_t(TF_NEED_ACCMARK);
  }
  if (oldNumber != 0 && (numberChanged || !SameIndex(t.ident, ident))) t.flags_data |= TF_INDEX_CHANGED;
  const bool unitChanged = t.PeDBA != pe;
  t.PeDBA = pe;
  t.ident = ident;
  HemApplyCategory(t, g);
  return numberChanged || unitChanged;
}
