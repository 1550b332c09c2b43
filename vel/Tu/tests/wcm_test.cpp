// The command-window description files: their lines, the layout of their
// windows and the messages of their faults, on the sample polygon.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Se/ObjectTable.h"
#include "Tu/TuLoading.h"
#include "Se/composition/StationLoading.h"
#include "Tu/TuSystem.h"
#include "Tu/TuWcm.h"
#include "sample_fixture.h"
#include "wl/lang.h"

namespace {

// The files are written in code page 866; the tests' texts are 1251.
std::string To866(const std::string& text) {
  std::string out = text;
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    // The letters keep their order but lie in two runs: А to п (0xC0 to 0xEF) move down by 0x40, р
    // to я (0xF0 and up) by 0x10, so А 0xC0 becomes 0x80 and я 0xFF becomes 0xEF. Lower bytes pass
    // unchanged, so a test text may hold only ASCII and these letters.
    if (c >= 0xC0 && c <= 0xEF) ch = char(c - 0x40);
    else if (c >= 0xF0) ch = char(c - 0x10);
  }
  return out;
}

// The set-up reads the sample and its object table but leaves telecontrol unstarted, so that a
// test can first put description files where the start looks for them.
class WcmTest : public SampleFixture {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    words_ = ProgramWcmWords();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"));
    LoadObjectTable(false);
  }
  // A window block of Березино with the given lines.
  static std::string Block(const std::string& lines) { return "{\r\nСтанция: Березино\r\n" + lines + "}\r\n"; }
  // Takes 1251 text and parses it as file content in 866. Station names are looked up in the
  // telecontrol system's table, so the system is started here on the first call; later calls in
  // the same test use it as it is.
  WcmFile Parse(const std::string& text) {
    TuSystem& system = TheTuSystem();
    if (!system.ready) InitTelecontrol();
    return ParseWcmFile(To866(text), words_, TuWcmStations(system));
  }
  // Keeps the order of the messages, so a comparison with an expected list checks their sequence
  // as well as their number.
  static std::vector<uint32_t> Ids(const WcmFile& f) {
    std::vector<uint32_t> ids;
    for (const WcmMessage& m : f.messages) ids.push_back(m.id);
    return ids;
  }
  WcmWords words_;
};

// The expected kind, place and size of one element, compared by index with the window's elements.
struct Box {
  WcmElementKind kind;
  int32_t x, y, width, height;
};

TEST_F(WcmTest, KeysLabelsAndGroupsArePlacedByColumnAndRow) {
  using K = WcmElementKind;
  // The cases share the default key of 36 by 12. Alone in column 1, row 1 it stands at 2, 2; under
  // a group it moves to 6, 10 to leave room for the frame and its title. A second row lies 15
  // lower, the key's 12 and a gap of 3.
  const struct {
    const char* name;
    std::string lines;
    std::vector<Box> boxes;
  } cases[] = {
      {"keys without groups", "Кнопка: 1, 1, Ч, 1\r\nКнопка: 3, 1, Н, 2\r\n", {{K::Key, 2, 2, 36, 12}, {K::Key, 85, 2, 36, 12}}},
      {"one group over columns 1 and 2", "Группа: 1, 2, Вход\r\nКнопка: 1, 1, Ч, 1\r\n",
       {{K::Group, 3, 1, 81, 12 + 13}, {K::Key, 6, 10, 36, 12}}},
      {"a label three keys wide", "Надпись: 1, 1, Вход*3\r\n", {{K::Label, 1, 2, 121, 8}}},
      {"a key below a key", "Кнопка: 1, 1, Ч, 1\r\nКнопка: 1, 2, Н, 2\r\n",
       {{K::Key, 2, 2, 36, 12}, {K::Key, 2, 2 + 15, 36, 12}}},
      {"a bigger key and wider gaps", "РазмерКнопки: 20, 10\r\nИнтервалы: 4, 4, 6\r\nКнопка: 2, 1, Ч, 1\r\n",
       {{K::Key, 4 + 24 - (8 - 6), 2, 20, 10}}},
  };
  for (const auto& c : cases) {
    const WcmFile f = Parse(Block(c.lines));
    // Asserted, not expected: the next line takes the first window, which must exist.
    ASSERT_EQ(f.windows.size(), 1u) << c.name;
    const WcmWindow& w = f.windows[0];
    EXPECT_EQ(w.station, 1) << c.name;
    ASSERT_EQ(w.elements.size(), c.boxes.size()) << c.name;
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      const WcmElement& e = w.elements[i];
      const Box& b = c.boxes[i];
      EXPECT_EQ(e.kind, b.kind) << c.name << " " << i;
      EXPECT_EQ(e.x, b.x) << c.name << " " << i;
      EXPECT_EQ(e.y, b.y) << c.name << " " << i;
      EXPECT_EQ(e.width, b.width) << c.name << " " << i;
      EXPECT_EQ(e.height, b.height) << c.name << " " << i;
    }
  }
}

