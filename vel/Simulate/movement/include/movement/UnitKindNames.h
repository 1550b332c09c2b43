#pragma once
// The display names of the rolling-unit kinds (TIP_PE), the kind of a
// name, and the descriptive text of a unit snapshot. The names are texts of
// the interface's language, taken once per language. GUI thread.
#include <cstdint>
#include <string>

#include "recstore/schema.h"

struct UnitSnapshot;

// The kind name of the unit: on a stand-alone workstation (team mode 0) the
// plain lookup, which knows only kinds 0 and 1; in a networked game the
// detailed lookup, which names every kind of the table and calls a unit
// without a locomotive (FEATURES bit 2 clear, kind not 9) by the wagons'
// name. An unknown kind gives "".
std::string KindName(const recstore::PeRec& unit);
// The two lookups themselves.
std::string PlainKindName(int kind);
std::string DetailedKindName(const recstore::PeRec& unit);
// The kind whose name begins `text`, with that name's length; -1 (length
// untouched) when none.
int KindByName(const char* text, int* length);
// The descriptive text of a snapshot (with the locomotive and wagon counts
// when asked for); false when a train category was looked for and the
// unit's number has none (the text then stays as it was made).
bool UnitDescriptionText(std::string& text, const UnitSnapshot& snapshot, bool withCounts);

// ---- What the kind names use of modules not built yet ----
// The name of the train category of a plain train number (following the
// category's parent link); false when the number has no category.
bool TrainCategoryName(int32_t number, std::string& name);
