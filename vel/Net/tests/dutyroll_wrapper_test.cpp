// The duty-shift wrapper over the real component, registered by the real
// regsvr in a registry of the test's own and created by class: the names
// of a real duty file named by the program's settings file, the boxes and
// log lines of a component that is missing or has no duty file, and the
// stations it hands over from the graph's rows.
#include "Net/DutyrollEncapsulation.h"

#include "platform/codepage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One length byte and then the text, so "Dddd" becomes the byte 4 and four letters. The length
// counts bytes, not letters, and fits up to 255.
std::string Str(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
// The id goes in as its four bytes in the machine's own order, with the name behind it; Count and
// Esr write their numbers the same way in two and four bytes.
std::string Person(int32_t id, const std::string& name) {
  return std::string(reinterpret_cast<const char*>(&id), 4) + Str(name);
}
std::string Count(uint16_t n) { return std::string(reinterpret_cast<const char*>(&n), 2); }
std::string Esr(int32_t esr) { return std::string(reinterpret_cast<const char*>(&esr), 4); }

// Gives every test a game, an error folder, a configuration folder and a duty file of its own. The
// component is not registered by SetUp: a test that needs it calls Register before Init.
class DutyWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    LoadLanguage(25);
    // The error folder is a setting of the whole process, so the old one is kept for TearDown to
    // restore.
    previousErrorFolder_ = ErrorFolder();
    SetErrorFolder(folder_.path().string());
    // Registration lands below this folder, which keeps it apart from the machine's own and lets a
    // test drop it by deleting the folder.
    config_.Set((folder_ / "config").string());
    wl::testing::BoxLog().clear();
    // Answers each box at once with 1, so that no test waits for a user. The boxes are still
    // recorded in BoxLog, where the tests look for them.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    // Dispatchers "Aaaa Bbbb Cccc" (current) and "Dddd"; station 1000 with
    // the officer "Ефимов Ефим Ефимович".
    folder_.Write("relief.dat", Str("Dutyroll") + Count(2) + Person(1, "Aaaa Bbbb Cccc") + Person(2, "Dddd") +
                                    Count(1) + Esr(1000) + Str("Березино") + Count(1) +
                                    Person(1, "Ефимов Ефим Ефимович"));
    Settings("[Файлы]\r\nRelief=" + (folder_ / "relief.dat").string() + "\r\n");
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::BoxLog().clear();
    SetErrorFolder(previousErrorFolder_);
  }
  void Settings(const std::string& text) {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", text).c_str()));
  }
  // Runs the registration tool on the component and shows its output if it fails.
  void Register() {
    std::string output;
    ASSERT_EQ(testsupport::RunRegsvr({VEL_DUTYROLL_PATH}, output), 0) << output;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const wl::testing::BoxRecord& b : wl::testing::BoxLog()) texts.push_back(b.text);
    return texts;
  }
  // No log file counts as no errors, so a test can search the result without checking for the file
  // first.
  std::string Errors() const {
    const fs::path file = folder_ / "serious.err";
    return fs::exists(file) ? testsupport::ReadFile(file) : std::string();
  }
  static std::string Text(uint32_t id) { return plat::Utf16ToUtf8(ResourceText(id).wide); }

  GameSlots game_;
  testsupport::TempFolder folder_{"vel-duty-wrapper"};
  testsupport::ScopedEnv config_{"VEL_CONFIG_DIR"};
  std::string previousErrorFolder_;
};

