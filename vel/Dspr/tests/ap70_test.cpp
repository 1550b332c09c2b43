// The file exchange with the outside dispatching system: which settings
// make it deliver, the numbered names of the files it drops into the
// catalogue, what it refuses, and the order and rests in which it takes the
// incoming files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Dspr/Ap70Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own folder with a catalogue for delivered files and a separate place for
// temporary ones. Keeping the two apart lets a test tell a file that was delivered from a
// temporary one left behind after a failure.
class Ap70Send : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    // The log goes into the test's own folder, so a test can read serious.err back and look for
    // the message it expects.
    SetErrorFolder(folder_.path().string());
    fs::create_directories(catalogue_);
    fs::create_directories(temporary_);
    // TMPDIR names the folder that Names(temporary_) lists, so a temporary file the exchange
    // forgot there would be seen.
    tmp_.Set(temporary_.string());
  }
  // Starts the exchange with these lines of [настройка] (1251 bytes).
  void Start(const std::string& lines) {
    // The settings text is written whole for each start, so a setting from an earlier Start in the
    // same test does not carry over. The profile has to be pointed at the file before Ap70Init
    // reads it. A failed ASSERT_TRUE leaves this helper, not the calling test.
    const std::string path = folder_.Write("ambrin.ini", "[настройка]\r\n" + lines);
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
    Ap70Init();
  }
  std::string FilesVariant() const { return std::string("вариант_АП70=") + ResourceText(kTextAp70VariantFiles).narrow + "\r\n"; }
  std::string CatalogueLine() const { return "каталог_АП70=" + catalogue_.string() + "\r\n"; }
  // Directory iteration has no guaranteed order, so the names are sorted to be compared with a
  // literal list. Subfolders are listed by name but not entered, and a missing folder throws.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Members are initialised in the order of declaration, so folder_ has to stand before the two
  // paths built from it.
  testsupport::TempFolder folder_{"ap70"};
  fs::path catalogue_ = folder_.path() / "exchange";
  fs::path temporary_ = folder_.path() / "tmp";
  testsupport::ScopedEnv tmp_{"TMPDIR"};
};

TEST_F(Ap70Send, OnlyTheFilesVariantWithACatalogueDeliversAndNoTemporaryFileStays) {
  struct Case {
    const char* what;
    bool catalogue;
    std::string variant;
    bool delivered;
  };
  // The last row reports success although its catalogue stays empty. For that reason the result
  // and the emptiness of the folders are checked separately for every row.
  const Case cases[] = {
      {"nothing set", false, "", false},
      {"a catalogue, the default variant", true, "", false},
      {"a catalogue, the variant \"сеть\"", true, "вариант_АП70=сеть\r\n", false},
      {"the files variant without a catalogue", false, FilesVariant(), false},
      {"the catalogue disabled by its empty mark", false, FilesVariant() + "каталог_АП70=<пусто>\\\r\n", false},
      {"the ASOUP variant", true, std::string("вариант_АП70=") + ResourceText(kTextAp70VariantAsoup).narrow + "\r\n", true},
  };
  for (const Case& c : cases) {
    Start(c.variant + (c.catalogue ? CatalogueLine() : ""));
    EXPECT_EQ(Ap70DeliverFile("text", 0, 0, nullptr), c.delivered) << c.what;
    EXPECT_TRUE(Names(catalogue_).empty()) << c.what;
    EXPECT_TRUE(Names(temporary_).empty()) << c.what;
  }
}

