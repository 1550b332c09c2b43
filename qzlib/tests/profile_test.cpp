/*
 * Tests reading and writing of the settings file through global functions. A test writes a file
 * into its own folder, makes it the current one with ProfileSetFile, then reads values, paths and
 * lists or writes keys and compares the bytes. The first read checks the whole file and ends the
 * process if it finds clashes or an encoding it cannot read, so such cases run in a child process
 * by EXPECT_EXIT. Their reports are then read from system.err or serious.err in the same folder.
 */
#include "qzlib/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "platform/codepage.h"
#include "qzlib/error.h"
#include "test_support.h"

namespace {

// Settings files are 1251 bytes; the literals of this file are stored as 1251.
class Settings : public ErrorFolderTest {
 protected:
  // The base class prepares the folder first; then the error files are directed into it, where the
  // tests read them back.
  void SetUp() override {
    ErrorFolderTest::SetUp();
    SetErrorFolder(folder_.string());
  }
  // Creates the file under its UTF-8 name; returns the path as the program
  // holds it (1251 text).
  std::string Write(const std::string& name, const std::string& bytes) {
    // The name is held as 1251 but the file system gets it as UTF-8, so the two forms differ for a
    // name such as Полигон.mnc. Binary mode keeps the bytes as given.
    std::ofstream(folder_ / plat::ToUtf8(name), std::ios::binary) << bytes;
    return folder_.string() + "/" + name;
  }
  // The assertion ends this helper alone; the test that called it goes on after reporting the
  // failure.
  void Use(const std::string& bytes) { ASSERT_TRUE(ProfileSetFile(Write("main.ini", bytes).c_str())); }
  // Reads through the caller's buffer, as the program does. Values in these tests are well below
  // its 256 bytes, so none is cut here.
  std::string Value(const char* section, const char* key, const char* def = "") {
    char buffer[256];
    ProfileReadString(section, key, def, buffer, sizeof buffer);
    return buffer;
  }
};

const char kBasic[] =
    "; settings of the workstation\r\n"
    "[Настройка]\r\n"
    "  Порт = 3180  \r\n"
    "Имя=\"  в кавычках  \"\r\n"
    "Один='x'\r\n"
    "Пусто=\r\n"
    "БезЗнака\r\n"
    "\r\n"
    "[Пути]\r\n"
    "Протоколы=<inipath>\\log\r\n";

}  // namespace

TEST_F(Settings, NamesMatchWithoutCaseAndValuesAreTrimmedAndUnquoted) {
  // Each line of kBasic shows one rule: blanks round key and value go, one pair of quotes goes but
  // the blanks inside it stay, and a key may have an empty value or no '=' at all.
  Use(kBasic);
  EXPECT_EQ(Value("НАСТРОЙКА", "порт"), "3180");
  EXPECT_EQ(Value("настройка", "имя"), "  в кавычках  ");
  EXPECT_EQ(Value("Настройка", "Один"), "x");
  EXPECT_EQ(Value("Настройка", "Пусто", "умолч"), "") << "an empty value is a value";
  EXPECT_EQ(Value("Настройка", "БезЗнака", "умолч"), "");
  // The default is used for a missing key alone, and it loses its trailing blanks just as a stored
  // value does.
  EXPECT_EQ(Value("Настройка", "Нет", "умолч  "), "умолч");
  EXPECT_EQ(Value("Нет", "Порт", nullptr), "");
  EXPECT_EQ(ProfileListNames(nullptr), (std::vector<std::string>{"Настройка", "Пути"}));
  EXPECT_EQ(ProfileListNames("настройка"),
            (std::vector<std::string>{"Порт", "Имя", "Один", "Пусто", "БезЗнака"}));
  EXPECT_TRUE(ProfileHasValue("Настройка", "Порт"));
  // Stricter than reading: a key that is there but empty counts as having no value.
  EXPECT_FALSE(ProfileHasValue("Настройка", "Пусто"));
}

