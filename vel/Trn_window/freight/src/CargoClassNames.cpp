// The class names the movement's wagon groups show, from the catalogue's
// wagon kinds. A file of its own: a program that takes the catalogue's other
// services may bring its own class names.
#include "TrnFreight/CargoCatalogue.h"

bool CargoClassNames(int digit, std::string (&names)[3]) {
  const WagonKind* kind = WagonKindOfType(digit);
  if (!kind) return false;
  names[0] = kind->name;
  names[1] = kind->abbreviation;
  names[2] = kind->plural;
  return true;
}
