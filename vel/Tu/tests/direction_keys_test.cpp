// The switch-direction telesignal keys of signal commands: which objects a
// command pulses and sets, by its key and that of its first sub-command.
#include <gtest/gtest.h>

#include <map>

#include "Tu/TuDirectionKeys.h"
#include "tu_fixture.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

using Steps = std::vector<TuTelesignalStep>;

class DirectionKeys : public ::testing::Test {
 protected:
  DirectionKeys() {
    LoadLanguage(25);
    // Station 3's table: the command "sub" (number 2) that a signal command
    // may run after itself.
    ConvertTuTables(system_, {tutest::Station("Три", 3, {tutest::Command(2, "sub")}, "")}, std::nullopt, 1104);
    system_.ready = true;
  }
  // The keys by the record's name.
  TuKeyOf Keys() const {
    return [this](const TuCommand& r) {
      const auto it = keys_.find(r.name);
      return it == keys_.end() ? TuSignalKey{} : it->second;
    };
  }
  static std::string Pulse(bool a) { return std::string(ResourceText(a ? kTextTuPulseA : kTextTuPulseB).narrow) + '\x03'; }

  TuSystem system_;
  std::map<std::string, TuSignalKey> keys_;
};

TEST_F(DirectionKeys, AKeyPulsesAndSetsTheDirectionItsFlagAndValueSelect) {
  const TuCommand main = tutest::Command(1, "main");
  struct Case {
    int flag;
    int16_t direction;
    bool directionA;  // else B
    bool any;
  } cases[] = {{0, 0, true, true}, {1, 1, true, true}, {0, 1, false, true}, {1, 0, false, true}, {0, 2, false, false}};
  for (const Case& c : cases) {
    keys_["main"] = {true, 3, c.flag, c.direction};
    const Steps pulse = TuDirectionPulseSteps(system_, main, Keys());
    const Steps set = TuDirectionSetSteps(system_, main, Keys());
    if (!c.any) {
      EXPECT_TRUE(pulse.empty() && set.empty()) << c.direction;
      continue;
    }
    EXPECT_EQ(pulse, (Steps{{Pulse(c.directionA), 1}, {Pulse(c.directionA), 0}})) << c.flag << c.direction;
    EXPECT_EQ(set, (Steps{{std::string(c.directionA ? "TSTNCH" : "TSTCH") + '\x03', 1}})) << c.flag << c.direction;
  }
  keys_["main"] = {false, 3, 0, 0};
  EXPECT_TRUE(TuDirectionPulseSteps(system_, main, Keys()).empty()) << "a key that is not valid";
}

TEST_F(DirectionKeys, ASignalCommandWithAnEqualFirstSubCommandGivesBothDirections) {
  TuCommand main = tutest::Command(1, "main");
  main.subCommands[0][0] = 3;
  main.subCommands[0][1] = 2;
  keys_["main"] = {true, 3, 1, 0};
  keys_["sub"] = {true, 3, 0, 0};
  const Steps both = {{"TSTNCH\x03", 1}, {"TSTCH\x03", 1}};
  EXPECT_EQ(TuDirectionSetSteps(system_, main, Keys()), both);
  EXPECT_EQ(TuDirectionPulseSteps(system_, main, Keys()).size(), 4u);
  // Not when the sub-commands run first, when the main key's flag is
  // clear, or when the sub-command's key differs or has its flag set.
  TuCommand first = main;
  first.order = 1;
  EXPECT_EQ(TuDirectionSetSteps(system_, first, Keys()).size(), 1u);
  keys_["sub"] = {true, 3, 1, 0};
  EXPECT_EQ(TuDirectionSetSteps(system_, main, Keys()).size(), 1u);
  keys_["sub"] = {true, 3, 0, 1};
  EXPECT_EQ(TuDirectionSetSteps(system_, main, Keys()).size(), 1u);
  keys_["sub"] = {true, 3, 0, 0};
  keys_["main"] = {true, 3, 0, 0};
  EXPECT_EQ(TuDirectionSetSteps(system_, main, Keys()), (Steps{{"TSTNCH\x03", 1}}));
}

}  // namespace
