#pragma once
// The warnings exchange file of the train graph: an INI text (1251) with one
// section per warning, named by its number, and the keys "EsrOne" ..
// "Comment" (layout: vel/HemWindow/README.md). Selection bit 0x2 takes the
// possession windows (kind 1 without speed limits), bit 0x1 the other
// warnings; a kind-4 warning linked to a unit is never written.
//
// The file is outside input: it is read whole up to kHemWarningsFileLimit
// bytes, every section is checked before it reaches the warnings table, and
// a section that fails is skipped with a line in the error log.
//
// GUI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/WarningRecord.h"

inline constexpr size_t kHemWarningsFileLimit = 1 << 20;

// Whether a record belongs to the selection bits.
bool HemWarningSelected(const WarningRecord& r, int32_t selection);
// A record as a section (its comment text apart).
struct HemImportedWarning {
  WarningRecord record{};
  std::string comment;
};
// The text of the table's warnings of the selection.
std::string HemWarningsFileText(int32_t selection);
// The sections of `bytes` that the import takes, in file order: reading
// stops at the first section outside the selection; a section that fails
// its checks is skipped (its reason added to `skipped`).
std::vector<HemImportedWarning> HemWarningsParse(std::string_view bytes, int32_t selection,
                                                 std::vector<std::string>* skipped = nullptr);
// Writes the file (deleted first; false when it could not be written).
bool HemWarningsExport(const std::string& path, int32_t selection);
// Enters the file's warnings of the selection; the number entered.
int32_t HemWarningsImport(const std::string& path, int32_t selection);