TEST_F(DutyWrapperTest, TheRegisteredComponentAnswersTheDutyFilesNames) {
  Register();
  CDutyrollEncapsulation duty;
  ASSERT_EQ(duty.Init(), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(duty.InitDutyroll(), 0);
  // The starting texts differ from each expected answer, so a call that reports success without
  // writing a name is noticed.
  std::string dnc = "none", previous = "none", dsp = "none", unknown = "kept";
  EXPECT_EQ(duty.GetCurrentDncWithInitials(dnc), S_OK);
  EXPECT_EQ(duty.GetPreviousDncWithInitials(previous), S_OK);
  EXPECT_EQ(duty.GetCurrentDspWithInitials(dsp, 1000), S_OK);
  // Station 2000 is not in the duty file: the answer is S_FALSE and the caller's text stays as it
  // was.
  EXPECT_EQ(duty.GetCurrentDspWithInitials(unknown, 2000), S_FALSE);
  // Further names shrink to initials, so "Aaaa Bbbb Cccc" gives "Aaaa B.C."; the single word
  // "Dddd" has nothing to shorten.
  EXPECT_EQ(dnc, "Aaaa B.C.");
  EXPECT_EQ(previous, "Dddd");
  EXPECT_EQ(dsp, "Ефимов Е.Е.");
  EXPECT_EQ(unknown, "kept");
  EXPECT_EQ(duty.ChangeDnc("Новиков"), 0);
  EXPECT_EQ(duty.AddStations({{"Березино", 1000, 0, 0}}), 0);
}

TEST_F(DutyWrapperTest, TheSamplesDutyFileNamesItsDispatcherAndBerezinosOfficer) {
  Register();
  // The sample's settings and duty file in a working folder of their own:
  // the settings name the duty file by a path relative to it.
  for (const char* name : {"ambrin.ini", "relief.dat", "ESN_rus.nam"})
    fs::copy_file(fs::path(VEL_SAMPLE_DIR) / name, folder_ / name, fs::copy_options::overwrite_existing);
  const fs::path cwd = fs::current_path();
  // Must come before the component reads the duty file, whose relative path is resolved against
  // the working folder.
  fs::current_path(folder_.path());
  ASSERT_TRUE(ProfileSetFile((folder_ / "ambrin.ini").string().c_str()));
  CDutyrollEncapsulation duty(1);
  ASSERT_EQ(duty.Init(), 0);
  EXPECT_EQ(duty.InitDutyroll(), 0);
  std::string dnc = "<none>", dsp = "<none>";
  EXPECT_EQ(duty.GetCurrentDncWithInitials(dnc), S_OK);
  EXPECT_EQ(duty.GetCurrentDspWithInitials(dsp, 12340), S_OK);
  // The working folder is shared by the whole process, so it is put back as soon as the names have
  // been read.
  fs::current_path(cwd);
  EXPECT_EQ(dnc, "Иванов П.С.");
  EXPECT_EQ(dsp, "Сидорова А.П.");
}

TEST_F(DutyWrapperTest, AMissingComponentOrDutyFileIsShownUnlessSilentAndLaterCallsAreLogged) {
  const struct {
    const char* what;
    bool registered;
    std::string settings;
    int32_t silent;
    std::vector<uint32_t> boxes;
  } cases[] = {{"not registered", false, "", 0, {12083}},
               {"not registered, silent", false, "", 1, {}},
               {"no duty file", true, "[Файлы]\r\nRelief=\r\n", 0, {12085}},
               {"no duty file, silent", true, "[Файлы]\r\n", 1, {}}};
  for (const auto& c : cases) {
    // Deleting the configuration folder drops a registration left by an earlier case, and deleting
    // the log keeps that case's lines from satisfying the search at the end.
    fs::remove_all(folder_ / "config");
    fs::remove(folder_ / "serious.err");
    if (c.registered) Register();
    // The cases without registration give no settings and keep the file already in use; they fail
    // before a duty file could matter.
    if (!c.settings.empty()) Settings(c.settings);
    wl::testing::BoxLog().clear();
    // A game of its own: the error log tells each text once a game.
    GameSlots game;
    game.Install();
    CDutyrollEncapsulation duty(c.silent);
    // Init answers 1 in all four cases. The silent flag only decides whether a box appears, not
    // the result.
    EXPECT_EQ(duty.Init(), 1) << c.what;
    std::vector<std::string> expected;
    for (const uint32_t id : c.boxes) expected.push_back(Text(id));
    EXPECT_EQ(Boxes(), expected) << c.what;
    // The caption's text id follows that of the message: box 12083 has caption 12084. The check
    // for an empty log avoids indexing it when the comparison above has already failed.
    if (!c.boxes.empty() && !wl::testing::BoxLog().empty())
      EXPECT_EQ(wl::testing::BoxLog()[0].caption, Text(c.boxes[0] + 1)) << c.what;
    std::string name = "kept";
    // After a failed Init the calls stay harmless: each returns 1, the name is left alone and the
    // early use is written to the error log.
    EXPECT_EQ(duty.InitDutyroll(), 1) << c.what;
    EXPECT_EQ(duty.GetCurrentDncWithInitials(name), 1) << c.what;
    EXPECT_EQ(duty.ShowRegistration(), 1) << c.what;
    EXPECT_EQ(duty.AddStations({{"Березино", 1000, 0, 0}}), 1) << c.what;
    EXPECT_EQ(name, "kept") << c.what;
    EXPECT_NE(Errors().find("Попытка использования интерфейса IDutyrollComponent до его инициализации"),
              std::string::npos)
        << c.what;
  }
}

TEST_F(DutyWrapperTest, OnlyStationRowsWithACodeGoOverEachCodeOnce) {
  // Two rows are meant to pass. "перегон" drops out for its second code 2000, "без кода" for code
  // 0, "граница" for the 2 in its last field, and the last row because code 1000 was already
  // taken. "Озёрная" shows that a 1 in the last field is allowed.
  const std::vector<DutyStationRow> rows = {{"Березино", 1000, 0, 0}, {"перегон", 1000, 2000, 0},
                                            {"без кода", 0, 0, 0},    {"граница", 3000, 0, 2},
                                            {"Озёрная", 2000, 0, 1},  {"Березино", 1000, 0, 0}};
  std::vector<std::string> names;
  std::vector<int32_t> codes;
  for (const DutyStationRow& r : DutyStationsToAdd(rows)) {
    names.push_back(r.name);
    codes.push_back(r.esr);
  }
  // The result keeps the order of the rows, so 1000 comes before 2000.
  EXPECT_EQ(names, (std::vector<std::string>{"Березино", "Озёрная"}));
  EXPECT_EQ(codes, (std::vector<int32_t>{1000, 2000}));
}

}  // namespace
