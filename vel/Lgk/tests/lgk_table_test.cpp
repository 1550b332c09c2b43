// The logic-fault settings table on small files: what loading keeps and
// logs, the lines written back by the toggle and the station writes, and a
// write that fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "Lgk/LgkTable.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

// Loads a small settings file with good and bad lines into the table, then changes it through the
// table's own methods and reads the file back. The fixture writes the station file, a parameter
// file naming the sound and comment folders, and a profile that leads to the station file.
// Loaded() then creates the game's table and fills it. Changes are checked twice, in the records
// in memory and in the text on disk, since the two differ in places: memory can hold full paths
// where the file has bare names.
StationRecord NamedStation(const char* name, int32_t code, uint8_t number) {
  StationRecord s{};
  std::strncpy(s.StationName, name, sizeof s.StationName - 1);
  s.EsrCode = code;
  s.Number = number;
  return s;
}

// A key is an object's name with the fault type in brackets, and a leading "@" makes it a
// template. The fields are object type, check delay, linked object, on/off, second flag,
// confirmation mark, sound, comment and note. So СТР12(ПКС) is a switch with a delay of 30, on,
// mark "+", with a.wav and c.txt. The other lines each bring one special case that the load test
// checks.
const std::string kTableFile =
    "[Березино]\r\n"
    "задержка=5\r\n"
    "задержка_ктс=10\r\n"
    "станция=\r\n"
    "СТР12(ПКС)=СТР;30;;вкл;;+;a.wav;c.txt;\r\n"
    "СТР13(ПКС)=СТР;15;;вкл;да;@;нет.wav;нет.txt;заметка\r\n"
    "ИУ1(ЖЖЖ)=ИУ;10;;вкл;;;;;\r\n"
    "БЕЗСКОБОК=ИУ;10;;вкл;;;;;\r\n"
    "СТР14(ПКС)=ПУТЬ;99999999999;;;;;;;\r\n"
    "@стр(ПКС)=СТР;20;;вкл;;&;a.wav;;шаблон\r\n"
    "@стр2(ПКС)=СТР;40;;вкл;;;;;\r\n"
    "@стр(ЛЗС)=СТР;25;;вкл;вкл;;;;\r\n"
    "@иу(ЛЗС)=ИУ;25;;вкл;;;;;\r\n"
    "\r\n"
    "[Малая]\r\n"
    "задержка=1\r\n"
    "[Семьсот]\r\n"
    "станция=ВКЛ\r\n"
    "[НаправлениеАвтоблокировки]\r\n"
    "x=1\r\n"
    "[Озёрная]\r\n"
    "станция=no\r\n";

class LgkTableFile : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    // The codes decide what counts as a station: 500 is refused, while 750 and the two five-digit
    // codes are accepted.
    StationTable() = {NamedStation("Березино", 12340, 1), NamedStation("Малая", 500, 2),
                      NamedStation("Семьсот", 750, 3), NamedStation("Озёрная", 12350, 4)};
    fs::create_directories(folder_ / "snd");
    fs::create_directories(folder_ / "cmt");
    folder_.Write("snd/a.wav", "RIFF");
    folder_.Write("cmt/c.txt", "комментарий");
    tablePath_ = folder_.Write("lgk.ini", kTableFile);
    // One folder with its slash, one with a Windows backslash.
    parameters_ = folder_.Write("lgk_db.ini", "[common]\r\nКаталогЗвук=" + (folder_ / "snd").string() +
                                                  "\r\nКаталогКомментарий=" + (folder_ / "cmt").string() +
                                                  "\\\r\n");
    ASSERT_TRUE(ProfileSetFile(
        folder_.Write("ambrin.ini", "[настройка]\r\n[dbLGK]\r\nconnect=вкл\r\nТаблицаСтанций=" + tablePath_ + "\r\n")
            .c_str()));
    ResetStationIdentityCaches();
    previousErrorFolder_ = ErrorFolder();
    // The log gets a folder of its own inside the test's folder; TearDown restores the former one.
    fs::create_directories(folder_ / "err");
    SetErrorFolder((folder_ / "err").string());
  }
  void TearDown() override {
    SetErrorFolder(previousErrorFolder_);
    StationTable().clear();
    ResetStationIdentityCaches();
  }

  LgkTable& Loaded() {
    // The slots are made from the stations set up before. The load takes the two folders from the
    // parameter file and the station file's path from the profile.
    LgkTable& table = CreateLgkTable();
    LgkTableLoad(parameters_);
    return table;
  }
  std::string Errors() const {
    const fs::path file = folder_ / "err" / "serious.err";
    return fs::exists(file) ? testsupport::ReadFile(file) : std::string();
  }
  // Read anew each time, so a test sees the text as the last write left it.
  std::string TableText() const { return testsupport::ReadFile(tablePath_); }

  GameSlots game_;
  testsupport::TempFolder folder_{"lgk-table"};
  std::string tablePath_;
  std::string parameters_;
  std::string previousErrorFolder_;
};

