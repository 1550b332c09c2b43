// The scenario-input store: identifiers, replacement, the next due input
// with its window, the overdue ones in the error log, the start times, the
// failure stop and the warning forms.
#include "Simulate/ScenarioInputs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

// The store outlives a single test, so it is cleared before and after each one; the tests can then
// count on identifiers starting at 1. The error log goes to a temporary folder named after the
// process, where Log reads it back.
class ScenarioStore : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("scenario-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    SetErrorFolder(folder_.string());
    ScenarioInputsClear();
  }
  void TearDown() override {
    ScenarioInputsClear();
    fs::remove_all(folder_);
  }
  // Text stays 0, so putting such an input over one with a text also drops that text. The last
  // argument is a marker byte that shows whether the record was copied.
  static ScenarioInput Input(int32_t due, uint8_t last = 0) {
    ScenarioInput input{};
    input.DueTime = due;
    input.Last = last;
    return input;
  }
  // The reference leads into the stored list, which lets a test set a State directly, without an
  // executor.
  static ScenarioInput& At(uint32_t i) {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    return inputs[i];
  }
  static uint32_t Count() { return qz_Vector(&ScenarioInputs().Inputs, sizeof(ScenarioInput)).Count(); }
  std::string Serious() const { return Log("serious.err"); }
  // A file that does not exist reads as an empty string, so a test can also check that nothing was
  // logged.
  std::string Log(const char* name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path folder_;
};

TEST_F(ScenarioStore, NewInputsGetIdentifiersAndWaitingOnesCanBeReplaced) {
  ASSERT_EQ(ScenarioInputPut(Input(100), -1), kScenarioPutDone);
  ASSERT_EQ(ScenarioInputPut(Input(200), -1), kScenarioPutDone);
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(At(0).Id, 1);
  EXPECT_EQ(qz::Value(At(1).Id), 2);
  EXPECT_EQ(At(0).State, kScenarioWaiting);

  // A replaceable state: the record is copied in whole, its old text freed.
  HeapBlock text = HeapAllocBlock(8);
  std::memcpy(HeapBlockData(text), "вводная", 8);
  At(0).Text = ScenarioTextAdopt(text);
  // The handle is kept aside because the replacement overwrites the record's Text with 0.
  const uint32_t oldText = At(0).Text;
  // Only the first round has an old text to free; after that both sides hold handle 0.
  for (uint8_t state : {uint8_t{0}, uint8_t{3}, uint8_t{4}}) {
    At(0).State = state;
    ASSERT_EQ(ScenarioInputPut(Input(150, 0x5A), 1), kScenarioPutDone) << int{state};
    EXPECT_EQ(At(0).Id, 1);
    EXPECT_EQ(At(0).DueTime, 150);
    EXPECT_EQ(At(0).Last, 0x5A);
    EXPECT_EQ(At(0).State, kScenarioWaiting);
  }
  EXPECT_EQ(ScenarioTextBlock(oldText), nullptr);

  // In execution: untouched.
  At(1).State = 1;
  // Input 2 is now in state 1, so the put is refused and its due time stays 200.
  EXPECT_EQ(ScenarioInputPut(Input(999), 2), kScenarioInExecution);
  EXPECT_EQ(qz::Value(At(1).DueTime), 200);
  EXPECT_EQ(At(1).State, 1);
  // Only identifiers 1 and 2 were given out, so 7 is not found.
  EXPECT_EQ(ScenarioInputPut(Input(999), 7), kScenarioNotInList);

  ScenarioInputsClear();
  EXPECT_EQ(Count(), 0u);
  // A clear leaves 0 here, unlike a refresh that finds nothing, which stores -1.
  EXPECT_EQ(ScenarioInputs().NextDueId, 0);
  EXPECT_EQ(ScenarioInputs().NextDueTime, -1);
  ASSERT_EQ(ScenarioInputPut(Input(5), -1), kScenarioPutDone);
  EXPECT_EQ(At(0).Id, 1) << "identifiers start again after a clear";
}

