#pragma once
// Small pieces of the reference texts: a locomotive's kind of use, an
// object's kind name and the hidden unit reference at the end of a list
// line. The wording is the language pack's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The kind-of-use text of a locomotive status code (0..3, 4, any other),
// cut to `size` − 1 characters and terminated; false for a missing buffer
// or a size of 0.
bool LocomotiveStatusText(int32_t status, char* buffer, size_t size);
std::string LocomotiveStatusText(int32_t status);
// The same text under the name the depot dialog and the object reference
// know it by: the kind of use (`POD_LOK`) of a locomotive.
inline bool KindOfUseText(int32_t code, char* buffer, size_t size) { return LocomotiveStatusText(code, buffer, size); }

// The kind name of the object at the address by its OBJTYPE (sections,
// switches, tracks and the signals); empty for any other type or none.
std::string ObjectKindName(uint32_t address);

// A line that stands for a unit may end with blanks, "@" and the unit's
// record address; the number after the last "@" (digits only, bounded),
// 0 when there is none.
uint32_t HiddenReferenceNumber(std::string_view line);
// The hidden reference of a unit: 85 blanks, "@" and the address.
std::string HiddenReference(uint32_t address);
