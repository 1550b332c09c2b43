/*
 * Turns a unit's kind number into its display name and back, and builds a description from a
 * unit's snapshot. The kind names come from one table of resource texts, which the plain, detailed
 * and reverse lookups share. KindName picks the plain or the detailed lookup by the team mode, and
 * the description goes through KindName for the kinds it shows by name alone.
 */
#include "movement/UnitKindNames.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Net/TeamFeature.h"
#include "Se/SeGlobal.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

struct KindEntry {
  int32_t kind;
  std::string text;  // empty: the table's empty entry
};

// The table in its order; the empty third entry ends the plain lookup, so
// that a stand-alone workstation names only kinds 0 and 1.
const std::vector<KindEntry>& KindTable() {
  static std::vector<KindEntry> table;
  static uint16_t language = 0xFFFF;
  // Taken once per interface language (a switched language names the kinds
  // in the new one).
  if (table.empty() || language != CurrentLanguageId()) {
    language = CurrentLanguageId();
    const auto text = [](uint32_t id) { return std::string(ResourceText(id).narrow); };
    table = {{0, text(kTextKindTrain)},       {1, text(kTextKindShunting)},     {0, ""},
             {3, text(kTextKindWagons)},      {4, text(kTextKindLocomotive)},   {9, text(kTextKindWorkTrain)},
             {8, text(kTextKindRecoveryTrain)}};
  }
  return table;
}

}  // namespace

std::string PlainKindName(int kind) {
  for (const KindEntry& e : KindTable()) {
    if (e.text.empty()) break;
    if (e.kind == kind) return e.text;
  }
  return {};
}

// Unlike the plain lookup this one runs past the empty entry, so kinds 3, 4, 8 and 9 are found
// too; a kind with no entry leaves the text empty.
std::string DetailedKindName(const recstore::PeRec& unit) {
  std::string text;
  for (const KindEntry& e : KindTable()) {
    if (e.kind == unit.TIP_PE) {
      text = e.text;
      break;
    }
  }
  // Without the check-up bit the wagons' name replaces whatever was found: kind 1 then reads as
  // wagons, while kind 9 keeps its own name.
  if ((unit.FEATURES & kPeCheckUpUnit) == 0 && unit.TIP_PE != 9) text = ResourceText(kTextKindWagons).narrow;
  return text;
}

std::string KindName(const recstore::PeRec& unit) {
  if (CurrentTeamMode().Mode == 0) return PlainKindName(unit.TIP_PE);
  return DetailedKindName(unit);
}

// Matches a name at the start of the text, so more text may follow; length tells how many bytes
// the name took and is left untouched when nothing matches.
int KindByName(const char* text, int* length) {
  if (text == nullptr) return -1;
  for (const KindEntry& e : KindTable()) {
    // A compare over zero bytes succeeds for any text, so the empty entry would otherwise answer
    // kind 0.
    if (e.text.empty()) continue;
    if (std::strncmp(text, e.text.c_str(), e.text.size()) == 0) {
      if (length != nullptr) *length = static_cast<int>(e.text.size());
      return e.kind;
    }
  }
  return -1;
}

bool UnitDescriptionText(std::string& text, const UnitSnapshot& snapshot, bool withCounts) {
  const recstore::PeRec& r = snapshot.record;
  const int kind = r.TIP_PE;
  text.clear();
  if (kind == 1 || kind == 7 || kind == 9) {
    text = ResourceText(kTextShuntingDescription).narrow;
    if (withCounts) {
      int32_t locomotives = 0;
      for (const LocomotiveGroup& g : snapshot.info.groups) locomotives += g.count;
      const int32_t empty = snapshot.info.emptyWagons, loaded = snapshot.info.loadedWagons;
      char part[64];
      text += " (";
      // Two locomotives with 3 empty and 5 loaded wagons give the number 2, the short word, then
      // "+3/5"; a single locomotive gets the word without a number.
      if (locomotives >= 2) text += std::to_string(locomotives);
      if (locomotives != 0) {
        text += ResourceText(kTextLocomotivesShort).narrow;
        if (empty + loaded != 0) text += "+";
      }
      if (empty + loaded != 0) {
        std::snprintf(part, sizeof part, "%d/%d", static_cast<int>(empty), static_cast<int>(loaded));
        text += part;
      }
      text += ")";
    }
  }
  if (!IsSimulatorMode()) return true;
  // In simulator mode the kind name overwrites the text built above, so kind 9 loses its counts;
  // kinds 1 and 7 keep theirs if they have the check-up bit.
  if (kind == 3 || kind == 8 || kind == 9 || (r.FEATURES & kPeCheckUpUnit) == 0) {
    text = KindName(r);
    return true;
  }
  if (kind == 0 || kind == 10) {
    std::string category;
    if (!TrainCategoryName(PePlainNumber(r), category)) return false;
    text = category;
  }
  return true;
}
