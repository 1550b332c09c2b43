// A station chosen in the order dialog's station list: its name before
// every "?", and the duty officers after the recipients marker.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Dspr/OrderStations.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"


namespace {

// The name and a space go before each "?", which itself stays, so "<слово ?>" becomes "<слово A
// ?>". Officers go before the ">" of the field after the marker, with a comma only where a name
// already stands. A station without an officer is left out together with its comma, and without a
// closing ">" nothing is put in.
TEST(OrderDialogStations, TheChosenStationAndItsOfficersGoIntoTheText) {
  LoadLanguage(25);
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  const std::string all = ResourceText(kTextAllStationsEntry).narrow;
  ASSERT_FALSE(all.empty());
  const std::map<int32_t, std::string> officers = {{1000, "Ефимов Е.Е."}, {2000, "Орлов О."}, {3000, "Жуков Ж."}};
  // An empty result means that the station has no officer, as for code 4000 below.
  const auto officerOf = [&](int32_t code) -> std::optional<std::string> {
    const auto it = officers.find(code);
    return it == officers.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  // Names it does not know give 0, a code without an officer, so "Лесная" leaves the text
  // unchanged.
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
    // A null function stands for the absent duty-shift component: then no officer is put in, and
    // only the marks get the station's name.
    const StationInsertion r = InsertChosenStation(c.text, c.chosen, marker, all, c.stations, codeOf,
                                                   c.wrapper ? std::function(officerOf) : nullptr);
    EXPECT_EQ(r.text, c.result) << c.what;
    EXPECT_EQ(r.officersInserted, c.officersInserted) << c.what;
    EXPECT_EQ(r.allStations, c.allStations) << c.what;
  }
  // The names put before the marks are painted in the field colour.
  const StationInsertion r = InsertChosenStation("<? ?>", "A", marker, all, {}, codeOf, nullptr);
  // Each pair is a position in the new text and a length. In "<A ? A ?>" the names stand at 1 and
  // 5, and the length of 2 includes the space put after each.
  EXPECT_EQ(r.names, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {5, 2}}));
  // Only the first 47 characters of the chosen row count.
  EXPECT_EQ(InsertChosenStation("?", std::string(60, 'x'), marker, all, {}, codeOf, nullptr).text,
            std::string(47, 'x') + " ?");
}


// One byte of length comes before the characters, so a text here may have at most 255 bytes.
std::string Str(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
// The number's four bytes in the machine's own order; Count does the same with two.
std::string Int(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Count(uint16_t n) { return std::string(reinterpret_cast<const char*>(&n), 2); }

// The names come from the real duty-shift component, registered by the
// real regsvr in a registry of the test's own, over a real duty file.
TEST(OrderDialogStations, TheNamesComeFromTheDutyShiftComponent) {
  GameSlots game;
  game.Install();
  LoadLanguage(25);
  testsupport::TempFolder folder{"vel-order-duty"};
  const testsupport::ScopedEnv config("VEL_CONFIG_DIR", (folder / "config").string());
  // The log outlives a single test, so it is emptied before boxes are counted.
  wl::testing::BoxLog().clear();
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  // A count comes before each list: two numbered dispatchers, then one station with its code 1000,
  // then that station's one officer. A count that does not match its list would shift everything
  // read after it.
  folder.Write("relief.dat", Str("Dutyroll") + Count(2) + Int(1) + Str("Aaaa Bbbb Cccc") + Int(2) + Str("Dddd") +
                                 Count(1) + Int(1000) + Str("Березино") + Count(1) + Int(1) +
                                 Str("Ефимов Ефим Ефимович"));
  ASSERT_TRUE(ProfileSetFile(folder.Write("ambrin.ini", "[Файлы]\r\nRelief=" + (folder / "relief.dat").string() +
                                                            "\r\n").c_str()));
  // Not registered: no names, and the box only when not silent.
  EXPECT_FALSE(DutyShiftOfficers(1));
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  // The same call with 0 instead of 1 is the one that shows a box.
  EXPECT_FALSE(DutyShiftOfficers(0));
  EXPECT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(CurrentDutyShiftDispatchers(1).current, "");

  std::string output;
  // Everything below needs the registration, so the test stops if it fails and shows the tool's
  // output.
  ASSERT_EQ(testsupport::RunRegsvr({VEL_DUTYROLL_PATH}, output), 0) << output;
  const auto officers = DutyShiftOfficers(0);
  ASSERT_TRUE(officers);
  // The full name is shortened to the surname and initials.
  EXPECT_EQ(officers(1000), std::optional<std::string>("Ефимов Е.Е."));
  EXPECT_EQ(officers(2000), std::nullopt);
  const DutyShiftDispatchers dispatchers = CurrentDutyShiftDispatchers(0);
  // Dispatcher 1 is the current one and 2 the previous one. A name of a single word, such as
  // "Dddd", stays whole.
  EXPECT_EQ(dispatchers.current, "Aaaa B.C.");
  EXPECT_EQ(dispatchers.previous, "Dddd");
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  const auto codeOf = [](std::string_view name) -> int32_t { return name == "Березино" ? 1000 : 0; };
  // The component's own lookup takes the place of the map used in the test above.
  EXPECT_EQ(InsertChosenStation(marker + "<>", "Березино", marker, "", {}, codeOf, officers).text,
            marker + "<Ефимов Е.Е.>");
  // The hook and the log are shared by the whole program, so they are put back for the tests that
  // follow.
  wl::testing::SetMessageBoxHook(nullptr);
  wl::testing::BoxLog().clear();
}

}  // namespace
