#pragma once
// Helpers over the participant and role records: bounded texts of their
// fixed fields, names, addresses and the section name of a workstation.
#include "localized_text.h"

#include "com/Orchestrix.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orchestrix {

// The text of a fixed field: up to its first zero, never past its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string(field, n);
}

// Copies a text into a fixed field, cut so that it ends with a zero; a cut
// UTF-8 text loses the whole character that would not fit.
template <size_t N>
void SetFieldText(char (&field)[N], std::string_view text, bool utf8) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  if (utf8 && n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  for (size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : 0;
}

// A caller's zero-terminated name, read up to its zero, never past `limit`
// bytes (the caller's length when given, else the field's size).
std::string CallerName(const uint8_t* name, int32_t length, size_t fieldSize);

uint32_t AddressOf(const uint8_t ip[4]);
void PutAddress(uint32_t address, uint8_t out[4]);
// "a.b.c.d", the most significant byte first.
std::string DottedAddress(uint32_t address);

inline bool IsStationRole(const tagGameRole& r) { return (r.type & kRoleStation) != 0; }
// The number a role names its station by: the station number without the
// area byte, or the ESR code when that is 0.
int32_t RoleStationKey(const tagGameRole& r);

// The name of the settings-file section of a participant's workstation
// (1251 text); empty when it has none.
std::string SectionKeyName(const tagPartData& part);

// The roles of a game built from its areas: ДСП of each typical station, ДСЦ
// of each sort station, ДНЦ of the last node station of an area.
std::vector<tagGameRole> BuildDefaultRoles(ISimulatorPolygon* polygon, Language lang);

// A role of the controller's making.
tagGameRole MakeRole(int32_t type, const std::string& roleName, const std::string& stationName, int32_t esr,
                     int32_t num, int32_t uzel);

// One line on the standard error stream, prefixed with the library's name.
void LogLine(const std::string& text1251);

}  // namespace orchestrix
