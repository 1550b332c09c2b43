#pragma once
// The cargo catalogue of the freight work: the wagon classes by their class
// digit 0 to 9 (the first digit of an 8-digit wagon number), each with its
// three name forms (NameVariant picks one).
#include <string>

// Whether the catalogue knows the class; its three name forms into `names`
// when it does (untouched otherwise).
bool CargoClassNames(int digit, std::string (&names)[3]);
