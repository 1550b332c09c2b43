#pragma once
// A thread's identification and category: the train data that name a
// thread, and what the category table of the train numbers gives it.
#include <cstdint>

#include "Hem/HemRecords.h"

class THemGlobal;

// The forecast's category fields of the thread from the category table of
// the graph: the priority of the number's forecast category (when the table
// has one), its adjustment cleared, and the counted kind (0 for a unit's
// passenger or 6001..6999 train, else 1).
void HemApplyCategory(HemThread& t, const THemGlobal& g);

// Whether the train number falls into an accounting category of the graph.
bool HemIsAccountingNumber(const THemGlobal& g, int32_t number);

// Gives the thread the identification `ident` and the unit `pe`: the
// accounting sums of the old number go to the new one's category, the
// accounting mark follows the new number, a changed number or index of a
// numbered train marks TF_INDEX_CHANGED; then the category. True when the
// number or the unit changed.
bool HemSetIdentification(HemThread& t, const HemTrainIdent& ident, int32_t pe, THemGlobal& g);