TEST_F(LgkTableFile, LoadingKeepsStationsEntriesAndTemplatesAndLogsEachBadLine) {
  ASSERT_EQ(LgkTableOfGame(), nullptr) << "no table before the start-up makes one";
  LgkTable& table = Loaded();
  ASSERT_EQ(&table, LgkTableOfGame());
  // Four stations give five slots: a station's number is its index, and slot 0 belongs to none of
  // them.
  ASSERT_EQ(table.SlotCount(), 5u);
  // Both folders come out ending in one forward slash, whether the setting had no slash or a
  // backslash, so a file name can simply be appended.
  EXPECT_EQ(table.SoundFolder(), (folder_ / "snd").string() + "/");
  EXPECT_EQ(table.CommentFolder(), (folder_ / "cmt").string() + "/");

  const LgkStationRecord& b = table.Station(1);
  ASSERT_EQ(b.valid, 1);
  EXPECT_STREQ(b.name, "Березино");
  EXPECT_EQ(b.delay, 5);
  EXPECT_EQ(b.ktsDelay, 10);
  // This default belongs to the station's own key. The same empty text in an entry's on/off field
  // means off, as СТР14 shows below.
  EXPECT_EQ(b.controlOn, 1) << "an empty \"станция\" is on";
  EXPECT_EQ(table.FindStation("Березино"), 1);
  EXPECT_EQ(table.FindStation("Нигде"), -1);

  // An entry is looked up by object name and fault type together, because one object may have
  // several entries.
  const LgkObjectEntry* e = LgkTable::FindEntry(b, "СТР12", kLgkSwitchControlLost);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->objectType, kLgkObjectSwitch);
  EXPECT_EQ(e->faultType, 1);
  EXPECT_EQ(e->checkDelay, 30);
  EXPECT_EQ(e->linked, 0u);
  EXPECT_STREQ(e->linkedName, "");
  EXPECT_EQ(e->entryOn, 1);
  EXPECT_EQ(e->secondFlag, 0);
  // The marks map to numbers: "+" gives 1, "&" gives 2 and "@" gives 3.
  EXPECT_EQ(e->confirmationMode, 1);
  EXPECT_EQ(std::string(e->soundFile), (folder_ / "snd" / "a.wav").string());
  EXPECT_EQ(std::string(e->commentFile), (folder_ / "cmt" / "c.txt").string());

  // Missing files leave the entry without sound and comment.
  const LgkObjectEntry* missing = LgkTable::FindEntry(b, "СТР13", kLgkSwitchControlLost);
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing->soundFile, "");
  EXPECT_STREQ(missing->commentFile, "");
  EXPECT_EQ(missing->secondFlag, 1);
  EXPECT_EQ(missing->confirmationMode, 3);
  EXPECT_STREQ(missing->note, "заметка");

  // An unknown object type keeps the entry with type 0; a delay that does
  // not fit gives 0.
  const LgkObjectEntry* unknownType = LgkTable::FindEntry(b, "СТР14", kLgkSwitchControlLost);
  ASSERT_NE(unknownType, nullptr);
  EXPECT_EQ(unknownType->objectType, 0);
  EXPECT_EQ(unknownType->checkDelay, 0);
  EXPECT_EQ(unknownType->entryOn, 0) << "an empty on/off field of an entry is off";
  // СТР12, СТР13 and СТР14 are counted here; keys that begin with "@" go to the templates instead.
  EXPECT_EQ(b.entries.size(), 3u) << "the bad fault type and the key without \"(\" add nothing";

  const LgkObjectEntry* t = LgkTable::FindTemplate(b, kLgkObjectSwitch, kLgkSwitchControlLost);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "@стр") << "of two templates with one key the first stays";
  // The delay shows which one stayed: @стр has 20, while @стр2 with the same object type and fault
  // type has 40.
  EXPECT_EQ(t->checkDelay, 20);
  // Left are @стр for ПКС, @стр for ЛЗС and @иу for ЛЗС. The same fault type under another object
  // type is a different key.
  EXPECT_EQ(b.templates.size(), 3u);

  EXPECT_EQ(table.Station(2).valid, 0) << "code 500 is no station";
  EXPECT_EQ(table.Station(3).valid, 1) << "code 750 is";
  EXPECT_EQ(table.Station(3).controlOn, 1);
  EXPECT_EQ(table.Station(4).valid, 1);
  EXPECT_EQ(table.Station(4).controlOn, 0) << "\"no\" is off";

  const std::string log = Errors();
  for (const char* expected : {
           "В таблице настроек ЛГК Малая - не является станцией, данная секция будет пропущена",
           "Березино:неправильно указан тип ЛГК(ЖЖЖ) для объекта(ИУ1), в настроечной таблице логического контроля",
           "Березино:неправильный формат описания объекта ЛГК - необходимо в виде \"ИМЯОБЪЕКТА(ТИПЛГК)\", сейчас "
           "БЕЗСКОБОК",
           "Березино:неправильно указан тип(ПУТЬ) для объекта(СТР14), в настроечной таблице логического контроля",
           "Станция Березино. Продублирован набор для объекта тип:@стр2, неисправность ПКС",
           "Березино:Отсутствует файл-комментарий к объекту СТР13",
       })
    EXPECT_NE(log.find(expected), std::string::npos) << "missing: " << expected << "\nlog:\n" << log;
  // The logged path is the sound folder followed by the name from the file, so the message shows
  // where the file was looked for.
  EXPECT_NE(log.find("Березино:Отсутствует файл-звук(" + (folder_ / "snd").string() + "/нет.wav) для объекта СТР13"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("НаправлениеАвтоблокировки"), std::string::npos) << "skipped silently";
  // A station with just an on/off line is complete: missing delays and entries are not logged.
  EXPECT_EQ(log.find("Озёрная"), std::string::npos) << log;

  DestroyLgkTable();
  EXPECT_EQ(LgkTableOfGame(), nullptr);
}