TEST_F(ScenarioStore, TheNextDueInputIsTheEarliestWithinTenSeconds) {
  ScenarioInput found{};
  EXPECT_FALSE(ScenarioInputNextDue(found, 1000));
  ScenarioInputPut(Input(989), -1);  // 1
  ScenarioInputPut(Input(995), -1);  // 2
  ScenarioInputPut(Input(990), -1);  // 3
  ScenarioInputPut(Input(990), -1);  // 4
  // At 1000 the limit is 990: 989 + 10 = 999 has passed, 990 + 10 = 1000 just holds. Inputs 3 and
  // 4 share the earliest time left, ahead of 995.
  ASSERT_TRUE(ScenarioInputNextDue(found, 1000));
  EXPECT_EQ(found.Id, 3) << "989 is out of the window, the first of the 990s wins";
  // Position 2 holds identifier 3, so taking it out of waiting leaves 4 as the earliest.
  At(2).State = 1;
  ASSERT_TRUE(ScenarioInputNextDue(found, 1000));
  EXPECT_EQ(found.Id, 4) << "only waiting inputs count";
  ScenarioInputPut(Input(0), -1);  // 5
  ASSERT_TRUE(ScenarioInputNextDue(found, 1000));
  EXPECT_EQ(found.Id, 5) << "an input without a time is always due first";

  // The comparator sorts by due time.
  {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    // The sort reorders the stored list itself to 0, 989, 990, 990, 995, which puts input 5 first
    // and input 2 last. The order of the two equal times is not checked.
    inputs.Sort(&ScenarioInputCompare);
    for (uint32_t i = 1; i < inputs.Count(); ++i) EXPECT_LE(qz::Value(inputs[i - 1].DueTime), qz::Value(inputs[i].DueTime));
    EXPECT_EQ(inputs[0].Id, 5);
    EXPECT_EQ(inputs[inputs.Count() - 1].Id, 2);
  }
  // The refresh takes the time from ModelSecond and not from an argument.
  ModelSecond() = 1000;
  ScenarioInputRefreshDue();
  EXPECT_EQ(ScenarioInputs().NextDueId, 5);
  EXPECT_EQ(ScenarioInputs().NextDueTime, 0);
  ScenarioInputsClear();
  // With the list empty, the refresh must replace the values left by the clear with -1.
  ScenarioInputRefreshDue();
  EXPECT_EQ(ScenarioInputs().NextDueId, -1);
  EXPECT_EQ(ScenarioInputs().NextDueTime, -1);
}

TEST_F(ScenarioStore, AnOverdueInputIsLoggedOnceAtTheSecond) {
  ScenarioInputPut(Input(1000), -1);
  ScenarioInputPut(Input(2000), -1);
  ScenarioInputsSecond(1010);
  // ScenarioInputsSecond ignores its argument, so the clock itself has to be set before each call
  // whose result is checked. At 1010 the input due at 1000 is on the last second of its window.
  ModelSecond() = 1010;
  ScenarioInputsSecond(1010);
  EXPECT_EQ(ScenarioInputs().NextDueId, 1);
  EXPECT_EQ(Serious().find("Вводная"), std::string::npos);

  ModelSecond() = 1011;
  ScenarioInputsSecond(1011);
  // The second refresh past the window finds input 1 still waiting and still overdue; it must not
  // add another line.
  ModelSecond() = 1012;
  ScenarioInputsSecond(1012);
  // Input 1 keeps its waiting state but is no longer a candidate, so the input due at 2000 is
  // next.
  EXPECT_EQ(ScenarioInputs().NextDueId, 2);
  const std::string log = Serious();
  const size_t first = log.find("Вводная 1 с временем 1000 пропущена: модельное время 1011");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Вводная 1", first + 1), std::string::npos) << "logged once";
}

