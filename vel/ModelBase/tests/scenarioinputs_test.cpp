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

#include "Net/TeamFeature.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"

namespace {

namespace fs = std::filesystem;

// The store is one global object reached through ScenarioInputs(), so each test empties it before
// and after itself. The folder name depends only on the process number, so tests in one process
// reuse the same path, and removing it in TearDown keeps one test's log out of the next.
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
  // Everything not set here stays zero, so the input has no text, no list and no station. Such an
  // input can be stored and chosen, but it ends as failed when it fires.
  static ScenarioInput Input(int32_t due, int32_t link = 0) {
    ScenarioInput input{};
    input.Kind = kScenarioKindText;
    input.DueTime = due;
    input.Link = link;
    return input;
  }
  // Takes a position, not an identifier: identifiers begin at 1, so At(0) holds input 1 until the
  // store is sorted. The reference points at the stored record, so a test can change its state in
  // place.
  static ScenarioInput& At(uint32_t i) {
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    return inputs[i];
  }
  static uint32_t Count() { return qz_Vector(&ScenarioInputs().Inputs, sizeof(ScenarioInput)).Count(); }
  std::string Serious() const { return Log("serious.err"); }
  // A log that was never written reads as an empty string, so a search in it finds nothing.
  std::string Log(const char* name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path folder_;
};

TEST_F(ScenarioStore, NewInputsGetIdentifiersAndWaitingOnesCanBeReplaced) {
  // The second argument -1 asks for a new record; any other value used here is the identifier of
  // the record to replace.
  ASSERT_EQ(ScenarioInputPut(Input(100), -1), kScenarioPutDone);
  ASSERT_EQ(ScenarioInputPut(Input(200), -1), kScenarioPutDone);
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(At(0).Id, 1);
  EXPECT_EQ(qz::Value(At(1).Id), 2);
  EXPECT_EQ(At(0).State, kScenarioWaiting);

  // A replaceable state: the record is copied in whole, its old text freed.
  HeapBlock text = HeapAllocBlock(8);
  // Eight bytes are the seven letters and the closing zero when the source is in a one-byte
  // Cyrillic encoding.
  std::memcpy(HeapBlockData(text), "вводная", 8);
  At(0).Text = ScenarioTextAdopt(text);
  // Kept before the replacement, which overwrites the record and with it the only other copy of
  // the handle.
  const uint32_t oldText = At(0).Text;
  // Each put sets the state back to waiting, so the state under test has to be written again on
  // every pass. Only the first pass has a text to free, since the new record carries none.
  for (uint8_t state : {uint8_t{0}, uint8_t{3}, uint8_t{4}}) {
    At(0).State = state;
    ASSERT_EQ(ScenarioInputPut(Input(150, 0x5A), 1), kScenarioPutDone) << int{state};
    EXPECT_EQ(At(0).Id, 1);
    EXPECT_EQ(At(0).DueTime, 150);
    EXPECT_EQ(qz::Value(At(0).Link), 0x5A);
    EXPECT_EQ(At(0).State, kScenarioWaiting);
  }
  EXPECT_EQ(ScenarioTextBlock(oldText), nullptr);

  // In execution: untouched.
  At(1).State = 1;
  EXPECT_EQ(ScenarioInputPut(Input(999), 2), kScenarioInExecution);
  EXPECT_EQ(qz::Value(At(1).DueTime), 200);
  EXPECT_EQ(At(1).State, 1);
  // An identifier that is not held gives its own code and does not add a record.
  EXPECT_EQ(ScenarioInputPut(Input(999), 7), kScenarioNotInList);

  ScenarioInputsClear();
  EXPECT_EQ(Count(), 0u);
  // A cleared store has 0 here, while a refresh that finds nothing due sets -1.
  EXPECT_EQ(ScenarioInputs().NextDueId, 0);
  EXPECT_EQ(ScenarioInputs().NextDueTime, -1);
  ASSERT_EQ(ScenarioInputPut(Input(5), -1), kScenarioPutDone);
  EXPECT_EQ(At(0).Id, 1) << "identifiers start again after a clear";
}

TEST_F(ScenarioStore, TheNextDueInputIsTheEarliestWithinTenSeconds) {
  ScenarioInput found{};
  // An empty store gives false.
  EXPECT_FALSE(ScenarioInputNextDue(found, 1000));
  ScenarioInputPut(Input(989), -1);  // 1
  ScenarioInputPut(Input(995), -1);  // 2
  ScenarioInputPut(Input(990), -1);  // 3
  ScenarioInputPut(Input(990), -1);  // 4
  // At second 1000 the window reaches back to 990 inclusive: 989 is 11 s behind and is passed
  // over, 990 is exactly 10 s behind and counts.
  ASSERT_TRUE(ScenarioInputNextDue(found, 1000));
  EXPECT_EQ(found.Id, 3) << "989 is out of the window, the first of the 990s wins";
  At(2).State = 1;
  ASSERT_TRUE(ScenarioInputNextDue(found, 1000));
  EXPECT_EQ(found.Id, 4) << "only waiting inputs count";
  // The time 0 is 1000 s behind, yet the window does not apply to it.
  ScenarioInputPut(Input(0), -1);  // 5
  ASSERT_TRUE(ScenarioInputNextDue(found, 1000));
  EXPECT_EQ(found.Id, 5) << "an input without a time is always due first";

  // The comparator sorts by due time.
  {
    // The sort works on the store itself, so positions no longer follow identifiers: the due times
    // become 0, 989, 990, 990, 995.
    qz_VectorOf<ScenarioInput> inputs(&ScenarioInputs().Inputs);
    inputs.Sort(&ScenarioInputCompare);
    for (uint32_t i = 1; i < inputs.Count(); ++i) EXPECT_LE(qz::Value(inputs[i - 1].DueTime), qz::Value(inputs[i].DueTime));
    EXPECT_EQ(inputs[0].Id, 5);
    EXPECT_EQ(inputs[inputs.Count() - 1].Id, 2);
  }
  // The refresh takes its time from the model second and not from an argument, so this must be set
  // first.
  CurrentModelSecond() = 1000;
  ScenarioInputRefreshDue();
  EXPECT_EQ(ScenarioInputs().NextDueId, 5);
  EXPECT_EQ(ScenarioInputs().NextDueTime, 0);
  ScenarioInputsClear();
  ScenarioInputRefreshDue();
  EXPECT_EQ(ScenarioInputs().NextDueId, -1);
  EXPECT_EQ(ScenarioInputs().NextDueTime, -1);
}

TEST_F(ScenarioStore, TheDueInputFiresAtItsSecondAndAnOverdueOneIsLoggedOnce) {
  ScenarioInputPut(Input(500), -1);   // 1: more than 10 s behind when chosen
  ScenarioInputPut(Input(1000), -1);  // 2
  ScenarioInputPut(Input(2000), -1);  // 3
  CurrentModelSecond() = 1010;
  ScenarioInputRefreshDue();
  EXPECT_EQ(ScenarioInputs().NextDueId, 2) << "1000 is 10 s behind: still due";
  // Fires the input already chosen, then chooses the next one. Input 3 lies 990 s ahead and is
  // still chosen, so the window limits only how far behind an input may be.
  ScenarioInputsSecond(1010);
  EXPECT_EQ(At(1).State, kScenarioFailed) << "fired; without a text it fails";
  EXPECT_EQ(At(0).State, kScenarioWaiting) << "never fired";
  EXPECT_EQ(ScenarioInputs().NextDueId, 3);

  // Chosen as next due, an input fires at the first second at or after its
  // start however late that is.
  CurrentModelSecond() = 2100;
  // Input 3 is 100 s behind by now, but the window was applied when it was chosen and is not
  // applied again at firing.
  ScenarioInputsSecond(2100);
  EXPECT_EQ(At(2).State, kScenarioFailed);
  // Input 1 is still waiting in the store, but it is outside the window, so nothing is due.
  EXPECT_EQ(ScenarioInputs().NextDueId, -1);
  EXPECT_EQ(ScenarioInputs().NextDueTime, -1);
  const std::string log = Serious();
  // The time in the message is 1010, the second at which the input was first passed over. The
  // later choice at 2100 passes it over again without a second line.
  const size_t first = log.find("Вводная 1 с временем 500 пропущена: модельное время 1010");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Вводная 1", first + 1), std::string::npos) << "logged once";
}

// The text block of a handle as a string (without its zero).
std::string BlockText(uint32_t handle) {
  int32_t size = 0;
  const void* data = HeapBlockData(ScenarioTextBlock(handle), &size);
  if (data == nullptr) return "<none>";
  // The length is bounded by the block's size, so a block without a closing zero is not read past
  // its end.
  return std::string(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
}

// A settings file that names the scenario-input file "v.txt" beside it and
// gives the stations no ESR codes of their own (so nothing is shown).
class ScenarioFile : public ScenarioStore {
 protected:
  void SetUp() override {
    // The base goes first because it creates the folder that both files are written into.
    ScenarioStore::SetUp();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Write("ambrin.ini", "[вводные]\r\nфайл_вводные=" + (folder_ / "v.txt").string() + "\r\n");
    ASSERT_TRUE(ProfileSetFile((folder_ / "ambrin.ini").string().c_str()));
  }
  // Undoes the set-up in reverse: the settings file is given up before the base removes the folder
  // it lies in.
  void TearDown() override {
    ProfileSetFile("");
    SetExchangeMode(Exchange::Field);
    ::unsetenv("TZ");
    ::tzset();
    ScenarioStore::TearDown();
  }
  void Write(const char* name, const std::string& text) const {
    // Binary mode keeps the line ends as the test wrote them, which matters for texts that mix \r
    // and \n.
    std::ofstream out(folder_ / name, std::ios::binary);
    out << text;
  }
};

TEST_F(ScenarioFile, OnlyAWorkstationThatRunsTheModelLoadsTheFile) {
  // The second input has a kind the parser refuses, so a mode that loads the file ends with one
  // input and not two.
  Write("v.txt", "{-,5,ТКС,1[ab]}\r\n{-,5,ТЧС,1[cd]}");
  struct Case {
    Exchange mode;
    uint32_t inputs;
  } cases[] = {{Exchange::Local, 1}, {Exchange::Server, 1}, {Exchange::Pupil, 0}, {Exchange::Field, 0}};
  for (const Case& c : cases) {
    // Put in before each load to show that the store is emptied even in the modes that load
    // nothing.
    ScenarioInputPut(Input(5), -1);
    SetExchangeMode(c.mode);
    ScenarioInputsLoad();
    EXPECT_EQ(Count(), c.inputs) << static_cast<int>(c.mode) << ": the store is emptied first";
  }
  // The error of the second input is logged with the file, line and text.
  EXPECT_NE(Serious().find("v.txt\" строка 2:      неправильный тип вводной\n-,5,ТЧС,1[cd]"), std::string::npos)
      << Serious();
  // No file: nothing, silently.
  fs::remove(folder_ / "v.txt");
  SetExchangeMode(Exchange::Local);
  ScenarioInputsLoad();
  EXPECT_EQ(Count(), 0u);
}

TEST_F(ScenarioFile, AnInputsFieldsAndItsList) {
  // Identifiers follow the order in the file and the braces inside the comment do not count, so
  // the input with "-" is number 2 although the sort puts it first.
  const auto errors = ScenarioInputsParse(
      "/* a comment {-,5,ТКС,9[not an input]} */\r\n"
      "{01.03.05 10:00,5,ТКС,3[два слова]}\r\n"
      "{-,*,ТКС,3[x]} <1 -2 7> {\n 29.12.29 23:59 , -\r\n, ТКС ,\r\n 12 [a\rb]}");
  ASSERT_TRUE(errors.empty()) << errors.front().error.code;
  ASSERT_EQ(Count(), 3u);
  // Sorted by start: the "-" input first.
  const ScenarioInput& dash = At(0);
  EXPECT_EQ(dash.Id, 2);
  EXPECT_EQ(dash.DueTime, 0);
  // A "*" as duration stands for 365 days of 86400 s.
  EXPECT_EQ(dash.Duration, 31536000);
  EXPECT_EQ(dash.Station, 3);
  EXPECT_EQ(dash.Text, 0u) << "a text of one character is none";
  int32_t size = 0;
  const int32_t* orders = static_cast<const int32_t*>(HeapBlockData(ScenarioTextBlock(dash.Orders), &size));
  ASSERT_NE(orders, nullptr);
  // The list is kept as a block of 4-byte integers without a count, so three numbers make 12
  // bytes.
  ASSERT_EQ(size, 12);
  EXPECT_EQ(orders[0], 1);
  EXPECT_EQ(orders[1], -2);
  EXPECT_EQ(orders[2], 7);

  const ScenarioInput& first = At(1);
  EXPECT_EQ(qz::Value(first.Id), 1);
  EXPECT_EQ(qz::Value(first.Kind), kScenarioKindText);
  EXPECT_EQ(qz::Value(first.DueTime), 1109671200) << "1 March 2005 10:00";
  // The file gives minutes and the record holds seconds: 5 becomes 300.
  EXPECT_EQ(qz::Value(first.Duration), 300);
  EXPECT_EQ(qz::Value(first.Station), 3);
  // The parser adds "\n\r" to the text it stores.
  EXPECT_EQ(BlockText(first.Text), "два слова\n\r");
  EXPECT_EQ(qz::Value(first.Orders), 0u);
  EXPECT_EQ(first.State, kScenarioWaiting);

  // Blanks and line breaks before the text do not count; a carriage return
  // inside it is a blank; year 29 is 2029.
  const ScenarioInput& spread = At(2);
  EXPECT_EQ(qz::Value(spread.DueTime), 1893283140);
  // A "-" as duration gives 0, unlike the year that "*" gives.
  EXPECT_EQ(qz::Value(spread.Duration), 0);
  EXPECT_EQ(qz::Value(spread.Station), 12);
  EXPECT_EQ(BlockText(spread.Text), "a b\n\r");
  EXPECT_EQ(ScenarioInputs().NextDueId, 2) << "the next due is chosen at the end";
}

TEST_F(ScenarioFile, AnInputInErrorIsLeftOutAndTheRestLoads) {
  // Code 700 is for braces that do not match or hold nothing, 701 for a field that is too long,
  // 702 for the start, 703 for the kind, 704 for the numbers and the text. The duration 40000000
  // fits 32 bits by itself, but times 60 it is 2400000000, above 2147483647.
  struct Case {
    const char* text;
    int code;
    int line;
  } cases[] = {
      {"{30.02.05 10:00,5,ТКС,3[x]}", 702, 1},
      {"\n{&2,5,ТКС,1[ab]}", 702, 2},
      {"{01.03.05 10,5,ТКС,1[ab]}", 702, 1},
      {"{-,5,ТЧС,1[ab]}", 703, 1},
      {"{-,5}", 703, 1},
      {"{-,5,ТКС,1[ab}", 704, 1},
      {"{-,5,ТКС,1[]}", 704, 1},
      {"{-,99999999999,ТКС,1[ab]}", 704, 1},
      {"{-,40000000,ТКС,1[ab]}", 704, 1},
      {"{-,5,ТКС,99999999999[ab]}", 704, 1},
      {"{01.03.2005 10:00:00 xxxxxxxxx,5,ТКС,1[ab]}", 701, 1},
      {"{}", 700, 1},
      {"\n\n}", 700, 3},
      {"{-,5,ТКС,1[ab]", 700, 1},
  };
  // The leading line break puts the correct input on a line of its own. After the case without a
  // closing brace, its "{" arrives while an input is still open, and it must load all the same.
  const std::string good = "\n{-,5,ТКС,2[хорошая]}";
  for (const Case& c : cases) {
    ScenarioInputsClear();
    const auto errors = ScenarioInputsParse(std::string(c.text) + good);
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0].error.code, c.code) << c.text;
    EXPECT_EQ(errors[0].error.line, c.line) << c.text;
    EXPECT_FALSE(errors[0].error.text.empty()) << c.text;
    ASSERT_EQ(Count(), 1u) << c.text;
    EXPECT_EQ(BlockText(At(0).Text), "хорошая\n\r") << c.text;
  }
  // The input's errors keep the file's own texts, not the scenario phrases'
  // of the shared table at the same codes.
  ScenarioInputsClear();
  const auto badStart = ScenarioInputsParse("{30.02.05 10:00,5,ТКС,3[x]}");
  ASSERT_EQ(badStart.size(), 1u);
  EXPECT_EQ(badStart[0].error.text, "неправильное время начала вводной");
  // The message gives the file, the line and the reason, then the input's own source text without
  // its braces.
  EXPECT_EQ(ScenarioLoadErrorText("v.txt", badStart[0]),
            "\"v.txt\" строка 1: неправильное время начала вводной\n30.02.05 10:00,5,ТКС,3[x]");
  EXPECT_STREQ(ParseErrorTableText(702), "Ошибка разбора.Недопустимый тип поля.");
  // The end of the file inside an input.
  ScenarioInputsClear();
  const auto unended = ScenarioInputsParse(good + "\n{-,5,ТКС,1[ab]");
  ASSERT_EQ(unended.size(), 1u);
  EXPECT_EQ(unended[0].error.code, 700);
  EXPECT_EQ(unended[0].error.line, 3);
  EXPECT_EQ(Count(), 1u);