TEST_F(LgkTableFile, AMissingFileLeavesEverySlotInvalid) {
  // The profile still names the file, so this is the case of a set path with nothing behind it.
  fs::remove(tablePath_);
  LgkTable& table = Loaded();
  for (int32_t n = 0; n < static_cast<int32_t>(table.SlotCount()); ++n) EXPECT_EQ(table.Station(n).valid, 0);
  EXPECT_NE(Errors().find("Отсутствует файл с настройками ЛГК по станциям"), std::string::npos);
}

TEST_F(LgkTableFile, ANumberOutOfRangeGivesSlotZeroWithItsLogLine) {
  LgkTable& table = Loaded();
  // The valid indexes are 0 to 4. 5 and -1 lie just outside and get slot 0, so a caller has a
  // record to read but not that of a station.
  EXPECT_EQ(&table.Station(5), &table.Station(0));
  EXPECT_EQ(&table.Station(-1), &table.Station(0));
  EXPECT_NE(Errors().find("Обращение за несуществующим элементом вектора."), std::string::npos);
}

// The on/off rule of the file's values.
TEST(LgkOnOffValue, LoweredPrefixes) {
  // The value is lowered and compared by its beginning, so "Включено" counts as "вкл". Anything
  // that matches no beginning is off, "1" and the empty text included.
  for (const auto& [value, on] : {std::tuple{"вкл", true}, {"ВКЛ", true}, {"Включено", true}, {"да", true},
                                  {"ON", true}, {"yes", true}, {"no", false}, {"выкл", false}, {"", false},
                                  {"1", false}, {"off", false}})
    EXPECT_EQ(LgkOnOff(value), on) << value;
}