TEST_F(WcmTest, TextsAreCutAndTheWindowKeepsItsSizeAndCounts) {
  // In 1251 each Г is one byte, so the title is 45 bytes long, six more than the 39 that are kept.
  const std::string title(45, 'Г');
  const WcmFile f = Parse(Block("Группа: 1, 1, " + title + "\r\nКнопка: 1, 1, Ч  вход , 1 // комментарий\r\n"
                                "ЗначенияОкна: 5, -6, 7\r\nФлагиОкна: 1, 0, 1\r\n"));
  ASSERT_EQ(f.windows.size(), 1u);
  const WcmWindow& w = f.windows[0];
  ASSERT_EQ(w.elements.size(), 2u);
  // The parsed text is compared in 1251 although the input was 866: the parser converts it back.
  EXPECT_EQ(w.elements[0].text, std::string(39, 'Г'));
  // Blanks around the text go, the two inside it stay.
  EXPECT_EQ(w.elements[1].text, "Ч  вход");
  // The comment behind the number is cut off before the number is read.
  EXPECT_EQ(w.elements[1].command, 1);
  EXPECT_EQ(w.groups, 1);
  EXPECT_EQ(w.keys, 1);
  EXPECT_EQ(w.labels, 0);
  EXPECT_EQ(w.values, (std::array<int32_t, 3>{5, -6, 7}));
  // Three flags are given; the fourth stays 0.
  EXPECT_EQ(w.flags, (std::array<uint8_t, 4>{1, 0, 1, 0}));
  // Key right edge 6 + 36; with a group: (2·3 − 1 + 1) + 3 + 42 wide,
  // one row of 12 and 18 high.
  EXPECT_EQ(w.width, 6 + 3 + 42);
  EXPECT_EQ(w.height, 12 + 18);
}

TEST_F(WcmTest, ABadLineGivesItsMessageAndTheRestOfTheFileIsUsed) {
  const struct {
    const char* name;
    std::string text;
    // The expected messages in file order. 1000 is refused for its form and its key dropped, while
    // 999 is well formed but not in the table: it gives another message and the key stays.
    std::vector<uint32_t> ids;
    // The elements are those of the last window. Keys in one place or with one command are
    // reported and still kept, so both count.
    size_t windows, elements;
  } cases[] = {
      {"four-digit command", Block("Кнопка: 1, 1, Ч, 1000\r\nКнопка: 2, 1, Н, 1\r\n"), {kTextWcmCommandNumber}, 1, 1},
      {"last column before first", Block("Группа: 3, 2, Вход\r\nКнопка: 1, 1, Ч, 1\r\n"), {kTextWcmGroupOrder}, 1, 1},
      {"two keys in one place", Block("Кнопка: 1, 1, Ч, 1\r\nКнопка: 1, 1, Н, 2\r\n"), {kTextWcmSamePlace}, 1, 2},
      {"two plain labels in one place", Block("Надпись: 1, 1, А\r\nНадпись: 1, 1, Б\r\n"), {}, 1, 2},
      {"a wide label over a key", Block("Надпись: 1, 1, А*2\r\nКнопка: 2, 1, Ч, 1\r\n"), {kTextWcmSamePlace}, 1, 2},
      {"no station", "{\r\nКнопка: 1, 1, Ч, 1\r\n}\r\n" + Block("Кнопка: 1, 1, Ч, 1\r\n"), {kTextWcmNoStation}, 1, 1},
      {"unknown station", "{\r\nСтанция: Нигде\r\nКнопка: 1, 1, Ч, 1\r\n}\r\n", {kTextWcmNoStation}, 0, 0},
      {"unknown keyword", Block("Кнопко: 1, 1, Ч, 1\r\nбез двоеточия\r\n"), {kTextWcmUnknownKeyword, kTextWcmUnknownKeyword}, 1, 0},
      {"a second key size", Block("РазмерКнопки: 30, 10\r\nРазмерКнопки: 20, 10\r\n"), {kTextWcmStrayItem}, 1, 0},
      {"a command not in the table", Block("Кнопка: 1, 1, Ч, 999\r\n"), {kTextWcmNoCommand}, 1, 1},
      {"one command on two keys", Block("Кнопка: 1, 1, Ч, 1\r\nКнопка: 2, 1, Н, 1\r\n"), {kTextWcmDuplicate}, 1, 2},
      {"zero and three-digit fields", Block("Кнопка: 0, 1, Ч, 1\r\nКнопка: 1, 100, Ч, 1\r\nНадпись: 1, 1, \r\n"),
       {kTextWcmColumn, kTextWcmRow, kTextWcmText}, 1, 0},
      {"flags other than 0 and 1", Block("ФлагиОкна: 1, 2\r\nФлагиОкна: 1, 0, 0, 0, 1\r\n"), {kTextWcmFlags, kTextWcmFlags}, 1, 0},
      {"lines outside blocks and comments", "Кнопка: 1, 1, Ч, 1000\r\n; x\r\n" + Block("// Кнопка: 1, 1, Ч, 1000\r\n"), {}, 1, 0},
  };
  for (const auto& c : cases) {
    const WcmFile f = Parse(c.text);
    EXPECT_EQ(Ids(f), c.ids) << c.name;
    ASSERT_EQ(f.windows.size(), c.windows) << c.name;
    // An unknown station leaves no window, and back() of an empty vector is undefined.
    if (c.windows) {
      EXPECT_EQ(f.windows.back().elements.size(), c.elements) << c.name;
    }
  }
  // The message of a bad key names its line.
  const WcmFile f = Parse(Block("Кнопка: 1, 1, Ч, 1000\r\n"));
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0].line, 3);
}

