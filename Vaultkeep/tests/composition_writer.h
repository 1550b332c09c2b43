/*
 * Assembles composition bytes in memory from short station descriptions, so a test spells out only
 * the values it needs. Composition joins the fixed-size records from Header with grids and the
 * length-prefixed tables from NamedTable. Tests may write the result to disk, pack it, cut it or
 * alter single bytes.
 */
#pragma once
// Builds station composition files for the tests: the header of each
// station, its grids, a few named tables and an embedded file.
#include "composition.h"

#include "platform/codepage.h"

#include <cstring>
#include <string>

namespace vaultkeep_test {

struct TestStation {
  std::string name;  // 1251
  int32_t esr = 0;
  int32_t roles = 0;
  int16_t version = 1104;
  int16_t rows = 2, columns = 3;
  // Read for the first station only, as later ones carry no tables.
  bool objectTable = true;
};

inline std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

inline std::string Header(const TestStation& s) {
  vaultkeep::StationHeader h;
  h.bytes[0] = 'c';
  const std::string name866 = plat::FromUtf8(plat::ToUtf8(s.name), plat::CodePage::Cp866);
  // At most 15 bytes of the name are copied; a longer one is cut.
  std::memcpy(h.bytes.data() + vaultkeep::StationHeader::kName, name866.data(), std::min<size_t>(15, name866.size()));
  h.Set<int32_t>(vaultkeep::StationHeader::kEsr, s.esr);
  h.Set<int16_t>(vaultkeep::StationHeader::kVersion, s.version);
  h.Set<int32_t>(vaultkeep::StationHeader::kRoles, s.roles);
  h.Set<int16_t>(vaultkeep::StationHeader::kFirstObject, 1);
  h.Set<int16_t>(vaultkeep::StationHeader::kLastObject, 5);
  h.Set<int16_t>(vaultkeep::StationHeader::kRows, s.rows);
  h.Set<int16_t>(vaultkeep::StationHeader::kColumns, s.columns);
  return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size());
}

// Name, zero byte, four-byte length, data: "T.Tu1" with "tu" takes 5 + 1 + 4 + 2 = 12 bytes.
inline std::string NamedTable(const std::string& name, const std::string& data) {
  return name + std::string(1, '\0') + U32(static_cast<uint32_t>(data.size())) + data;
}

// The first station carries the tables; the later ones follow "MnSep".
inline std::string Composition(const std::vector<TestStation>& stations) {
  std::string out;
  for (size_t i = 0; i < stations.size(); ++i) {
    const TestStation& s = stations[i];
    const std::string grid(static_cast<size_t>(s.rows) * s.columns, '\x07');
    if (i == 0) {
      out += Header(s) + grid;
      // The explicit length keeps the zero byte, at which a plain literal would end.
      out += std::string("\1\0", 2) + std::string(15, 'f');  // one font
      out += NamedTable("T.Bit_Eq_v5", "bits") + NamedTable("T.ButExt", "buttons");
      std::string tele(39, '\0');
      // Places the name of the table "T.Tu1", appended next, inside this one; the zeros around it
      // end the text.
      std::memcpy(tele.data() + 23, "T.Tu1", 5);
      out += NamedTable("T.TeleControl", tele) + NamedTable("T.Tu1", "tu") + NamedTable("manipul", "m");
      out += NamedTable("T.AddFile", "1") + NamedTable("T.AddFile", "2");
      if (s.objectTable) out += std::string("Object table 1.5\0", 17) + grid + NamedTable("plan.txt", "embedded");
    } else {
      out += std::string("MnSep\0", 6) + Header(s) + grid + grid;
    }
  }
  return out;
}

}  // namespace vaultkeep_test