  // A list longer than its 255 characters leaves its input out.
  ScenarioInputsClear();
  // The input before the list is correct by itself, yet it is not stored: an input counts as read
  // only together with its list.
  const auto errors = ScenarioInputsParse("{-,5,ТКС,1[ab]}<" + std::string(256, '1') + ">" + good);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].error.code, 701);
  EXPECT_EQ(errors[0].input, "-,5,ТКС,1[ab]");
  EXPECT_EQ(ScenarioLoadErrorText("v.txt", errors[0]), "\"v.txt\" строка 1: Слишком длинное поле вводной\n-,5,ТКС,1[ab]");
  EXPECT_EQ(Count(), 1u);
}

TEST_F(ScenarioFile, FiringAndTheInputsThatFollowAnother) {
  // Input 2 has a text of one character, which counts as none, and input 3 has station 0. Inputs 4
  // and 5 form a chain behind input 1.
  ASSERT_TRUE(ScenarioInputsParse("{-,5,ТКС,1[ab]}{-,5,ТКС,1[x]}{-,5,ТКС,0[ab]}"
                                  "{&1,5,ТКС,1[cd]}{&4,5,ТКС,1[ef]}")
                  .empty());
  CurrentModelSecond() = 1000;
  // Without stations no input has an ESR code: carried out, nothing shown.
  EXPECT_EQ(ScenarioInputFire(1), kScenarioPutDone);
  // Input 1 is already carried out, but the answer is the same code as for one in execution.
  EXPECT_EQ(ScenarioInputFire(1), kScenarioInExecution) << "not twice";
  EXPECT_EQ(ScenarioInputFire(2), kScenarioImpossible) << "no text";
  EXPECT_EQ(ScenarioInputFire(3), kScenarioImpossible) << "no station";
  EXPECT_EQ(ScenarioInputFire(9), kScenarioNotInList);
  EXPECT_EQ(ScenarioInputSetState(9, kScenarioDone), kScenarioNotInList);
  // Looks up by identifier because parsing sorts the store. It returns a copy, so each check must
  // call it again to see a new state.
  auto byId = [&](int32_t id) -> ScenarioInput {
    for (uint32_t i = 0; i < Count(); ++i)
      if (At(i).Id == id) return At(i);
    return {};
  };
  EXPECT_EQ(byId(1).State, kScenarioDone);
  EXPECT_EQ(byId(2).State, kScenarioFailed);
  EXPECT_EQ(byId(3).State, kScenarioFailed);

  // Input 4 waited for input 1 and became due when 1 fired; input 5 waits
  // for 4, and 4 stays linked to 1's firing, not lost to 5's mark.
  EXPECT_EQ(qz::Value(byId(4).Link), 0);
  // The release clears the link and sets the due time to the model second of the firing.
  EXPECT_EQ(byId(4).DueTime, 1000);
  EXPECT_EQ(qz::Value(byId(5).Link), 4);
  EXPECT_EQ(byId(5).DueTime, kScenarioAfterAnother);
  // Input 5 is in the store, but while it is linked it is answered as if it were not.
  EXPECT_EQ(ScenarioInputFire(5), kScenarioNotInList) << "still waiting for 4";
  EXPECT_EQ(ScenarioInputs().NextDueId, 4);
  CurrentModelSecond() = 1001;
  // Firing input 4 releases input 5 in the same call, but 5 fires only on the next one: a call
  // fires at most one input here.
  ScenarioInputsSecond(1001);
  EXPECT_EQ(byId(4).State, kScenarioDone);
  EXPECT_EQ(ScenarioInputs().NextDueId, 5);
  CurrentModelSecond() = 1002;
  ScenarioInputsSecond(1002);
  EXPECT_EQ(byId(5).State, kScenarioDone);
  EXPECT_EQ(ScenarioInputs().NextDueId, -1);
}