TEST_F(Ap70Send, TransferAndRequestFilesAreNumberedOneTo999ThenZeroAndHoldTheText) {
  Start(FilesVariant() + CatalogueLine());
  // The catalogue is reported with a separator at its end even though the setting has none, so a
  // file name can be appended directly.
  ASSERT_EQ(Ap70Catalogue(), catalogue_.string() + "/");
  const std::string text = "numberTrainOld=2001\r\nindexTrainOld=\r\nnumberTrain=2002\r\nindexTrain=\r\n";
  ASSERT_TRUE(Ap70DeliverFile(text, 0, 0, nullptr));
  ASSERT_TRUE(Ap70DeliverFile("query", 0, 1, nullptr));
  // Both kinds of file draw on one counter: the transfer got 1, so the request that follows gets 2
  // and not a 1 of its own. A third argument of 0 picks the transfer name and 1 the request name.
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"1.DK", "2.DKZ"}));
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "1.DK"), text);
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "2.DKZ"), "query");
  EXPECT_TRUE(Names(temporary_).empty());

  // Two deliveries are already done, so n is the ordinal of the delivery and also its text. The
  // number in the name is that ordinal modulo 1000: delivery 999 becomes 999.DK, and delivery 1000
  // becomes 0.DK with the text "1000".
  for (int n = 3; n <= 1000; ++n) ASSERT_TRUE(Ap70DeliverFile(std::to_string(n), 0, 0, nullptr)) << n;
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "999.DK"), "999");
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "0.DK"), "1000");
  // This is delivery 1001, and 1001 modulo 1000 is 1, so it lands on the name used by the very
  // first one.
  ASSERT_TRUE(Ap70DeliverFile("again", 0, 0, nullptr));
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "1.DK"), "again") << "the older file of that name is replaced";

  // A new start counts from the beginning.
  Start(FilesVariant() + CatalogueLine());
  // The files of the previous run are still in the catalogue. The number comes from the counter,
  // which the start has reset, and not from a search for a free name, so 1.DK is overwritten once
  // more.
  ASSERT_TRUE(Ap70DeliverFile("first", 0, 0, nullptr));
  EXPECT_EQ(testsupport::ReadFile(catalogue_ / "1.DK"), "first");
}

TEST_F(Ap70Send, TheSettingsPatternsAndAWindowsFormOfTheCatalogueAreTaken) {
  std::string windows = catalogue_.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  // The catalogue is given with backslashes throughout, yet the files must arrive in the same
  // folder. The two patterns differ in width to show that the padding of the format is honoured:
  // number 1 gives out001.txt, number 2 gives q2.
  Start(FilesVariant() + "каталог_АП70=" + windows + "\r\nпередача_АП70=out%03d.txt\r\nзапрос_АП70=q%d\r\n");
  ASSERT_TRUE(Ap70DeliverFile("a", 0, 0, nullptr));
  // A third argument of 7 picks the request pattern just as 1 does in the other tests.
  ASSERT_TRUE(Ap70DeliverFile("b", 0, 7, nullptr));
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"out001.txt", "q2"}));
  // A pattern given by the caller names the file as given.
  const std::string given = (folder_.path() / "copy%d.DK").string();
  // The caller's pattern carries a full path outside the catalogue and is used without the
  // catalogue in front. It still takes the next number of the shared counter, here 3.
  ASSERT_TRUE(Ap70DeliverFile("c", 0, 0, given.c_str()));
  EXPECT_EQ(testsupport::ReadFile(folder_.path() / "copy3.DK"), "c");
}

TEST_F(Ap70Send, APatternThatIsNoSingleIntegerOrLeavesTheCatalogueIsRefused) {
  // Settings patterns are formats: anything but one integer falls back to
  // the default, logged.
  Start(FilesVariant() + CatalogueLine() + "передача_АП70=%s%n.DK\r\nзапрос_АП70=%d%d\r\n");
  // "%s%n.DK" has no integer and "%d%d" has two, so both settings are set aside and the default
  // names appear. Formatting with either would read arguments that were not passed.
  ASSERT_TRUE(Ap70DeliverFile("a", 0, 0, nullptr));
  ASSERT_TRUE(Ap70DeliverFile("b", 0, 1, nullptr));
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"1.DK", "2.DKZ"}));
  // The log quotes the rejected pattern, which lets whoever edits the settings find the line.
  EXPECT_NE(folder_.Read("serious.err").find("%s%n.DK"), std::string::npos) << folder_.Read("serious.err");

  // A name that would leave the catalogue is not written anywhere.
  Start(FilesVariant() + CatalogueLine() + "передача_АП70=..%d/x\r\n");
  // "..%d/x" does hold exactly one integer, so it passes the format check and would become
  // "..1/x". It is the finished name that is refused here, and the default is not used in its
  // place.
  EXPECT_FALSE(Ap70DeliverFile("c", 0, 0, nullptr));
  // A bad pattern from the caller fails the delivery. The fall back to the default applies to
  // patterns from the settings.
  EXPECT_FALSE(Ap70DeliverFile("d", 0, 0, "%s"));
  EXPECT_FALSE(fs::exists(folder_.path() / "..1"));
  // These are the two files of the first half of the test. The second start did not clear the
  // catalogue, and the refused deliveries added nothing to it.
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{"1.DK", "2.DKZ"}));
  EXPECT_TRUE(Names(temporary_).empty());
}