TEST(LgkNames, FaultAndObjectTypesComparedWhole) {
  EXPECT_EQ(LgkFaultTypeOfName("ВКЛСТ"), 14);
  EXPECT_EQ(LgkFaultTypeOfName("ВЫКЛСТ"), 15);
  // "ВКЛ" is the beginning of "ВКЛСТ" and still gives -1: a shortened name is not taken for the
  // longer one.
  EXPECT_EQ(LgkFaultTypeOfName("ВКЛ"), -1);
  EXPECT_EQ(LgkFaultTypeOfName(""), -1) << "codes without a short name are never read";
  EXPECT_STREQ(LgkFaultWrittenName(10), "нет типа");
  EXPECT_STREQ(LgkFaultLongName(1), "потеря контроля стрелки");
  // A code without a long name gives null, so the result has to be checked before it is used as
  // text.
  EXPECT_EQ(LgkFaultLongName(18), nullptr);
  EXPECT_EQ(LgkObjectTypeOfText("СВЕТ_М"), 6);
  // "СВЕТ" is also the beginning of "СВЕТ_М", and comparing whole names keeps 7 and 6 apart. An
  // unknown object type gives 0, unlike the -1 of an unknown fault type.
  EXPECT_EQ(LgkObjectTypeOfText("СВЕТ"), 7);
  EXPECT_EQ(LgkObjectTypeOfText("СВЕ"), 0);
  EXPECT_EQ(LgkObjectTypeOfText("КТС"), 27);
}

// An object checked only through its class's templates gets entries of its
// own, switched off, in memory and in the file; the next toggle switches
// them on. Another class's template is not copied.
TEST_F(LgkTableFile, ToggleOfATemplateOnlyObjectWritesSwitchedOffEntriesThenSwitchesThemOn) {
  LgkTable& table = Loaded();
  LgkStationRecord& b = table.Station(1);
  // СТР7 has no entry, and the switch class has two templates, for ПКС and ЛЗС. Both are copied
  // under the object's name, which makes 3 + 2 = 5 entries; the ЛЗС template of the other class is
  // left out.
  table.ToggleObject(b, "СТР7", kLgkObjectSwitch);
  const LgkObjectEntry* a = LgkTable::FindEntry(b, "СТР7", kLgkSwitchControlLost);
  const LgkObjectEntry* c = LgkTable::FindEntry(b, "СТР7", kLgkFalseSectionBusy);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b.entries.size(), 5u);
  EXPECT_EQ(a->entryOn, 0);
  EXPECT_EQ(a->checkDelay, 20);
  EXPECT_EQ(a->confirmationMode, 2);
  // The entry keeps the bare name until the file is loaded again, when the folder is put in front
  // of it.
  EXPECT_STREQ(a->soundFile, "a.wav") << "the copy's files are name and extension";
  EXPECT_EQ(c->secondFlag, 1);

  std::string text = TableText();
  // The on/off fields are written out in words: the template's empty second flag becomes "выкл",
  // while the empty linked object and comment stay empty.
  EXPECT_NE(text.find("СТР7(ПКС)=СТР;20;;выкл;выкл;&;a.wav;;шаблон"), std::string::npos) << text;
  EXPECT_NE(text.find("СТР7(ЛЗС)=СТР;25;;выкл;вкл;;;;"), std::string::npos) << text;
  EXPECT_NE(text.find("СТР12(ПКС)=СТР;30;;вкл;;+;a.wav;c.txt;\r\n"), std::string::npos) << "other lines stay";

  // Now the object has entries of its own, so they are switched in place and nothing is copied.
  // The pointers taken before the call are still used after it.
  table.ToggleObject(b, "СТР7", kLgkObjectSwitch);
  EXPECT_EQ(b.entries.size(), 5u);
  EXPECT_EQ(a->entryOn, 1);
  EXPECT_EQ(c->entryOn, 1);
  text = TableText();
  EXPECT_NE(text.find("СТР7(ПКС)=СТР;20;;вкл;выкл;&;a.wav;;шаблон"), std::string::npos) << text;
  EXPECT_NE(text.find("СТР7(ЛЗС)=СТР;25;;вкл;вкл;;;;"), std::string::npos) << text;

  // The file read again gives the same entries, with full paths.
  LgkTable again(table.SlotCount());
  // A second table, separate from the game's, reads the file, so the result cannot come from
  // records already in memory.
  again.Load(parameters_);
  const LgkObjectEntry* reread = LgkTable::FindEntry(again.Station(1), "СТР7", kLgkSwitchControlLost);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(reread->entryOn, 1);
  EXPECT_EQ(std::string(reread->soundFile), (folder_ / "snd" / "a.wav").string());

  // An object with neither entries nor templates of its class is left alone.
  table.ToggleObject(b, "Н1", kLgkObjectSignal);
  // No signal template exists in the station, so there is nothing to copy and the count stays at
  // 5.
  EXPECT_EQ(b.entries.size(), 5u);
}

