// The information centre's regulation of speed warnings: any bytes read as
// the three reference files and, line by line, as regulation lines against
// a small fixed table. A table keeps only rows it could cut; a line used
// is of the exact form and gives a warning of the regulation with a
// positive speed and bounded metres.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Spy/SpyRegulation.h"
#include "fuzz_support.h"

namespace {

const RegulationTables& Fixed() {
  static const RegulationTables tables = [] {
    RegulationTables t;
    ReadRegulationStations("12340   01  Березино    БРЗ  \n12350   02  Озерная     ОЗР  \n", t);
    ReadRegulationTracks("01  главный  1    \n02  второй   2    \n", t);
    ReadRegulationReasons("0001  ремонт пути           РЕМПУТ          00001\n", t);
    return t;
  }();
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegulationTables t;
  ReadRegulationStations(text, t);
  ReadRegulationTracks(text, t);
  ReadRegulationReasons(text, t);
  for (const RegulationStation& s : t.stations) {
    FUZZ_CHECK(s.code > 0);
    FUZZ_CHECK(s.name.find(' ') == std::string::npos && s.shortName.find('\t') == std::string::npos);
  }
  for (const RegulationReason& r : t.reasons) FUZZ_CHECK(!r.key.empty());
  const RegulationTexts texts{"src", "none", "!", "П", "ПП"};
  for (size_t from = 0; from <= text.size();) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(from, end - from);
    from = end + 1;
    WarningRecord w{};
    std::string reason;
    if (!ReadRegulationLine(line, Fixed(), texts, w, reason)) continue;
    FUZZ_CHECK(line.size() == 70 && (w.Flags & kRegulationFlag) != 0);
    FUZZ_CHECK(w.Vpas > 0 && w.Vpas == w.Vgr && w.Vgr == w.Vels);
    FUZZ_CHECK(w.Type == 1 || w.Type == 2);
    if (w.Type == 1) FUZZ_CHECK(w.DistanceFrom >= 0 && w.DistanceTo >= 0);
    FUZZ_CHECK(reason.rfind("src-", 0) == 0);
  }
  return 0;
}