TEST_F(ScenarioStore, StartTimes) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The expected seconds hold for UTC, which is why the time zone is set first. 31.02, minute 60
  // and day 00 are dates that mktime would roll over, to 3 March, 15:00 and 28 February; they must
  // be refused instead.
  struct Case {
    const char* text;
    int32_t seconds;
  } cases[] = {
      {"05.03.07 14:30", 1173105000},
      {"5/3/07,14.30\n", 1173105000},
      {"05.03.95 14:30", 794413800},
      {"31.02.07 10:00", kScenarioTimeInvalid},
      {"05.03.07 14:60", kScenarioTimeInvalid},
      {"00.03.07 10:00", kScenarioTimeInvalid},
      {"&3600", 3600},
      {"x&42 10:00", 42},
      {"-", 0},
      {"--.--.-- 10:00", 0},
      {"", 0},
      {"   ", 0},
  };
  for (const Case& c : cases) {
    // The parser writes terminators into its text, so it gets a copy and not the string literal.
    char text[64];
    std::strcpy(text, c.text);
    EXPECT_EQ(ParseScenarioTime(text), c.seconds) << c.text;
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(ScenarioStore, AFailureStopsWithTheCodesTextAndTheInputs) {
  EXPECT_STREQ(ScenarioInputErrorText(2), "неправильное время начала вводной");
  EXPECT_STREQ(ScenarioInputErrorText(6), " вводная поставлена в реализацию");
  // Code 8 has no text of its own, so it gets the same answer as a code outside the range.
  EXPECT_STREQ(ScenarioInputErrorText(8), "       неизвестная ошибка");
  EXPECT_STREQ(ScenarioInputErrorText(-1), "       неизвестная ошибка");
  ScenarioInput input{};
  HeapBlock text = HeapAllocBlock(16);
  std::memcpy(HeapBlockData(text), "Закрыть перегон", 16);
  input.Text = ScenarioTextAdopt(text);
  // The call ends the process, so it runs in a child; the test goes on and reads the log file the
  // child wrote.
  EXPECT_EXIT(ScenarioInputFail(3, &input), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Log("system.err").find("     неправильный тип вводной Закрыть перегон"), std::string::npos);
  EXPECT_EXIT(ScenarioInputFail(5, nullptr), ::testing::ExitedWithCode(1), "");
  // The two blanks at the end are the one between the two parts of the format and the one that
  // stands for a missing input.
  EXPECT_NE(Log("system.err").find("      вводных нет в списке  "), std::string::npos) << "a blank for no input";
}

TEST(WarningForms, ConstructorsAndTheTableEntry) {
  const WarningForm blank = NewWarningForm();
  for (uint8_t b : blank.bytes) ASSERT_EQ(b, 0);
  const WarningForm search = NewWarningSearchForm();
  int32_t flags = 0, value = 0;
  std::memcpy(&flags, search.bytes + 51, 4);
  std::memcpy(&value, search.bytes + 93, 4);
  EXPECT_EQ(flags, 0x100);
  EXPECT_EQ(value, 1601);

  // The last case shows that a first station of 0 decides alone: the kind is 2 even without a
  // second station.
  struct Case {
    int32_t first, second;
    uint8_t kind;
  } cases[] = {{12340, 12350, 4}, {12340, 0, 1}, {0, 12350, 2}, {0, 0, 2}};
  for (const Case& c : cases) {
    WarningForm form{};
    std::memcpy(form.bytes, &c.first, 4);
    std::memcpy(form.bytes + 4, &c.second, 4);
    // Two different values, one of them negative, show that the fields at 15 and 19 are not
    // swapped and keep their sign.
    const int32_t v15 = 77, v19 = -5;
    std::memcpy(form.bytes + 15, &v15, 4);
    std::memcpy(form.bytes + 19, &v19, 4);
    // Byte 96 lies beyond the fields read one by one, so it arrives only if the form itself is
    // copied that far.
    form.bytes[96] = 0xEE;
    const WarningTableEntry entry = WarningTableEntryFromForm(form);
    EXPECT_EQ(entry.kind, c.kind) << c.first << " " << c.second;
    EXPECT_EQ(qz::Value(entry.firstStation), qz::Value(c.first));
    EXPECT_EQ(qz::Value(entry.secondStation), qz::Value(c.second));
    EXPECT_EQ(qz::Value(entry.value15), 77);
    EXPECT_EQ(qz::Value(entry.value19), -5);
    EXPECT_EQ(entry.form[96], 0xEE);
  }
}

}  // namespace
