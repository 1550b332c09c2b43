/*
 * Holds the catalogue in a per-game slot and looks entries up by code or wagon type. The kinds
 * form a vector kept sorted by type, while fronts and consignees are maps. A pointer that a lookup
 * returns points into the slot's own containers, and a lookup that finds nothing gives null or
 * nullopt.
 */
#include "TrnFreight/CargoCatalogue.h"

#include <algorithm>
#include <utility>

#include "qzlib/GameSlots.h"

namespace {

constinit const GameSlot<CargoCatalogueData> kCatalogue("cargo catalogue");

}  // namespace

const Cargo* WagonKind::FindCargo(int32_t code) const {
  for (const Cargo& cargo : cargos)
    if (cargo.code == code) return &cargo;
  return nullptr;
}

CargoCatalogueData& CargoCatalogue() { return *kCatalogue; }

const WagonKind* WagonKindOfType(int32_t type) {
  for (const WagonKind& kind : kCatalogue->kinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

bool WagonKindAdd(WagonKind kind) {
  std::vector<WagonKind>& kinds = kCatalogue->kinds;
  // With types 2 and 6 present, type 4 goes in before 6, while a second 2 meets the first one here
  // and is refused.
  const auto at = std::lower_bound(kinds.begin(), kinds.end(), kind.type,
                                   [](const WagonKind& k, int32_t type) { return k.type < type; });
  if (at != kinds.end() && at->type == kind.type) return false;
  // Inserting may move the kinds, so a pointer from WagonKindOfType must not be kept across it.
  kinds.insert(at, std::move(kind));
  return true;
}

FrontType* FrontTypeFind(int32_t code) {
  auto& fronts = kCatalogue->fronts;
  const auto it = fronts.find(code);
  return it == fronts.end() ? nullptr : &it->second;
}

bool FrontTypeAdd(int32_t code, const std::string& name) {
  return kCatalogue->fronts.try_emplace(code, FrontType{code, name, {}}).second;
}

std::optional<std::string> ConsigneeName(int32_t code) {
  const auto& consignees = kCatalogue->consignees;
  const auto it = consignees.find(code);
  if (it == consignees.end()) return std::nullopt;
  return it->second;
}