TEST_F(ScenarioFile, InputsWithOneStartFireOnSuccessiveSeconds) {
  ASSERT_TRUE(ScenarioInputsParse("{01.03.05 10:00,5,ТКС,1[ab]}{01.03.05 10:00,5,ТКС,1[cd]}").empty());
  // Ten seconds before the common start, so the loop makes ten calls that must change nothing.
  CurrentModelSecond() = 1109671190;
  ScenarioInputRefreshDue();
  for (int32_t second = 1109671190; second < 1109671200; ++second) ScenarioInputsSecond(second);
  EXPECT_EQ(At(0).State + At(1).State, 0) << "nothing before its start";
  CurrentModelSecond() = 1109671200;
  ScenarioInputsSecond(1109671200);
  // The sum shows that exactly one has fired without fixing which of the two it is.
  EXPECT_EQ(At(0).State + At(1).State, kScenarioDone);
  CurrentModelSecond() = 1109671201;
  ScenarioInputsSecond(1109671201);
  EXPECT_EQ(At(0).State + At(1).State, 2 * kScenarioDone);
}

TEST_F(ScenarioStore, StartTimes) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Two-digit years from 30 on belong to the 1900s and those up to 29 to the 2000s, so 01.01.30 is
  // negative. Dates that do not exist are refused and not carried into the next month. After "&"
  // the number is taken as it stands, and a text without digits gives 0.
  struct Case {
    const char* text;
    int32_t seconds;
  } cases[] = {
      {"05.03.07 14:30", 1173105000},
      {"5/3/07,14.30\n", 1173105000},
      {"05.03.95 14:30", 794413800},
      {"01.01.29 00:00", 1861920000},
      {"01.01.30 00:00", -1262304000},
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
    // The parser gets a writable copy, not the literal.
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
  // Codes outside the table, on either side, share one text.
  EXPECT_STREQ(ScenarioInputErrorText(8), "       неизвестная ошибка");
  EXPECT_STREQ(ScenarioInputErrorText(-1), "       неизвестная ошибка");
  ScenarioInput input{};
  HeapBlock text = HeapAllocBlock(16);
  std::memcpy(HeapBlockData(text), "Закрыть перегон", 16);
  input.Text = ScenarioTextAdopt(text);
  // The call ends the process, so it runs in a child. The parent can check it only through the log
  // file the child leaves in the folder.
  EXPECT_EXIT(ScenarioInputFail(3, &input), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Log("system.err").find("     неправильный тип вводной Закрыть перегон"), std::string::npos);
  EXPECT_EXIT(ScenarioInputFail(5, nullptr), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Log("system.err").find("      вводных нет в списке  "), std::string::npos) << "a blank for no input";
}

