// A chosen station put into the order text.
#include "Dspr/OrderStations.h"

#include <memory>

#include "Net/DutyrollEncapsulation.h"

namespace {

// The typed name and the all-stations entry are both cut to this length before they are compared.
constexpr size_t kChosenChars = 47;

}  // namespace

// Copies the text with the name before each "?", then tries to put officers' names before the ">"
// that closes the field holding the marker. With "Abc" chosen, "<?>" becomes "<Abc ?>" and names
// holds offset 1, length 4. The early returns below keep that text.
StationInsertion InsertChosenStation(std::string_view text, std::string_view chosen, std::string_view marker,
                                     std::string_view allStationsEntry, const std::vector<int32_t>& stations,
                                     const std::function<int32_t(std::string_view)>& codeOf,
                                     const std::function<std::optional<std::string>(int32_t)>& officerOf) {
  const std::string_view name = chosen.substr(0, kChosenChars);
  const std::string inserted = std::string(name) + " ";
  StationInsertion out;
  // The name in front of every "?"; the marks stay, so that further
  // stations follow.
  for (const char c : text) {
    if (c == '?') {
      out.names.emplace_back(out.text.size(), inserted.size());
      out.text += inserted;
    }
    out.text += c;
  }
  // An empty officerOf is what DutyShiftOfficers gives when Init fails.
  if (marker.empty() || !officerOf) return out;
  const size_t at = out.text.find(marker);
  const size_t close = at == std::string::npos ? at : out.text.find('>', at + marker.size());
  if (close == std::string::npos) return out;
  // A field that already holds something before its ">" needs a separator; one that is still empty
  // does not.
  const std::string lead = close > 0 && out.text[close - 1] != '<' ? ", " : "";
  std::string collected;
  if (name == allStationsEntry.substr(0, kChosenChars)) {
    collected = lead;
    for (size_t i = 0; i < stations.size(); ++i) {
      const std::optional<std::string> officer = officerOf(stations[i]);
      if (!officer) continue;
      collected += *officer;
      if (i + 1 < stations.size()) collected += ", ";
    }
    out.allStations = true;
  } else {
    const int32_t code = codeOf ? codeOf(name) : 0;
    if (code == 0) return out;
    if (const std::optional<std::string> officer = officerOf(code)) collected = lead + *officer;
  }
  out.text.insert(close, collected);
  out.officersInserted = true;
  // The offsets were taken before the insertion, so those behind it would no longer fit.
  out.names.clear();
  return out;
}

// The returned function shares ownership of the duty object, so the object lives as long as the
// last copy of the function.
std::function<std::optional<std::string>(int32_t)> DutyShiftOfficers(int32_t silent) {
  auto duty = std::make_shared<CDutyrollEncapsulation>(silent);
  if (duty->Init() != 0) return {};
  duty->InitDutyroll();
  return [duty](int32_t code) -> std::optional<std::string> {
    std::string name;
    if (duty->GetCurrentDspWithInitials(name, code) != S_OK) return std::nullopt;
    return name;
  };
}

// If Init fails, both names stay as DutyShiftDispatchers sets them up.
DutyShiftDispatchers CurrentDutyShiftDispatchers(int32_t silent) {
  DutyShiftDispatchers names;
  CDutyrollEncapsulation duty(silent);
  if (duty.Init() != 0) return names;
  duty.InitDutyroll();
  duty.GetCurrentDncWithInitials(names.current);
  duty.GetPreviousDncWithInitials(names.previous);
  return names;
}
