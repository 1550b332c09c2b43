#pragma once
// A thread's identification and category: the train data that name a
// thread, and what the category table of the train numbers gives it.
#include <cstdint>
#include <string>

#include "Hem/HemRecords.h"

class THemGlobal;
class Vect_thread;

// The forecast's category fields of the thread from the category table of
// the graph: the priority of the number's forecast category (when the table
// has one), its adjustment cleared, and the counted kind (0 for a unit's
// passenger or 6001..6999 train, else 1).
void HemApplyCategory(HemThread& t, const THemGlobal& g);

// Whether the train number falls into an accounting category of the graph
// (number 0 never does).
bool HemIsAccountingNumber(const THemGlobal& g, int32_t number);
// Whether the thread counts for accounting: marked for it (TF_ACCOUNT), or
// not marked out of it (TF_NOTACCOUNT) and of an accounting category.
bool HemIsAccountable(const HemThread& t, const THemGlobal& g);

// Gives the thread the identification `ident` and the unit `pe`: a unit's
// train tells the dispatch centre's text exchange of its number change, the
// accounting sums of the old number go to the new one's category, the
// accounting mark follows the new number and the layout window hears of the
// sums; a changed number or index of a numbered train marks
// TF_INDEX_CHANGED; then the category, and the unit's record takes the
// identification. True when the number or the unit changed.
bool HemSetIdentification(HemThread& t, const HemTrainIdent& ident, int32_t pe, THemGlobal& g);

// Adds a new thread to `v` for the unit `pe` and gives it `ident`: the
// thread has its id before its identification is set, so the number-change
// text names that id, and a thread the allocator refuses sends nothing. The
// new thread's index, -1 when it was refused.
int32_t HemAddIdentifiedThread(Vect_thread& v, const HemTrainIdent& ident, int32_t pe, THemGlobal& g);

// The text of a number change for the dispatch centre: the old number and
// index, then the new ones; a number 0 is sent as the thread's id + 100000
// with the index "0000_000_0000".
std::string HemNumberChangeText(const HemThread& t, const HemTrainIdent& next);

// The unit's record takes the thread's train number, index and out-of-gauge
// marks (only for a unit address); false when nothing was written.
bool HemWriteIdentToUnit(const HemThread& t, bool withType = false);

// The train data that the identification dialog gives a unit's thread `id`
// of vReal: its identification from the unit's record with the number and,
// when given, the index (13 characters) and the out-of-gauge code (4); the
// unit's record takes them with the unit type. False when there is no such
// thread or it is not a unit's.
bool HemSetUnitTrainData(THemGlobal& g, uint16_t id, int32_t number, int type, const char* index,
                         const char* outOfGauge);

// A train notice of thread `id`: with `flag` (kind 4) the information
// centre is told unless the train was dropped; a dropped train without
// `flag` is told with kind 0; a train neither dropped nor flagged gets the
// number `value` and the index `text` as its train data instead. The
// information centre hears only of a unit's train whose last fact event is
// at a station. Answers whether anything was done.
bool HemTrainNotice(uint32_t action, const char* text, uint16_t id, int32_t value, bool flag);