TEST_F(Settings, CountsOfCutValuesAndLists) {
  Use("[s]\nk=0123456789\n[t]\n");
  char buffer[32];
  // The count leaves out the closing NUL: ten digits and the NUL fill the 11 bytes. With 5 bytes
  // there is room for "0123" and the NUL, and the count is 4.
  EXPECT_EQ(ProfileReadString("s", "k", "", buffer, 11), 10) << "fits exactly";
  EXPECT_EQ(ProfileReadString("s", "k", "", buffer, 5), 4);
  EXPECT_STREQ(buffer, "0123");
  // Names: "s\0t\0\0" needs 5 characters.
  EXPECT_EQ(ProfileReadString(nullptr, nullptr, "", buffer, 5), 4);
  EXPECT_EQ(std::string(buffer, 5), std::string("s\0t\0\0", 5));
  // With one byte less the second name no longer fits with its two NULs and is left out whole. The
  // count 2 is "s" and its own NUL.
  EXPECT_EQ(ProfileReadString(nullptr, nullptr, "", buffer, 4), 2);
  EXPECT_EQ(std::string(buffer, 4), std::string("s\0\0\0", 4));
}

TEST_F(Settings, BoolIntAndListValues) {
  Use("[b]\n1=Вкл\n2=ДА\n3=On\n4=yes please\n5=1\n6=выкл\n7=no\n8=0\n9=\n10=Включено\n11=-3\n"
      "[i]\n1=12abc\n2=abc\n3=0\n4=\n5=-7\n"
      "[l]\n1=1,,2, 3,x\n2=\n3=,,\n");
  // Words are recognised by how they begin and without regard to case: "yes please" and Включено
  // are true. A number is true unless it is 0, so -3 is true, and an empty value or a missing key
  // gives the default.
  struct {
    const char* key;
    bool def;
    bool expected;
  } bools[] = {{"1", false, true},  {"2", false, true},  {"3", false, true},  {"4", false, true},
               {"5", false, true},  {"6", true, false},  {"7", true, false},  {"8", true, false},
               {"9", true, true},   {"9", false, false}, {"10", false, true}, {"11", false, true},
               {"нет", true, true}};
  for (auto& c : bools) EXPECT_EQ(ProfileReadBool("b", c.key, c.def), c.expected) << c.key;

  // "12abc" gives the digits at its start. Text without a number, an empty value and also a stored
  // 0 give the default, so a caller cannot tell 0 from a missing key.
  struct {
    const char* key;
    int expected;
  } ints[] = {{"1", 12}, {"2", 5}, {"3", 5}, {"4", 5}, {"5", -7}, {"нет", 5}};
  for (auto& c : ints) EXPECT_EQ(ProfileReadInt("i", c.key, 5), c.expected) << c.key;

  // Empty items are skipped and the blank before 3 is ignored, but an item that is no number still
  // takes a place, as 0.
  EXPECT_EQ(ProfileReadList("l", "1"), (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_TRUE(ProfileReadList("l", "2").empty());
  EXPECT_TRUE(ProfileReadList("l", "3").empty());
}

TEST_F(Settings, PathsExpandTheFolderMacros) {
  Use("[Пути]\n"
      "a=<inipath>/log\n"
      "b=<inipath>\\log\\\n"
      "c=<exepath>/bin:<mncpath>/st:<inipath>\n"
      "d=/abs/x\n");
  // Empty files are enough: the setters want a file that exists and do not look into it. All of
  // them lie in one folder, so the three macros expand to the same text.
  std::string exe = Write("vel", "");
  std::string mnc = Write("Полигон.mnc", "");
  ASSERT_TRUE(SetProgramPath(exe.c_str()));
  ASSERT_TRUE(SetMncFolder(mnc.c_str()));
  const std::string folder = IniFolder(false);
  ASSERT_EQ(folder, folder_.string());
  EXPECT_EQ(IniFolder(true), folder + "/");

  char buffer[512];
  // The count is that of the stored text and not of the result: <inipath> has 9 characters and
  // /log has 4, which makes 13.
  EXPECT_EQ(ProfileReadPath("пути", "a", "", buffer, sizeof buffer, false), 13);
  EXPECT_EQ(std::string(buffer), folder + "/log");
  EXPECT_EQ(ProfileReadPath("пути", "a", "", buffer, sizeof buffer, true), 14) << "the raw count plus one";
  EXPECT_EQ(std::string(buffer), folder + "/log/");
  // The stored text already ends in a separator, so its 14 characters are the count and no second
  // slash is added. The backslashes come out as slashes.
  EXPECT_EQ(ProfileReadPath("пути", "b", "", buffer, sizeof buffer, true), 14) << "a value written on Windows";
  EXPECT_EQ(std::string(buffer), folder + "/log/");
  // Several macros in one value are all expanded. The count is again that of the raw text: 9 + 4 +
  // 1 + 9 + 3 + 1 + 9 = 36.
  EXPECT_EQ(ProfileReadPath("пути", "c", "", buffer, sizeof buffer, false), 36);
  EXPECT_EQ(std::string(buffer), folder + "/bin:" + folder + "/st:" + folder);
  // The key is missing, and the default is expanded and given its slash in the same way as a
  // stored value.
  EXPECT_EQ(ProfileReadPath("пути", "нет", "<inipath>", buffer, sizeof buffer, true), 10);
  EXPECT_EQ(std::string(buffer), folder + "/");

  // The result is cut to the buffer, and a slash is added only when it fits.
  char small[8];
  // "/abs/x" takes 6 characters, so the slash and the closing NUL just fill the 8 bytes.
  EXPECT_EQ(ProfileReadPath("пути", "d", "", small, sizeof small, true), 7);
  EXPECT_STREQ(small, "/abs/x/");
  // The stored text is cut to the buffer before the macros are expanded.
  EXPECT_EQ(ProfileReadPath("пути", "a", "", small, sizeof small, true), 7);
  // The cut left a macro without its end, which stays as plain text, and there is no room for a
  // slash.
  EXPECT_STREQ(small, "<inipat");
}

TEST_F(Settings, AMacroInAFolderNameIsInsertedOnce) {
  // A folder named after a macro: the expansion goes on after the inserted
  // text instead of expanding it again for ever.
  std::filesystem::path odd = folder_ / "a<inipath>b";
  std::filesystem::create_directories(odd);
  std::string path = (odd / "main.ini").string();
  // Two macros in a row, so the test also shows that the second one is still expanded after a
  // first whose inserted text itself contains "<inipath>".
  std::ofstream(path, std::ios::binary) << "[p]\nx=<inipath>/<inipath>\n";
  ASSERT_TRUE(ProfileSetFile(path.c_str()));
  char buffer[512];
  ProfileReadPath("p", "x", "", buffer, sizeof buffer, false);
  EXPECT_EQ(std::string(buffer), odd.string() + "/" + odd.string());
}

TEST_F(Settings, TheSettersKeepOnlyExistingFiles) {
  std::string ini = Write("main.ini", "[s]\n");
  ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  // A refused path does not leave the former file in use: the stored path becomes empty and the
  // folder with it.
  EXPECT_FALSE(ProfileSetFile((folder_ / "missing.ini").c_str()));
  EXPECT_EQ(ProfileFilePath(), "");
  EXPECT_EQ(IniFolder(true), "");
  EXPECT_FALSE(SetMncFolder(folder_.c_str())) << "a folder is not a composition file";
  EXPECT_EQ(MncFolder(), "");
  EXPECT_EQ(MncFolderListing(), "Mnc \"\" ");

  // Relative paths are made absolute.
  std::filesystem::path cwd = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back right after the call. The
  // part "sub" is not created by this test, so the ".." has to be resolved as text.
  std::filesystem::current_path(folder_);
  EXPECT_TRUE(ProfileSetFile("./sub/../main.ini"));
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ProfileFilePath(), ini);

  // The length is chosen to be recognised in the listing, which ends with the size of the file in
  // brackets.
  std::string mnc = Write("st.mnc", std::string(1234, 'x'));
  ASSERT_TRUE(SetMncFolder(mnc.c_str()));
  EXPECT_EQ(MncFolder(), mnc);
  EXPECT_EQ(MncDir(), folder_.string() + "/");
  std::string listing = MncFolderListing();
  // The listing gives the path, the date, two blanks, the time and the size. Date and time depend
  // on the moment of the run, so only their form is checked.
  EXPECT_TRUE(std::regex_match(listing, std::regex("Mnc \"" + mnc + "\" \\d\\d/\\d\\d/\\d{4}  \\d+:\\d\\d:\\d\\d \\[1234\\]")))
      << listing;

  ASSERT_TRUE(SetProgramPath(mnc.c_str()));
  EXPECT_EQ(ProgramFilePath(), mnc);
  EXPECT_EQ(ProgramFolder(true), folder_.string() + "/");
  EXPECT_EQ(ProgramFolder(false), folder_.string());
}

TEST_F(Settings, NamesThatClashStopTheFirstRead) {
  // The file holds each kind of clash once: a section repeated exactly, sections that differ in
  // case, and three spellings of one key.
  const std::string path = Write("bad.ini",
                                 "[Пути]\nа=1\n[настройка]\nПорт=1\nпорт=2\nПорт=3\nX=1\n[пути]\nб=2\n"
                                 "[Один]\n[Один]\n");
  EXPECT_EXIT(
      {
        ProfileSetFile(path.c_str());
        ProfileReadInt("настройка", "X", 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // The spellings Порт, порт, Порт give two lines, one for each neighbouring pair, and not a third
  // for the first and the last.
  const std::string expected = "В файле <" + path + "> обнаружены ошибки:\n\n"
                               "Дублируется раздел: [Один]\n\n"
                               "Разделы отличаются только регистром:\n[Пути]\n[пути]\n\n"
                               "В разделе [настройка]:\n"
                               "Ключи отличаются только регистром: Порт и порт]\n"
                               "Ключи отличаются только регистром: порт и Порт]\n\n";
  std::string err = Read("system.err");
  // Only the beginning is compared, because the name of the dump file follows and is not known
  // here.
  EXPECT_EQ(err.rfind(expected + "\nФайл дампа: ", 0), 0u) << err;

  // Removed so that the next comparison sees the report of the next child process alone.
  std::filesystem::remove(folder_ / "system.err");
  const std::string dup = Write("dup.ini", "[настройка]\nПорт=1\nПорт=2\n");
  // A has-value test counts as a read too, and it sets off the same check of the whole file.
  EXPECT_EXIT({ ProfileSetFile(dup.c_str()); ProfileHasValue("настройка", "Порт"); std::exit(0); },
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Read("system.err").rfind("В файле <" + dup + "> обнаружены ошибки:\n\n"
                                     "В разделе [настройка]:\nДублируется ключ: Порт\n\n\nФайл дампа: ", 0), 0u);

  // Reading before any settings file is set.
  std::filesystem::remove(folder_ / "system.err");
  // A null path leaves no settings file, and the read then ends the process instead of returning
  // the default.
  EXPECT_EXIT({ ProfileSetFile(nullptr); ProfileReadBool("a", "b", false); std::exit(0); },
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(Read("system.err").rfind("Сбой системы:#S=> ", 0), 0u);
}

TEST_F(Settings, ACutValueIsReportedUnlessTheSameKeyIsReadAgain) {
  // Names of this test alone: the error log writes each text once per run,
  // and earlier tests of this process may have reported cut values.
  const std::string path = Write("main.ini", "[отчёт]\nключ=01234567890123456789\nother=1\n");
  const std::string report = "Слишком мал буфер чтения из ini-файла [отчёт] ключ= ... ";
  // The reads are plain functions without captures. Each runs in the child process, after the
  // settings file was set there, so a report still pending in one case cannot reach the next.
  struct {
    const char* name;
    void (*reads)();
    bool reported;
  } cases[] = {
      {"retry with a larger buffer",
       [] {
         // A cut value is held back until the next read. The same key read with 64 bytes withdraws
         // it, so the read of "other" afterwards finds nothing left to report.
         char b[64];
         ProfileReadString("отчёт", "ключ", "", b, 10);
         ProfileReadString("отчёт", "ключ", "", b, 64);
         ProfileReadString("отчёт", "other", "", b, 64);
       },
       false},
      {"another key next",
       [] {
         char b[64];
         ProfileReadString("отчёт", "ключ", "", b, 10);
         ProfileReadString("отчёт", "other", "", b, 64);
       },
       true},
      {"the last read of the run", [] {
         // No further read follows, and the end of the process does not write out what is still
         // held back.
         char b[64];
         ProfileReadString("отчёт", "ключ", "", b, 10);
       },
       false},
      {"a has-value test does not report", [] {
         ProfileHasValue("отчёт", "ключ");
         ProfileReadInt("отчёт", "other", 0);
       },
       false},
  };
  for (auto& c : cases) {
    // The count below must cover this case alone, so the log of the previous one goes first.
    std::filesystem::remove(folder_ / "serious.err");
    EXPECT_EXIT({ ProfileSetFile(path.c_str()); c.reads(); std::exit(0); }, ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(CountOf(Read("serious.err"), report + "\n"), c.reported ? 1u : 0u) << c.name;
  }
}

TEST_F(Settings, WritingChangesOnlyTheLineOfTheKey) {
  const std::string head = "; comment [x]\r\n[Настройка]\r\n  Порт = 3180 ; port\r\nИмя=a\r\n\r\n; trailing comment\r\n";
  const std::string tail = "[Пути]\r\nЛог=x\r\n";
  Use(head + tail);
  const std::string path = ProfileFilePath();
  // A mode unlike the usual default, compared after three writes to show that writing does not
  // reset it.
  chmod(path.c_str(), 0600);

  // The value is replaced from behind the '=' to the end of the line, so the remark "; port" goes
  // with it, while the indent and the file's spelling of the key stay.
  ASSERT_TRUE(ProfileWriteInt("НАСТРОЙКА", "ПОРТ", 4000));
  std::string expected = "; comment [x]\r\n[Настройка]\r\n  Порт =4000\r\nИмя=a\r\n\r\n; trailing comment\r\n" + tail;
  EXPECT_EQ(Read("main.ini"), expected);
  // The read after the write has to give the new value, so nothing read earlier may still be used.
  EXPECT_EQ(ProfileReadInt("Настройка", "Порт", 0), 4000);

  // A new key goes behind the last entry of its section, Имя=a, and so ahead of the blank line and
  // the trailing comment.
  ASSERT_TRUE(ProfileWriteString("настройка", "Новый", "да"));
  expected = "; comment [x]\r\n[Настройка]\r\n  Порт =4000\r\nИмя=a\r\nНовый=да\r\n\r\n; trailing comment\r\n" + tail;
  EXPECT_EQ(Read("main.ini"), expected);

  // A missing section is added at the end of the file with an empty line before it.
  ASSERT_TRUE(ProfileWriteString("Окна", "Ширина", "10"));
  expected += "\r\n[Окна]\r\nШирина=10\r\n";
  EXPECT_EQ(Read("main.ini"), expected);
  EXPECT_EQ(Value("окна", "ширина"), "10");

  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its permissions";

  // A line break would split the line and plant a key of its own.
  EXPECT_FALSE(ProfileWriteString("Окна", "Ширина", "1\r\nАдмин=1"));
  EXPECT_FALSE(ProfileWriteString("Окна\n", "Ширина", "1"));
  // Both refusals above must leave the file as the last successful write made it.
  EXPECT_EQ(Read("main.ini"), expected);
}

TEST_F(Settings, ReplacingASectionLeavesTheOthersAndRefusesAForgedLine) {
  const std::string tail = "[Пути]\r\nЛог=x\r\n";
  Use("[Связь]\r\nПорт=1\r\nСтарый=2\r\n\r\n" + tail);
  // The old entries go, Старый among them. The header keeps its spelling, and the blank line
  // before [Пути] stays where it was.
  ASSERT_TRUE(ProfileReplaceSection("СВЯЗЬ", {{"Порт", "3015"}, {"Адрес", "10.0.0.1"}}));
  const std::string expected = "[Связь]\r\nПорт=3015\r\nАдрес=10.0.0.1\r\n\r\n" + tail;
  EXPECT_EQ(Read("main.ini"), expected);
  EXPECT_EQ(Value("связь", "старый"), "");
  ASSERT_TRUE(ProfileReplaceSection("Новая", {{"k", "v"}}));
  EXPECT_EQ(Value("Новая", "k"), "v");
  // Taken after the new section was added, as the state that the refused call below must not
  // change.
  const std::string added = Read("main.ini");
  EXPECT_FALSE(ProfileReplaceSection("Связь", {{"Порт", "1\r\nАдмин=1"}}));
  EXPECT_EQ(Read("main.ini"), added);
}

TEST_F(Settings, WritingIntoAFileWithoutAFinalLineEnd) {
  Use("[a]\nk=1");
  ASSERT_TRUE(ProfileWriteString("a", "m", "2"));
  // m=2 gets no line end, as the last line had none before. A new section does end the lines
  // around it, as the next write shows.
  EXPECT_EQ(Read("main.ini"), "[a]\nk=1\nm=2");
  ASSERT_TRUE(ProfileWriteString("b", "n", "3"));
  EXPECT_EQ(Read("main.ini"), "[a]\nk=1\nm=2\n\n[b]\nn=3\n");
  EXPECT_EQ(Value("a", "m"), "2");
}

namespace {

// The same settings in each of the encodings the layer reads.
struct Encoded {
  const char* name;
  SettingsEncoding encoding;
};
const Encoded kEncodings[] = {
    {"cp1251", SettingsEncoding::Cp1251},
    {"UTF-8", SettingsEncoding::Utf8},
    {"UTF-8 with BOM", SettingsEncoding::Utf8Bom},
};

}  // namespace

TEST_F(Settings, Cp1251AndUtf8FilesGiveTheSameSettingsAndTheSameReport) {
  // ё and № exist in 1251 as well, so the text passes through all three encodings without loss.
  const std::string clean = std::string(kBasic) + "[Ещё]\r\nЁлка=ёж №1\r\n";
  // Has a section clash by case and a repeated key, to compare the reports as well as the values.
  const std::string duplicated = "[Пути]\r\nПорт=1\r\n[настройка]\r\nПорт=1\r\nПорт=2\r\n[пути]\r\nб=2\r\n";
  std::string firstReport;
  for (const Encoded& e : kEncodings) {
    SCOPED_TRACE(e.name);
    // Text in 1251 is not taken for UTF-8, and UTF-8 is recognised.
    EXPECT_EQ(DecodeSettingsText(EncodeSettingsText(clean, e.encoding)).encoding, e.encoding);
    Use(EncodeSettingsText(clean, e.encoding));
    EXPECT_EQ(ProfileReadInt("НАСТРОЙКА", "порт", 0), 3180);
    EXPECT_EQ(Value("настройка", "Имя"), "  в кавычках  ");
    EXPECT_EQ(Value("ещё", "ёлка"), "ёж №1");
    char path[256];
    ProfileReadPath("пути", "Протоколы", "", path, sizeof path, false);
    EXPECT_EQ(std::string(path), folder_.string() + "/log");
    EXPECT_EQ(ProfileListNames(nullptr), (std::vector<std::string>{"Настройка", "Пути", "Ещё"}));

    std::filesystem::remove(folder_ / "system.err");
    const std::string bad = Write("dup.ini", EncodeSettingsText(duplicated, e.encoding));
    EXPECT_EXIT({ ProfileSetFile(bad.c_str()); ProfileReadInt("настройка", "Порт", 0); std::exit(0); },
                ::testing::ExitedWithCode(1), "");
    const std::string err = Read("system.err");
    // Cut off before the name of the dump file, which may differ from one child process to the
    // next.
    const std::string report = err.substr(0, err.find("\nФайл дампа: "));
    EXPECT_NE(report.find("Дублируется ключ: Порт"), std::string::npos) << report;
    // The first encoding sets the measure and the later ones are compared with it. The path in the
    // report is the same each time, as dup.ini is written anew in the same folder.
    if (firstReport.empty()) firstReport = report;
    EXPECT_EQ(report, firstReport);
  }
}

TEST_F(Settings, WritesKeepTheFilesEncoding) {
  const std::string text = "[Настройка]\r\nПорт=1\r\n";
  for (const Encoded& e : kEncodings) {
    SCOPED_TRACE(e.name);
    Use(EncodeSettingsText(text, e.encoding));
    ASSERT_TRUE(ProfileWriteString("настройка", "Язык", "латышский"));
    // The expected text is built in 1251 and then encoded as a whole, so a mark lost, or a new
    // line written in another encoding than the rest, would show.
    EXPECT_EQ(Read("main.ini"), EncodeSettingsText(text + "Язык=латышский\r\n", e.encoding));
    EXPECT_EQ(Value("настройка", "язык"), "латышский");
  }
  // A file with a character 1251 lacks is not written back: the write would
  // lose it.
  const std::string lossy = plat::ToUtf8("[Настройка]\r\n; ") + "\xC4\x81" + "\r\n";
  // Reading such a file goes on with a replacement for the character, so writing that text back
  // would put the replacement into the file.
  Use(lossy);
  EXPECT_FALSE(ProfileWriteString("настройка", "Порт", "2"));
  EXPECT_EQ(Read("main.ini"), lossy);
}

TEST_F(Settings, ACharacter1251LacksIsReportedWithItsLine) {
  // ā (Latvian) and the snowman are not in 1251; the line before is.
  const std::string utf8 = plat::ToUtf8("[настройка]\r\nИмя=Иван\r\nГород=R") + "\xC4\x81" + "ga\r\n" +
                           plat::ToUtf8("Знак=") + "\xE2\x98\x83\r\n";
  const std::string path = Write("lv.ini", utf8);
  EXPECT_EXIT(
      {
        ProfileSetFile(path.c_str());
        char b[32];
        ProfileReadString("настройка", "Город", "", b, sizeof b);
        std::exit(std::string(b) == "R?ga" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  // The child compares the value itself and hands the result over as its exit code, 3 for a
  // mismatch. Each character that 1251 lacks is read as one '?', so the two bytes of ā give
  // "R?ga".
  const std::string log = Read("serious.err");
  for (int line : {3, 4})
    EXPECT_EQ(CountOf(log, "В файле настроек <" + path + "> (UTF-8) в строке " + std::to_string(line) + " есть символ"), 1u)
        << log;
  EXPECT_EQ(CountOf(log, "в строке 2 "), 0u);
}

TEST_F(Settings, AFileInNeitherEncodingStopsWithItsName) {
  // Where the bytes contain NUL the string is built with its length, since a plain literal would
  // end at the first one.
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"utf16.ini", std::string("\xFF\xFE[\0a\0]\0", 8), "UTF-16"},
      {"mark.ini", "\xEF\xBB\xBF[a]\r\nk=\xE0\xF0\r\n", "после метки UTF-8"},
      {"zero.ini", std::string("[a]\r\nk=\0\r\n", 10), "нулевые байты"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder_ / "system.err");
    const std::string path = Write(c.name, c.bytes);
    EXPECT_EXIT({ ProfileSetFile(path.c_str()); ProfileReadInt("a", "k", 0); std::exit(0); },
                ::testing::ExitedWithCode(1), "");
    const std::string err = Read("system.err");
    EXPECT_EQ(err.rfind("Не прочитать файл настроек <" + path + ">: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    // The check that works on bytes alone gives the same reason but returns it instead of ending
    // the process.
    EXPECT_NE(SettingsFileFindings(c.bytes).find(c.why), std::string::npos);
  }
}

TEST_F(Settings, TheWholeFileCheckHasFindingsExactlyWhenTheFirstReadStops) {
  struct Case {
    const char* name;
    std::string bytes;
    // True by default, so the cases that name no third value are those that must stop.
    bool stops = true;
  } cases[] = {
      {"clean 1251", kBasic, false},
      {"clean UTF-8", plat::ToUtf8(kBasic), false},
      {"clean UTF-8 with its mark", "\xEF\xBB\xBF" + plat::ToUtf8(kBasic), false},
      {"a repeated key", "[a]\r\nk=1\r\nk=2\r\n"},
      // The two names differ only in case once decoded; their UTF-8 bytes
      // do not, read as 1251.
      {"a case clash of UTF-8 names", plat::ToUtf8("[Ж]\r\nk=1\r\n[ж]\r\nm=2\r\n")},
      {"UTF-16", std::string("\xFF\xFE[\0a\0]\0", 8)},
      {"no UTF-8 after the mark", "\xEF\xBB\xBF[a]\r\nk=\xE0\xF0\r\n"},
      {"a NUL byte", std::string("[a]\r\nk=\0\r\n", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("check.ini", c.bytes);
    // The check and the first read have to agree in both directions: no findings for a file that
    // reads, some for a file that stops. A program can then check a file before using it.
    EXPECT_EQ(SettingsFileFindings(c.bytes).empty(), !c.stops);
    // Clean files may lack section a or key k. The read then returns the default and the child
    // ends with 0.
    EXPECT_EXIT({ ProfileSetFile(path.c_str()); ProfileReadInt("a", "k", 0); std::exit(0); },
                ::testing::ExitedWithCode(c.stops ? 1 : 0), "");
  }
}

TEST_F(Settings, APathWithADriveLetterIsRefusedAtReading) {
  // Refused are one letter, a colon and then a slash of either kind. "tmp:x" has more than one
  // letter before the colon and "C:" has nothing behind it, so both pass, and a backslash alone is
  // no reason to refuse.
  struct Case {
    const char* value;
    bool refused;
  } cases[] = {
      {"C:\\Ambrin\\Tmp", true}, {"d:/data", true},  {"<inipath>\\tmp", false},
      {"tmp:x", false},          {"C:", false},      {"/home/u/tmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::filesystem::remove(folder_ / "system.err");
    const std::string path = Write("drive.ini", std::string("[пути]\r\nВремФайлы=") + c.value + "\r\n");
    EXPECT_EXIT(
        {
          ProfileSetFile(path.c_str());
          char b[128];
          ProfileReadPath("пути", "ВремФайлы", "", b, sizeof b, true);
          std::exit(0);
        },
        ::testing::ExitedWithCode(c.refused ? 1 : 0), "");
    const std::string err = Read("system.err");
    if (c.refused) {
      // The report must name the section, the key and the value as stored, so that the line can be
      // found in the file.
      EXPECT_NE(err.find(std::string("[пути] ВремФайлы=") + c.value + ": "), std::string::npos) << err;
      EXPECT_NE(err.find("нужен путь этой машины"), std::string::npos) << err;
    } else {
      // Reading a missing log gives an empty text, so this also holds when system.err was not
      // created at all.
      EXPECT_EQ(err, "");
    }
  }
}
