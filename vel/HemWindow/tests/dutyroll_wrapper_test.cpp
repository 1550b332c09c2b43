// The duty-shift wrapper over the real component, registered by the real
// regsvr in a class registry of the test's own, reading a real duty file;
// and without the component or without a duty file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Hem/HemGlobal.h"
#include "HemWindow/DutyrollEncapsulation.h"
#include "com/runtime.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace fs = std::filesystem;

namespace {

// Runs the duty wrapper against a component registered for the test, or against none, and checks
// its return codes, message boxes and error log. A test registers the component if it needs it,
// writes the settings that name the duty file, and only then calls Init, whose outcome decides how
// the later calls answer. Duty files are put together byte by byte from small helpers. Names are
// stored in 1251 and the answers are compared in UTF-8.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The duty file's bytes: its header, the dispatchers, the stations with
// their officers (length-prefixed 1251 texts).
std::string Str(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
// The id goes in as its four bytes in memory order, followed by the name. The length before the
// name is a single byte, so a name can have at most 255 bytes.
std::string Person(int32_t id, const std::string& name) {
  return std::string(reinterpret_cast<const char*>(&id), 4) + Str(name);
}
std::string Count(uint16_t n) { return std::string(reinterpret_cast<const char*>(&n), 2); }
std::string Esr(int32_t esr) { return std::string(reinterpret_cast<const char*>(&esr), 4); }

constexpr const char* kNotInitialised = "Попытка использования интерфейса IDutyrollComponent до его инициализации";

class DutyWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    SetErrorFolder(errors_.path().string());
    // S_OK means that COM was not yet initialised on this thread; a repeated call would give
    // S_FALSE. CoUninitialize in TearDown balances this one call.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box);
      return wl::IDOK;
    });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    CoUninitialize();
  }
  void Register() {
    std::string output;
    ASSERT_EQ(testsupport::RunRegsvr({VEL_DUTYROLL_PATH}, output), 0) << output;
  }
  // The settings file with [Файлы] "Relief" naming `relief` (none: empty).
  void UseSettings(const std::string& relief) {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[Файлы]\r\nRelief=" + relief + "\r\n").c_str()));
  }
  std::string ErrorLog() const { return testsupport::ReadFile(errors_.path() / "serious.err"); }
  // Every call after a failed Init answers 1 and logs the line.
  static void EveryCallAnswersOne(CDutyrollEncapsulation& duty) {
    // One pointer serves all three getters, because none of them may fill it. The last check
    // proves that it is still null, so there is nothing to free.
    BSTR text = nullptr;
    EXPECT_EQ(duty.InitDutyroll(), 1);
    EXPECT_EQ(duty.GetCurrentDncWithInitials(&text), 1);
    EXPECT_EQ(duty.GetCurrentDspWithInitials(&text, 1000), 1);
    EXPECT_EQ(duty.GetPreviousDncWithInitials(&text), 1);
    EXPECT_EQ(duty.ShowRegistration(), 1);
    EXPECT_EQ(duty.ChangeDnc("Петров"), 1);
    EXPECT_EQ(duty.AddStations(), 1);
    EXPECT_EQ(text, nullptr);
  }

  testsupport::ScopedConfigFolder registry_;
  testsupport::TempFolder folder_{"vel-duty-wrapper"};
  testsupport::TempFolder errors_{"vel-duty-errors"};
  std::vector<wl::testing::BoxRecord> boxes_;
};

TEST_F(DutyWrapper, ASilentWrapperWithoutItsComponentShowsNothingAndAnswersOneToEveryCall) {
  // The duty file's path is set but Register is not called, so it is the absent component that
  // makes Init fail.
  UseSettings((folder_.path() / "relief.dat").string());
  CDutyrollEncapsulation duty(1);
  EXPECT_EQ(duty.Init(), 1);
  EveryCallAnswersOne(duty);
  EXPECT_TRUE(boxes_.empty());
  const std::string log = ErrorLog();
  EXPECT_NE(log.find(std::string("Файл CDutyrollEncapsulation: строка ")), std::string::npos) << log;
  EXPECT_NE(log.find(kNotInitialised), std::string::npos) << log;
}

TEST_F(DutyWrapper, AFailedSetUpShowsWhichPartFailedUnlessSilent) {
  struct Case {
    const char* what;
    bool registered;
    int32_t silent;
    uint32_t text;  // 0: no box
  } cases[] = {
      {"no component, boxes", false, 0, kTextDutyrollMissing},
      {"no component, silent", false, 1, 0},
      {"no duty file, boxes", true, 0, kTextDutyrollNoRelief},
      {"no duty file, silent", true, 1, 0},
  };
  // The order of the cases matters. A registration lasts until the end of the test, so the two
  // cases without the component have to come before the two that register it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.registered) Register();
    // With no duty file named, Init must fail even when the component is registered.
    UseSettings("");
    boxes_.clear();
    CDutyrollEncapsulation duty(c.silent);
    EXPECT_EQ(duty.Init(), 1);
    EXPECT_FALSE(duty.Initialised());
    if (c.text == 0) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, plat::ToUtf8(ResourceText(c.text).narrow));
      // The caption's text number is the message's number plus one, so the two resources have to
      // stay next to each other.
      EXPECT_EQ(boxes_[0].caption, plat::ToUtf8(ResourceText(c.text + 1).narrow));
      EXPECT_TRUE(boxes_[0].type & wl::MB_TOPMOST);
    }
    // Forgets the box that Init may have shown, so the check below counts those of the later calls
    // alone.
    boxes_.clear();
    EveryCallAnswersOne(duty);
    EXPECT_TRUE(boxes_.empty()) << "the calls after it show nothing";
  }
}

