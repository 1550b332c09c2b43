// The cargo catalogue as the wagon-group tests know it, in place of the
// freight work's stand-in: classes 2 and 5, each with three name forms.
#include "TrnFreight/CargoCatalogue.h"

bool CargoClassNames(int digit, std::string (&names)[3]) {
  if (digit != 2 && digit != 5) return false;
  const std::string d = std::to_string(digit);
  names[0] = "класс " + d;
  names[1] = "вагоны класса " + d;
  names[2] = "вагонам класса " + d;
  return true;
}