TEST_F(LgkTableFile, ToggleOfAnOwnEntryWritesItsLineWithTheFilesNamesOnly) {
  LgkTable& table = Loaded();
  LgkStationRecord& b = table.Station(1);
  table.ToggleObject(b, "СТР12", kLgkObjectSwitch);
  EXPECT_EQ(LgkTable::FindEntry(b, "СТР12", kLgkSwitchControlLost)->entryOn, 0);
  EXPECT_EQ(b.entries.size(), 3u) << "no template copies for an object with entries";
  // In memory this entry has full paths, yet its line gets the bare names back. The second flag,
  // empty in the original line, is now written as "выкл".
  EXPECT_NE(TableText().find("СТР12(ПКС)=СТР;30;;выкл;выкл;+;a.wav;c.txt;\r\n"), std::string::npos)
      << TableText();
}

TEST_F(LgkTableFile, StationWriteAndDeleteChangeOnlyThatStation) {
  LgkTable& table = Loaded();
  LgkStationRecord& b = table.Station(1);
  // The reference leads to the table's own record; setting its fields changes memory only, and
  // WriteStation brings them to the file.
  b.controlOn = 0;
  b.delay = 7;
  EXPECT_TRUE(table.WriteStation(b));
  std::string text = TableText();
  EXPECT_NE(text.find("станция=выкл\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("задержка=7\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("задержка_ктс=10\r\n"), std::string::npos) << text;

  // Deleting clears the slot and removes the section, but the slot itself stays, so the numbers of
  // the other stations do not shift.
  EXPECT_TRUE(table.DeleteStation(1));
  EXPECT_EQ(table.Station(1).valid, 0);
  EXPECT_TRUE(table.Station(1).entries.empty());
  text = TableText();
  EXPECT_EQ(text.find("Березино"), std::string::npos) << text;
  EXPECT_EQ(text.find("СТР12"), std::string::npos) << "the section goes with its entries";
  // The upper-case value is still there, which shows that the other section was not written anew.
  EXPECT_NE(text.find("[Семьсот]\r\nстанция=ВКЛ\r\n"), std::string::npos) << text;
  // The lookup by name passes over a slot that is no longer valid.
  EXPECT_EQ(table.FindStation("Березино"), -1);
}

// A write that cannot reach the file answers false and is logged once.
TEST_F(LgkTableFile, AFailedWriteIsReportedAndLoggedOnce) {
  LgkTable& table = Loaded();
  const std::string before = TableText();
  // The folder "gone" is not created, so no file can be opened there. The table was loaded before
  // and still holds its records.
  table.SetPath((folder_ / "gone" / "lgk.ini").string());
  LgkStationRecord& b = table.Station(1);
  EXPECT_FALSE(table.WriteStation(b));
  // The entries are held by pointer, and the loaded station has three, so front() may be
  // dereferenced.
  EXPECT_FALSE(table.WriteEntry(b, *b.entries.front()));
  const std::string log = Errors();
  const std::string line = "Таблица настроек ЛГК " + (folder_ / "gone" / "lgk.ini").string() + " не записана";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  // Two writes failed, one of a station and one of an entry, and they share a single log line.
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
  // The file the table was loaded from must not have been touched by writes aimed at the new path.
  EXPECT_EQ(TableText(), before);
}

}  // namespace