TEST_F(DutyWrapper, TheGettersGiveTheShortenedNamesOfTheDutyFile) {
  Register();
  const fs::path relief = folder_.path() / "relief.dat";
  // A long full name (more than 128 bytes) crosses whole.
  const std::string longName = std::string("Иванов Пётр Сергеевич") + std::string(140, 'x');
  // Two dispatchers, the first read back as the current one and the second as the previous one,
  // then a single station, 1000, with one officer. Each count must match the number of entries
  // written after it.
  folder_.Write("relief.dat", Str("Dutyroll") + Count(2) + Person(1, std::string("Иванов Пётр Сергеевич")) +
                                  Person(2, std::string("Петров Иван Ильич")) + Count(1) + Esr(1000) +
                                  Str(std::string("Березино")) + Count(1) + Person(1, std::string("Сидорова Анна Павловна")));
  UseSettings(relief.string());
  CDutyrollEncapsulation duty(0);
  ASSERT_EQ(duty.Init(), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(duty.InitDutyroll(), 0);
  const auto ask = [](auto&& get) {
    BSTR text = nullptr;
    const int32_t hr = get(&text);
    const std::string answer = hr == S_OK && text ? plat::ToUtf8(com::BstrTo1251(text)) : "<none>";
    SysFreeString(text);
    return answer;
  };
  EXPECT_EQ(ask([&](BSTR* t) { return duty.GetCurrentDncWithInitials(t); }), U8(u8"Иванов П.С."));
  EXPECT_EQ(ask([&](BSTR* t) { return duty.GetPreviousDncWithInitials(t); }), U8(u8"Петров И.И."));
  EXPECT_EQ(ask([&](BSTR* t) { return duty.GetCurrentDspWithInitials(t, 1000); }), U8(u8"Сидорова А.П."));
  EXPECT_EQ(ask([&](BSTR* t) { return duty.GetCurrentDspWithInitials(t, 2000); }), "<none>");
  // The name is 21 + 140 = 161 bytes long. The check is that the call accepts it; the name is not
  // read back.
  EXPECT_EQ(duty.ChangeDnc(longName.c_str()), 0);
  EXPECT_EQ(duty.AddStations(), 0);
  EXPECT_EQ(ErrorLog().find(kNotInitialised), std::string::npos);
}

TEST_F(DutyWrapper, TheSamplesDutyFileNamesItsDispatcherAndBerezinosOfficer) {
  Register();
  // The sample's settings and duty file in a working folder of their own.
  for (const char* name : {"ambrin.ini", "relief.dat", "ESN_rus.nam"})
    fs::copy_file(fs::path(VEL_SAMPLE_DIR) / name, folder_.path() / name, fs::copy_options::overwrite_existing);
  const fs::path cwd = fs::current_path();
  // The working folder belongs to the whole process, so the old one is kept and put back once the
  // names have been fetched.
  fs::current_path(folder_.path());
  ASSERT_TRUE(ProfileSetFile((folder_.path() / "ambrin.ini").c_str()));
  CDutyrollEncapsulation duty(1);
  ASSERT_EQ(duty.Init(), 0);
  EXPECT_EQ(duty.InitDutyroll(), 0);
  BSTR dnc = nullptr, dsp = nullptr;
  EXPECT_EQ(duty.GetCurrentDncWithInitials(&dnc), S_OK);
  EXPECT_EQ(duty.GetCurrentDspWithInitials(&dsp, 12340), S_OK);
  fs::current_path(cwd);
  EXPECT_EQ(dnc ? plat::ToUtf8(com::BstrTo1251(dnc)) : "<none>", U8(u8"Иванов П.С."));
  EXPECT_EQ(dsp ? plat::ToUtf8(com::BstrTo1251(dsp)) : "<none>", U8(u8"Сидорова А.П."));
  SysFreeString(dnc);
  SysFreeString(dsp);
}

TEST_F(DutyWrapper, TheStationsAreTheGraphsStationRowsEachCodeOnce) {
  const auto row = [](int32_t first, int32_t second, uint16_t flags) {
    HemStationRow r;
    r.FirstESR = first;
    r.SecondESR = second;
    r.flags = flags;
    return r;
  };
  // A row counts when it has a first code, no second code, bit 0x02 clear and a code not taken
  // before. Of these seven rows that leaves 1000, 2000 and 4000, in the order in which they first
  // appear.
  const std::vector<HemStationRow> rows = {
      row(1000, 0, 0),     // taken
      row(1000, 2000, 0),  // a span
      row(0, 0, 0),        // no code
      row(3000, 0, 0x02),  // kept out by its flag
      row(2000, 0, 0x80),  // taken (another flag)
      row(1000, 0, 0x80),  // the same code again
      row(4000, 0, 0x01),
  };
  const auto names = [](int32_t esr) { return "st" + std::to_string(esr); };
  // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
  const std::vector<DutyStation> stations = DutyStationsOf(rows, +names);
  ASSERT_EQ(stations.size(), 3u);
  EXPECT_EQ(stations[0].esr, 1000);
  EXPECT_EQ(stations[0].name, "st1000");
  EXPECT_EQ(stations[1].esr, 2000);
  EXPECT_EQ(stations[2].esr, 4000);
}

}  // namespace