TEST(WarningForms, ConstructorsAndTheTableEntry) {
  const WarningForm blank = NewWarningForm();
  for (uint8_t b : blank.bytes) ASSERT_EQ(b, 0);
  const WarningForm search = NewWarningSearchForm();
  int32_t flags = 0, value = 0;
  // Copied byte by byte because the offsets 51 and 93 are not multiples of four.
  std::memcpy(&flags, search.bytes + 51, 4);
  std::memcpy(&value, search.bytes + 93, 4);
  EXPECT_EQ(flags, 0x100);
  EXPECT_EQ(value, 1601);

  // The kind depends on which stations are set: both give 4, the first alone gives 1, and anything
  // else gives 2, even when both are zero.
  struct Case {
    int32_t first, second;
    uint8_t kind;
  } cases[] = {{12340, 12350, 4}, {12340, 0, 1}, {0, 12350, 2}, {0, 0, 2}};
  for (const Case& c : cases) {
    WarningForm form{};
    std::memcpy(form.bytes, &c.first, 4);
    std::memcpy(form.bytes + 4, &c.second, 4);
    const int32_t v15 = 77, v19 = -5;
    std::memcpy(form.bytes + 15, &v15, 4);
    std::memcpy(form.bytes + 19, &v19, 4);
    // A mark far behind the copied fields, to show that the entry carries the form's bytes at the
    // same offsets.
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
