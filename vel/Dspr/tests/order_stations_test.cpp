// A station chosen in the order dialog's station list: its name before
// every "?", and the duty officers after the recipients marker.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Dspr/OrderStations.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

TEST(OrderDialogStations, TheChosenStationAndItsOfficersGoIntoTheText) {
  LoadLanguage(25);
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  const std::string all = ResourceText(kTextAllStationsEntry).narrow;
  ASSERT_FALSE(all.empty());
  const std::map<int32_t, std::string> officers = {{1000, "Ефимов Е.Е."}, {2000, "Орлов О."}, {3000, "Жуков Ж."}};
  const auto officerOf = [&](int32_t code) -> std::optional<std::string> {
    const auto it = officers.find(code);
    return it == officers.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  const auto codeOf = [](std::string_view name) -> int32_t { return name == "Березино" ? 1000 : 0; };
  const struct {
    const char* what;
    std::string text, chosen;
    std::vector<int32_t> stations;
    bool wrapper;
    std::string result;
    bool officersInserted, allStations;
  } cases[] = {
      {"a field without marker", "<слово ?>", "A", {}, true, "<слово A ?>", false, false},
      {"two marks", "<? ?>", "A", {}, true, "<A ? A ?>", false, false},
      {"all stations, three officers", "Текст\r\n" + marker + "<>", all, {1000, 2000, 3000}, true,
       "Текст\r\n" + marker + "<Ефимов Е.Е., Орлов О., Жуков Ж.>", true, true},
      {"all stations, one without officer", marker + "<>", all, {1000, 4000, 3000}, true,
       marker + "<Ефимов Е.Е., Жуков Ж.>", true, true},
      {"one station after a name", marker + "<Иванов>", "Березино", {}, true, marker + "<Иванов, Ефимов Е.Е.>", true,
       false},
      {"an unknown station", marker + "<>", "Лесная", {}, true, marker + "<>", false, false},
      {"no duty-shift wrapper", marker + "<?>", "Березино", {}, false, marker + "<Березино ?>", false, false},
      {"a marker without '>'", marker + "<", "Березино", {}, true, marker + "<", false, false},
  };
  for (const auto& c : cases) {
    const StationInsertion r = InsertChosenStation(c.text, c.chosen, marker, all, c.stations, codeOf,
                                                   c.wrapper ? std::function(officerOf) : nullptr);
    EXPECT_EQ(r.text, c.result) << c.what;
    EXPECT_EQ(r.officersInserted, c.officersInserted) << c.what;
    EXPECT_EQ(r.allStations, c.allStations) << c.what;
  }
  // The names put before the marks are painted in the field colour.
  const StationInsertion r = InsertChosenStation("<? ?>", "A", marker, all, {}, codeOf, nullptr);
  EXPECT_EQ(r.names, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {5, 2}}));
  // Only the first 47 characters of the chosen row count.
  EXPECT_EQ(InsertChosenStation("?", std::string(60, 'x'), marker, all, {}, codeOf, nullptr).text,
            std::string(47, 'x') + " ?");
}

}  // namespace
