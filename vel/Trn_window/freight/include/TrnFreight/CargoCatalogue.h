#pragma once
// The cargo catalogue of the freight work: the wagon kinds by their
// one-digit wagon type (the first digit of an 8-digit wagon number) with
// their cargos, the cargo-front types with the wagon types each admits, and
// the outside consignees. Filled once per game by CargoDescriptionReader
// (TrnFreight/CargoDescription.h) and read by everyone afterwards; it lives
// in the game in hand.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct Cargo {
  std::string name;
  int32_t code = 0;  // five digits
};

struct WagonKind {
  std::string name;          // the kind's section name, e.g. "крытый"
  int32_t type = 0;          // one digit
  std::string abbreviation;  // "сокращение"
  std::string plural;        // "множественное"
  std::vector<Cargo> cargos; // in file order

  // The kind's cargo of that code, or none.
  const Cargo* FindCargo(int32_t code) const;
};

struct FrontType {
  int32_t code = 0;
  std::string name;
  std::set<int32_t> wagonTypes;  // admitted at fronts of this type
};

struct CargoCatalogueData {
  std::vector<WagonKind> kinds;  // ordered by wagon type, one per type
  std::map<int32_t, FrontType> fronts;
  std::map<int32_t, std::string> consignees;
};

// The catalogue of the game in hand.
CargoCatalogueData& CargoCatalogue();

// The wagon kind of a wagon type, or none.
const WagonKind* WagonKindOfType(int32_t type);
// Adds a wagon kind unless its type is already there (the first one stays);
// whether it was added.
bool WagonKindAdd(WagonKind kind);
// The front type of a code, or none.
FrontType* FrontTypeFind(int32_t code);
// Adds a front type with no admitted wagon types; whether the code was new.
bool FrontTypeAdd(int32_t code, const std::string& name);
// The name of an outside consignee, or none.
std::optional<std::string> ConsigneeName(int32_t code);

// Whether the catalogue knows the wagon type (class digit); its three name
// forms (the kind's name, its abbreviation, its plural name) into `names`
// when it does (untouched otherwise).
bool CargoClassNames(int digit, std::string (&names)[3]);