TEST_F(WcmTest, ALongLineIsReadInPiecesAndEveryPieceCounts) {
  // The label line is 15 + 300 = 315 characters, which leaves 116 after the first 199.
  const std::string lines = "Надпись: 1, 1, " + std::string(300, 'x') + "\r\nКнопка: 1, 2, Ч, 1000\r\n";
  const WcmFile f = Parse(Block(lines));
  // The label's first 199 characters are a line; the rest is a line of no
  // keyword; the key is on the line after them.
  ASSERT_EQ(Ids(f), (std::vector<uint32_t>{kTextWcmUnknownKeyword, kTextWcmCommandNumber}));
  // Pieces count as lines: the label's are 3 and 4, so the key is on 5 although it is the fourth
  // line of the text.
  EXPECT_EQ(f.messages[1].line, 5);
}

TEST_F(WcmTest, TheStartReadsTheFilesBesideTheCompositionAndKeepsTheirFaults) {
  namespace fs = std::filesystem;
  const fs::path folder = dir_ / "out";
  // Written before the start, because InitTelecontrol itself reads the files of this folder.
  dir_.Write("out/poezdn.wcm", To866(Block("Кнопка: 1, 1, Ч, 1\r\n")));
  InitTelecontrol();
  TuSystem& system = TheTuSystem();
  ASSERT_TRUE(system.ready);
  EXPECT_TRUE(system.windowKindLoaded[1]);
  EXPECT_FALSE(system.windowKindLoaded[2]);
  ASSERT_EQ(system.windows[1].size(), 1u);
  EXPECT_EQ(system.windows[1][0].keys, 1);
  // No fault: the error file is not left behind.
  EXPECT_FALSE(fs::exists(folder / "tu_file.err"));
  // The defaults of the options follow the loaded kinds.
  EXPECT_EQ(system.options[kTuOptWindow1], 1);
  EXPECT_EQ(system.options[kTuOptWindow2], 0);

  // Added after the start, so it takes an explicit load to read it. The first file is still in the
  // folder and has no fault.
  dir_.Write("out/manevr.wcm", To866(Block("Кнопка: 1, 1, Ч, 1000\r\n")));
  EXPECT_EQ(LoadWcmFiles(system, folder.string()), 1);
  const std::string errors = dir_.Read("out/tu_file.err");
  // Position 0: the report begins with the file and line of the fault, in 1251 unlike the
  // description files, and the message text follows.
  EXPECT_EQ(errors.find("Файл manevr.wcm cтрока 3.\n"), 0u) << errors;
  EXPECT_NE(errors.find(ResourceText(kTextWcmCommandNumber).narrow), std::string::npos) << errors;
}

}  // namespace