TEST_F(Ap70Send, ACatalogueThatCannotBeWrittenLosesTheMessageAndTheProgramGoesOn) {
  // The parent folder exists but "missing" does not. The exchange must report the failure, remove
  // its temporary file and not create the folder by itself.
  Start(FilesVariant() + "каталог_АП70=" + (folder_.path() / "missing").string() + "\r\n");
  EXPECT_FALSE(Ap70DeliverFile("lost", 0, 0, nullptr));
  EXPECT_TRUE(Names(temporary_).empty());
  EXPECT_FALSE(fs::exists(folder_.path() / "missing"));
}

// The receiving side, with the game clock standing still at kNow.
class Ap70Receive : public Ap70Send {
 protected:
  // Ten hours in seconds, 36000. Tests move the clock by adding seconds to this value.
  static constexpr int32_t kNow = 10 * 3600;
  // The base SetUp has to run as well, since it makes the catalogue the receiving tests fill.
  void SetUp() override {
    Ap70Send::SetUp();
    GameClock::Instance().Set(kNow, 0);
  }
  // An incoming file written `age` seconds ago.
  void Drop(const std::string& name, const std::string& text, int age) const {
    const std::string path = (catalogue_ / name).string();
    // Creates the folders on the way, so a name such as "in/a_7_7_7_.txt" works and a catalogue
    // removed between two cases comes back.
    fs::create_directories(fs::path(path).parent_path());
    testsupport::WriteFile(path, text);
    // Set after the text is written, because writing would stamp the file with the present time.
    // The receiver orders files by this time, so `age` decides which one is taken first.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }
  // What `calls` receptions give: each text, "-" for a call that took none.
  static std::vector<std::string> Receive(int calls) {
    std::vector<std::string> got;
    for (int i = 0; i < calls; ++i) {
      const std::optional<std::string> text = Ap70Exchange(nullptr);
      got.push_back(text ? *text : "-");
    }
    return got;
  }
};

TEST_F(Ap70Receive, TheOldestOfAListingComeFirstTenInARowAndLaterFilesWaitForTheNextListing) {
  Start(FilesVariant() + CatalogueLine());
  // 40 files, f00 the oldest; besides them files that are never taken.
  for (int i = 0; i < 40; ++i) Drop("f" + std::to_string(100 + i).substr(1) + ".DNC", std::to_string(i), 1000 - i);
  // This file and the next two are older than the whole series. If the empty, the hidden or the
  // differently named file counted as incoming, it would come first and shift every expected text.
  Drop("empty.DNC", "", 2000);
  Drop(".hidden.DNC", "hidden", 2000);
  Drop("other.DK", "other", 2000);
  // The youngest file of all, so it is expected last. Its lower-case ending checks the comparison
  // of names.
  Drop("lower.dnc", "lower", 500);

  std::vector<std::string> expected;
  const auto expectTaken = [&expected](int from, int to) {
    for (int i = from; i < to; ++i) expected.push_back(std::to_string(i));
  };
  // The first listing keeps the 32 oldest; a call after ten takes rests.
  expectTaken(0, 10), expected.push_back("-");
  expectTaken(10, 20), expected.push_back("-");
  expectTaken(20, 30), expected.push_back("-");
  // Just two texts are left of the 32 listed, so no rest follows. These two takes still count
  // towards the next ten.
  expectTaken(30, 32);
  const std::vector<std::string> first = Receive(int(expected.size()));
  EXPECT_EQ(first, expected);

  // A file older than all the rest arrives: it waits for the next listing,
  // which then gives it first; names compare without regard to case.
  Drop("late.DNC", "late", 5000);
  // A used-up listing is replaced at once, without a rest and with the clock standing. The count
  // of takes carries over from the first listing: 30 and 31, then "late" and 32 to 38 make ten, so
  // the ninth call here rests before 39 and "lower" are taken.
  const std::vector<std::string> second = Receive(11);
  const std::vector<std::string> rest{"late", "32", "33", "34", "35", "36", "37", "38", "-", "39", "lower"};
  EXPECT_EQ(second, rest);
  EXPECT_EQ(Names(catalogue_), (std::vector<std::string>{".hidden.DNC", "empty.DNC", "other.DK"}));
}

TEST_F(Ap70Receive, AnEmptyCatalogueRestsThreeGameSecondsAndAStandingClockKeepsItResting) {
  Start(FilesVariant() + CatalogueLine());
  // This call finds nothing and starts the rest at kNow. A file dropped afterwards stays unseen
  // until the clock reaches kNow + 3: the calls at kNow and kNow + 2 still give nothing.
  EXPECT_FALSE(Ap70Exchange(nullptr));
  Drop("1.DNC", "one", 10);
  EXPECT_FALSE(Ap70Exchange(nullptr)) << "the clock stands";
  GameClock::Instance().Set(kNow + 2, 0);
  EXPECT_FALSE(Ap70Exchange(nullptr));
  GameClock::Instance().Set(kNow + 3, 0);
  EXPECT_EQ(Ap70Exchange(nullptr), std::optional<std::string>("one"));
  // Taking a file also removes it, so the same message is not received twice.
  EXPECT_FALSE(fs::exists(catalogue_ / "1.DNC"));
}

// Three outcomes for the name are told apart: untouched when nothing is received, emptied for an
// ordinary message, and set to the file's name for a reply.
TEST_F(Ap70Receive, OnlyTheFilesVariantReceivesAndAReplyKeepsItsName) {
  struct Case {
    const char* what;
    std::string settings;
    std::string file;
    // No value means that the file must not be taken and has to remain in the catalogue.
    std::optional<std::string> text;
    std::string name;
  };
  const std::string files = FilesVariant() + CatalogueLine();
  // A reply is recognised by the end of its name, and that end follows the mask in force. With
  // "*.txt" the ending is "_7_7_7_.txt", so "b_7_7_7_.DNC.txt" is an ordinary message. For a mask
  // with a subfolder, the name is given without the folder.
  const Case cases[] = {
      {"no exchange", CatalogueLine(), "1.DNC", std::nullopt, "unchanged"},
      {"a message", files, "7.DNC", "(:004 text:)", ""},
      {"a reply", files, "q12_7_7_7_.DNC", "(:002 answer:)", "q12_7_7_7_.DNC"},
      {"a reply of another mask", files + "прием_АП70=in\\*.txt\r\n", "in/a_7_7_7_.txt", "(:002 in:)",
       "a_7_7_7_.txt"},
      {"the default mask's marker on another mask", files + "прием_АП70=*.txt\r\n", "b_7_7_7_.DNC.txt", "(:004 b:)",
       ""},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left. The exchange is then started while the catalogue does
    // not exist, and Drop makes it again before the first reception.
    fs::remove_all(catalogue_);
    Start(c.settings);
    Drop(c.file, c.text.value_or("text"), 10);
    std::string name = "unchanged";
    EXPECT_EQ(Ap70Exchange(&name), qz::Value(c.text)) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
    // Checks both directions: a received file must be gone, a file not received must still be
    // there.
    EXPECT_EQ(fs::exists(catalogue_ / c.file), !c.text) << c.what;
  }
  Start(files + "прием_АП70=in\\*.txt\r\n");
  // The marker takes its ending from the mask and leaves out the folder part.
  EXPECT_EQ(Ap70ReplyMarker(), "_7_7_7_.txt");
}

TEST_F(Ap70Receive, TheAsoupVariantTakesEveryFileThroughItsConverterAndDropsWhatNoRuleKnows) {
  const std::string asoup =
      std::string("вариант_АП70=") + ResourceText(kTextAp70VariantAsoup).narrow + "\r\n" + CatalogueLine();
  // The rule file lies beside the catalogue and not in it, so removing the catalogue between cases
  // does not take the rules away.
  const std::string rules = folder_.Write("rules.txt", "=|(:1042|:)\r\n1 <- 3\r\n");
  struct Case {
    const char* what;
    std::string settings;
    std::string file;
    std::string text;
    std::optional<std::string> received;
  };
  const Case cases[] = {
      {"no converter: every text is dropped", asoup, "1.DNC", "xx(:1042 ab:)", std::nullopt},
      {"a text the rule knows, under any name", asoup + "Конвертор_АСОУП=" + rules + "\r\n", "in", "xx(:1042 ab:)\r\n",
       "(:1042 ab:)"},
      {"a text no rule knows", asoup + "Конвертор_АСОУП=" + rules + "\r\n", "2.txt", "(:333 x:)", std::nullopt},
  };
  // The converter the shell installs.
  SetAp70AsoupConverter(Ap70RuleFileConverter());
  // The converter is installed before the first start, because the variant reads its rules as it
  // starts. In the second case the converter also trims the text: "xx" in front and the line end
  // behind are gone from the result.
  for (const Case& c : cases) {
    fs::remove_all(catalogue_);
    Start(c.settings);
    Drop(c.file, c.text, 10);
    std::string name = "unchanged";
    EXPECT_EQ(Ap70Exchange(&name), c.received) << c.what;
    // The name is filled in even when the text is dropped, unlike in the files variant, where a
    // call that receives nothing can leave it untouched.
    EXPECT_EQ(name, c.file) << c.what << ": the variant always names its file";
    // A text that no rule knows is used up as well. Otherwise it would come back with every
    // listing.
    EXPECT_FALSE(fs::exists(catalogue_ / c.file)) << c.what;
  }
  // The converter is shared by the whole process, so it is taken out again for the tests that
  // follow.
  SetAp70AsoupConverter({});
}

TEST_F(Ap70Receive, AVanishedFileGivesNothingAndADoneReplyIsRemovedOnlyInsideTheCatalogue) {
  Start(FilesVariant() + CatalogueLine());
  Drop("1.DNC", "one", 20);
  Drop("2.DNC", "two", 10);
  // The first call lists both files and takes the older one. The second file remains in the
  // listing the exchange holds in memory, which is what the removal below relies on.
  EXPECT_EQ(Ap70Exchange(nullptr), std::optional<std::string>("one"));
  fs::remove(catalogue_ / "2.DNC");
  EXPECT_FALSE(Ap70Exchange(nullptr)) << "listed, then gone";
  EXPECT_FALSE(Ap70ReadAndRemove((catalogue_ / "2.DNC").string()));

  Drop("r_7_7_7_.DNC", "kept", 10);
  const std::string outside = folder_.Write("outside.DNC", "outside");
  // Copied on purpose: the call empties the name it is given, and the elements of the list are
  // constant. The name is emptied in both cases, also for "../outside.DNC", whose file stays where
  // it is.
  for (std::string name : {std::string("../outside.DNC"), std::string("r_7_7_7_.DNC")}) {
    Ap70RemoveDoneFile(name);
    EXPECT_TRUE(name.empty());
  }
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_TRUE(Names(catalogue_).empty());
}

TEST_F(Ap70Send, TheCatalogueCheckNamesWhatFailedAndItsBoxShowsOnce) {
  // The hook answers the box in place of a person, so the test does not wait for a click.
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  // Other tests in the same process may have left boxes in the log, so the rows count from this
  // size and not from zero.
  const size_t boxesBefore = wl::testing::BoxLog().size();
  const fs::path file = folder_.Write("plain", "x");
  struct Case {
    const char* what;
    std::string settings;
    bool passes;
    int kind;
    // The expected part ends in a slash because the box shows the catalogue with its separator.
    std::string named;  // a part of the catalogue in the box
  } cases[] = {
      {"no catalogue", FilesVariant(), true, 0, ""},
      {"another variant", CatalogueLine(), false, 0, ""},
      {"a catalogue that can be written", FilesVariant() + CatalogueLine(), true, 0, ""},
      {"a missing catalogue", FilesVariant() + "каталог_АП70=" + (folder_.path() / "missing").string() + "\r\n", false, 3,
       "/missing/"},
      {"a file in the catalogue's place", FilesVariant() + "каталог_АП70=" + (file.string() + "/sub") + "\r\n", false, 2,
       "/plain/sub/"},
  };
  for (const Case& c : cases) {
    Start(c.settings);
    EXPECT_EQ(Ap70CheckCatalogue(), c.passes) << c.what;
    // The result and the kind are separate: with another variant the check does not pass, yet the
    // kind stays 0 and no box appears. A missing folder gives 3, and a path that leads through a
    // plain file gives 2.
    EXPECT_EQ(Ap70CatalogueErrorKind(), qz::Value(c.kind)) << c.what;
    EXPECT_TRUE(Names(catalogue_).empty()) << c.what << ": the check's file is gone";
    ShowAP70_PathError();
    // The second call has to stay silent. Showing the box sets the kind back to 0, so one failure
    // is reported once however often this is called.
    ShowAP70_PathError();
    const std::vector<wl::testing::BoxRecord>& boxes = wl::testing::BoxLog();
    ASSERT_EQ(boxes.size() - boxesBefore, c.kind ? 1u : 0u) << c.what;
    if (c.kind) {
      EXPECT_NE(boxes.back().text.find(c.named), std::string::npos) << boxes.back().text;
      EXPECT_EQ(boxes.back().caption, reinterpret_cast<const char*>(u8"Ошибка каталога обмена"));
      EXPECT_EQ(Ap70CatalogueErrorKind(), 0);
      // Cuts the log back to its starting size, so that the count for the next row is again one
      // box at most.
      wl::testing::BoxLog().resize(boxesBefore);
    }
  }
  // The hook belongs to the process, so it must not outlive the test.
  wl::testing::SetMessageBoxHook(nullptr);
}


// The disk program's catalogue, the two XML feeds and the ASOUP variant.
class Ap70Catalogues : public Ap70Receive {
 protected:
  // The catalogue of the base comes first, then the three extra ones, which DropIn expects to
  // exist because it makes no folders.
  void SetUp() override {
    Ap70Receive::SetUp();
    for (const fs::path& folder : {disk_, warnings_, windows_}) fs::create_directories(folder);
  }
  // Runs after each test of this class, also after one that stopped at a failed ASSERT, so a test
  // converter does not reach the next test.
  void TearDown() override { SetAp70AsoupConverter({}); }
  // The variant line has to stay first: the test of the default variant replaces exactly that many
  // bytes at the beginning to change the variant and keep the catalogues.
  std::string AllCatalogues() const {
    return FilesVariant() + CatalogueLine() + "каталог_ДИСК=" + disk_.string() + "\r\nкаталог_предупреждений=" +
           warnings_.string() + "\r\nкаталог_окон=" + windows_.string() + "\r\n";
  }
  static void DropIn(const fs::path& folder, const std::string& name, const std::string& text, int age = 10) {
    testsupport::WriteFile((folder / name).string(), text);
    fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }
  fs::path disk_ = folder_.path() / "disk";
  fs::path warnings_ = folder_.path() / "warnings";
  fs::path windows_ = folder_.path() / "windows";
};

TEST_F(Ap70Catalogues, EachCatalogueIsReadByItsOwnKeyAndOnlyTheFilesVariantTakesFromThem) {
  Start(AllCatalogues());
  EXPECT_EQ(Ap70CatalogueOf(kAp70Disk), disk_.string() + "/");
  EXPECT_EQ(Ap70CatalogueOf(kAp70Warnings), warnings_.string() + "/");
  EXPECT_EQ(Ap70CatalogueOf(kAp70Windows), windows_.string() + "/");
  // The value 4 is past the last catalogue and gives an empty name. Taking a file from it, or from
  // -1, fails without a folder being searched.
  EXPECT_EQ(Ap70CatalogueOf(4), "");
  std::string path;
  EXPECT_FALSE(Ap70TakeOldestFile(4, "*", path));
  EXPECT_FALSE(Ap70TakeOldestFile(-1, "*", path));

  // A bare drive-like value ending in ':' gets no separator.
  Start(FilesVariant() + "каталог_ДИСК=" + (folder_.path() / "d:").string() + "\r\n");
  EXPECT_EQ(Ap70CatalogueOf(kAp70Disk), (folder_.path() / "d:").string());

  // The default variant "сеть" takes nothing from any catalogue.
  DropIn(disk_, "qrDISK01.daA", "q");
  DropIn(warnings_, "w.xml", "w");
  DropIn(windows_, "o.xml", "o");
  std::string settings = AllCatalogues();
  settings.replace(0, FilesVariant().size(), "вариант_АП70=сеть\r\n");
  Start(settings);
  // A starting value that is not empty shows that a failed take clears the name.
  std::string name = "x";
  EXPECT_FALSE(Ap70TakeDiskQuery(name));
  EXPECT_EQ(name, "");
  EXPECT_FALSE(Ap70TakeWarningsXml());
  EXPECT_FALSE(Ap70TakePossessionXml());
  EXPECT_FALSE(Ap70DeliverFile("text", 0, 0, nullptr));
  // One file was put into each of the three folders, and all three must survive the calls above.
  EXPECT_EQ(Names(disk_).size() + Names(warnings_).size() + Names(windows_).size(), 3u);

  // The same files are now taken, so it was the variant that held them back and not their names.
  Start(AllCatalogues());
  EXPECT_EQ(Ap70TakeDiskQuery(name), std::optional<std::string>("q"));
  EXPECT_EQ(name, "qrDISK01.daA");
  EXPECT_EQ(Ap70TakeWarningsXml(), std::optional<std::string>("w"));
  EXPECT_EQ(Ap70TakePossessionXml(), std::optional<std::string>("o"));
  EXPECT_TRUE(Names(disk_).empty() && Names(warnings_).empty() && Names(windows_).empty());
}

TEST_F(Ap70Catalogues, EachCatalogueKeepsItsOwnTakesAndADelFileIsConsumedUnread) {
  Start(AllCatalogues());
  // Twelve files with falling ages: w10.xml is the oldest and holds "0", w21.xml the youngest and
  // holds "11".
  for (int i = 0; i < 12; ++i) DropIn(warnings_, "w" + std::to_string(10 + i) + ".xml", std::to_string(i), 100 - i);
  DropIn(windows_, "o.xml", "window");
  // Ten takes of the warnings catalogue leave the windows catalogue's count
  // as it was.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Ap70TakeWarningsXml(), std::optional<std::string>(std::to_string(i)));
  EXPECT_EQ(Ap70TakePossessionXml(), std::optional<std::string>("window"));
  EXPECT_FALSE(Ap70TakeWarningsXml()) << "the eleventh call in a row rests";
  EXPECT_EQ(Ap70TakeWarningsXml(), std::optional<std::string>("10"));

  // Although this file is far older than w21.xml, "11" comes first below, because the listing made
  // earlier still holds it. DEL_1.xml waits for the next listing and is then removed without
  // giving a text.
  DropIn(warnings_, "DEL_1.xml", "<Warnings/>", 1000);
  DropIn(warnings_, "note.txt", "not a feed", 1000);
  GameClock::Instance().Set(kNow + 10, 0);
  EXPECT_EQ(Ap70TakeWarningsXml(), std::optional<std::string>("11"));
  // The clock moves on before each call, so the empty result cannot be explained by a rest.
  GameClock::Instance().Set(kNow + 20, 0);
  EXPECT_FALSE(Ap70TakeWarningsXml()) << "the DEL_ file gives nothing";
  EXPECT_EQ(Names(warnings_), std::vector<std::string>{"note.txt"});
}

TEST_F(Ap70Catalogues, AFileOverTheBoundIsMovedAsideUnreadAndNeverTakenAgain) {
  Start(AllCatalogues());
  // One byte more than the bound, the smallest size that must be turned away.
  DropIn(warnings_, "big.xml", std::string(kAp70LargestFile + 1, 'x'));
  EXPECT_FALSE(Ap70TakeWarningsXml());
  // The new name begins with a dot and no longer ends in ".xml", so later listings pass it over
  // while its content is kept.
  EXPECT_EQ(Names(warnings_), std::vector<std::string>{".big.xml.oversize"});
  // Ten seconds are more than the three an empty catalogue rests, so the second call really looks
  // into the folder again.
  GameClock::Instance().Set(kNow + 10, 0);
  EXPECT_FALSE(Ap70TakeWarningsXml());
  EXPECT_NE(testsupport::ReadFile(fs::path(ErrorFolder()) / "serious.err").find("big.xml"), std::string::npos);
}

TEST_F(Ap70Catalogues, AQueryIsAnsweredUnderItsNameAndNoticesGoToEveryLearnedLetter) {
  Start(AllCatalogues());
  EXPECT_FALSE(Ap70SendDiskReply("notice", nullptr)) << "no requester known yet";
  EXPECT_TRUE(Names(disk_).empty());

  // The answer keeps everything after the six letters "qrDISK" and puts "anASDK" in their place:
  // "07.daB" stays. Answering also teaches the exchange the last letter, B, to which later notices
  // are addressed.
  EXPECT_TRUE(Ap70SendDiskReply("answer", "qrDISK07.daB"));
  EXPECT_EQ(Names(disk_), std::vector<std::string>{"anASDK07.daB"});
  EXPECT_EQ(testsupport::ReadFile((disk_ / "anASDK07.daB").string()), "answer");
  fs::remove(disk_ / "anASDK07.daB");

  // Notices for B run 01..99, then 00.
  for (int i = 1; i <= 100; ++i) {
    // With no query name the text is a notice and is numbered in two digits. The hundredth has 100
    // % 100 = 0 and ends up as anASDK00.qrB. Each file is removed at once, so the existence check
    // sees the new one.
    ASSERT_TRUE(Ap70SendDiskReply("n" + std::to_string(i), nullptr));
    char expected[32];
    std::snprintf(expected, sizeof expected, "anASDK%02d.qrB", i % 100);
    ASSERT_TRUE(fs::exists(disk_ / expected)) << expected;
    fs::remove(disk_ / expected);
  }
  EXPECT_TRUE(Names(disk_).empty());
  EXPECT_TRUE(Names(temporary_).empty());

  // A second requester: each notice goes to both, the same text.
  EXPECT_TRUE(Ap70SendDiskReply("answer", "qrDISK01.daC"));
  fs::remove(disk_ / "anASDK01.daC");
  EXPECT_TRUE(Ap70SendDiskReply("both", nullptr));
  // B's hundred notices ended at 00, so its next number is 01. C has had none and begins at 01 as
  // well.
  EXPECT_EQ(Names(disk_), (std::vector<std::string>{"anASDK01.qrB", "anASDK01.qrC"}));
  EXPECT_EQ(testsupport::ReadFile((disk_ / "anASDK01.qrB").string()), "both");
  EXPECT_EQ(testsupport::ReadFile((disk_ / "anASDK01.qrC").string()), "both");
}

TEST_F(Ap70Catalogues, OutsideQueryNamesThatCouldLeaveTheCatalogueOrMakeNoNoticeAreRefused) {
  struct Case {
    const char* name;
    bool answered;
    std::string answer;  // the file written
  };
  // The first two names have nothing after the prefix and the next two hold a path separator. The
  // last two can be answered, but their final character is not a letter and could not serve in a
  // notice name.
  const Case cases[] = {
      {"qrDIS", false, ""},
      {"qrDISK", false, ""},
      {"qrDISK/../../x", false, ""},
      {"qrDISK\\x.daB", false, ""},
      {"qrDISK1.da*", true, "anASDK1.da*"},  // answered, '*' not learned
      {"qrDISK2.da ", true, "anASDK2.da "},  // answered, ' ' not learned
  };
  Start(AllCatalogues());
  for (const Case& c : cases) {
    fs::remove_all(disk_);
    fs::create_directories(disk_);
    EXPECT_EQ(Ap70SendDiskReply("a", c.name), c.answered) << c.name;
    const std::vector<std::string> expected = c.answer.empty() ? std::vector<std::string>{}
                                                               : std::vector<std::string>{c.answer};
    EXPECT_EQ(Names(disk_), expected) << c.name;
  }
  // The refused names end in plain letters, x and B among them, so this also shows that a refused
  // query teaches nothing.
  EXPECT_FALSE(Ap70SendDiskReply("notice", nullptr)) << "no plain letter was learned";
  // Joined to the disk catalogue, "/../../x" would have climbed to this very place.
  EXPECT_FALSE(fs::exists(folder_.path() / "x"));
}

// The loader has no arguments and no result, so it leaves its trace in this flag for the test to
// read.
bool TestConverterLoaded = false;
void LoadTestConverter() { TestConverterLoaded = true; }
// Keeps messages that begin with "(:" and marks them; refuses the rest.
bool ApplyTestConverter(std::string& message) {
  // A search fixed to position 0 tests the beginning alone. A refused message is left unchanged.
  if (message.rfind("(:", 0) != 0) return false;
  message = "converted " + message;
  return true;
}

TEST_F(Ap70Catalogues, TheAsoupVariantTakesEveryFileThroughTheConverterWithItsName) {
  // Set back first, because the flag keeps its value when the test is repeated in one process.
  TestConverterLoaded = false;
  SetAp70AsoupConverter({&LoadTestConverter, &ApplyTestConverter});
  Start(std::string("вариант_АП70=") + ResourceText(kTextAp70VariantAsoup).narrow + "\r\n" + CatalogueLine());
  EXPECT_TRUE(TestConverterLoaded) << "the table is read when the variant starts";
  Drop("a.txt", "(:1 one:)", 30);
  Drop("noext", "refused", 20);
  Drop("c.DNC", "(:3 three:)", 10);
  std::string name;
  EXPECT_EQ(Ap70Exchange(&name), std::optional<std::string>("converted (:1 one:)"));
  EXPECT_EQ(name, "a.txt");
  // The refused file is used up by this call, so the next one goes on to c.DNC and does not meet
  // it again.
  EXPECT_FALSE(Ap70Exchange(&name)) << "the converter refuses it";
  EXPECT_EQ(Ap70Exchange(&name), std::optional<std::string>("converted (:3 three:)"));
  EXPECT_EQ(name, "c.DNC");
  EXPECT_TRUE(Names(catalogue_).empty());
  EXPECT_TRUE(Ap70DeliverFile("text", 0, 0, nullptr));
  EXPECT_TRUE(Names(catalogue_).empty()) << "the ASOUP variant deposits nothing";
}

TEST_F(Ap70Catalogues, DefaultPatternsNumberTheFirstTransferOneAndAfter999Zero) {
  Start(AllCatalogues());
  // These settings name no patterns, so the defaults apply. A thousand deliveries are needed to
  // reach the number after 999.
  for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(Ap70DeliverFile("t", 0, 0, nullptr));
  EXPECT_TRUE(fs::exists(catalogue_ / "1.DK"));
  EXPECT_TRUE(fs::exists(catalogue_ / "999.DK"));
  EXPECT_TRUE(fs::exists(catalogue_ / "0.DK"));
}

}  // namespace
