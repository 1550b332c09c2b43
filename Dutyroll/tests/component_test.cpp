// libDutyroll.so as its callers see it: registered by the real regsvr in a
// temporary class registry, created by CLSID, reading a real duty file.
#include "com/Dutyroll.h"

#include "platform/codepage.h"
#include "platform/registry.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using com::ComPtr;
using namespace std::string_literals;

namespace {

using testsupport::ClassesRootValue;
using testsupport::RunRegsvr;

// The duty file's archive string (short form).
std::string Str(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }
// The id goes out as its four bytes in memory, which gives the file's little-endian order on a
// little-endian host. Person(2, "Dddd") is 02 00 00 00 04 followed by the four letters.
std::string Person(int32_t id, const std::string& name) {
  return std::string(reinterpret_cast<const char*>(&id), 4) + Str(name);
}
// The two-byte count form, which serves for counts below 0xFFFF: Count(2) is 02 00.
std::string Count(uint16_t n) { return std::string(reinterpret_cast<const char*>(&n), 2); }
// Esr(1000) is E8 03 00 00, since 1000 is 0x3E8.
std::string Esr(int32_t esr) { return std::string(reinterpret_cast<const char*>(&esr), 4); }

// The library is registered once for the whole suite, while each test gets its own folder,
// settings file and duty file. A test that changes the registration therefore has to restore it
// before it ends.
class DutyrollComponentTest : public ::testing::Test {
 protected:
  // VEL_CONFIG_DIR has to be set before regsvr runs, so that the entries land in the temporary
  // registry, and it stays set so that the tests look the class up there.
  static void SetUpTestSuite() {
    temp_.emplace("vel-dutyroll-com");
    ::setenv("VEL_CONFIG_DIR", (temp_->path() / "config").c_str(), 1);
    std::string output;
    ASSERT_EQ(RunRegsvr({VEL_DUTYROLL_PATH}, output), 0) << output;
  }
  static void TearDownTestSuite() {
    ::unsetenv("VEL_CONFIG_DIR");
    temp_.reset();
  }
  // S_OK is demanded, not just success: S_FALSE would mean that COM was already initialised on
  // this thread, so an earlier test had left its call unbalanced.
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ini_ = folder_.Write("vel.ini", "[Файлы]\r\nRelief=" + (folder_ / "relief.dat").string() + "\r\n");
    // Dispatchers "Aaaa Bbbb Cccc" (current) and "Dddd"; station 1000 with
    // officers "Ефимов Ефим Ефимович" and "B", station 2000 without.
    folder_.Write("relief.dat", Str("Dutyroll") + Count(2) + Person(1, "Aaaa Bbbb Cccc") + Person(2, "Dddd") +
                                    Count(2) + Esr(1000) + Str("Березино") + Count(2) +
                                    Person(1, "Ефимов Ефим Ефимович") + Person(2, "B") + Esr(2000) +
                                    Str("Озёрная") + Count(0));
  }
  // Balances SetUp. The component pointers are locals of the test bodies, so they are released
  // before this runs.
  void TearDown() override { CoUninitialize(); }

  // Uses EXPECT because ASSERT can't be used in a function that returns a value; after a failure
  // the pointer may be null. With `withPath` false the object has no settings path yet.
  ComPtr<IDutyrollComponent> Create(bool withPath = true) {
    ComPtr<IDutyrollComponent> component;
    EXPECT_EQ(com::CreateInstance(CLSID_DutyrollComponent, component), S_OK);
    if (component && withPath) {
      com::UniqueBstr path(com::BstrFromUtf8(ini_));
      EXPECT_EQ(component->InitIniFilePath(path.get()), S_OK);
    }
    return component;
  }

  // An optional, so that the folder is made in SetUpTestSuite and not during static
  // initialisation, and goes at the end of the suite.
  static std::optional<testsupport::TempFolder> temp_;
  testsupport::TempFolder folder_{"vel-dutyroll-file"};
  std::string ini_;
};
std::optional<testsupport::TempFolder> DutyrollComponentTest::temp_;

// What a getter answered: its result and the text it left (or "<untouched>").
struct Answer {
  HRESULT hr;
  std::string text;
};
// Calls a getter with a null BSTR, so an output left alone ("<untouched>") can be told from an
// empty string. The text is copied out before the BSTR is freed, and SysFreeString accepts null.
template <class Fn>
Answer Ask(Fn&& call) {
  BSTR out = nullptr;
  const HRESULT hr = call(&out);
  Answer a{hr, out ? com::BstrTo1251(out) : "<untouched>"};
  SysFreeString(out);
  return a;
}

TEST_F(DutyrollComponentTest, TheClassIsRegisteredWithItsProgIdsAndTypeLibraryAndGoesWithTheLibrary) {
  const std::string key = "CLSID\\" + com::GuidToString(CLSID_DutyrollComponent);
  EXPECT_EQ(ClassesRootValue(key), "DutyrollComponent Class");
  // Compares the files themselves, not the spelling of their paths.
  EXPECT_TRUE(fs::equivalent(ClassesRootValue(key + "\\InprocServer32"), VEL_DUTYROLL_PATH));
  EXPECT_EQ(ClassesRootValue(key + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(ClassesRootValue(key + "\\TypeLib"), com::GuidToString(LIBID_DutyrollLib));
  EXPECT_EQ(ClassesRootValue(key + "\\ProgID"), "Dutyroll.DutyrollComponent.1");
  EXPECT_EQ(ClassesRootValue(key + "\\VersionIndependentProgID"), "Dutyroll.DutyrollComponent");
  EXPECT_EQ(ClassesRootValue("Dutyroll.DutyrollComponent\\CurVer"), "Dutyroll.DutyrollComponent.1");
  for (const char* progId : {kDutyrollComponentProgId, kDutyrollComponentVersionProgId}) {
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(progId, &found), S_OK) << progId;
    EXPECT_TRUE(found == CLSID_DutyrollComponent) << progId;
  }
  // Both interfaces on one object.
  ComPtr<IDutyrollComponent> component = Create(false);
  ComPtr<IDispatcherOrders> orders;
  EXPECT_EQ(component->QueryInterface(IDispatcherOrders::iid, orders.PutVoid()), S_OK);
  EXPECT_EQ(orders->SetCurrentTime(12345), S_OK);
  // Both references are given up before the library is unregistered below, so the test holds no
  // object of the class while its entries go.
  orders.Reset();
  component.Reset();

  std::string output;
  ASSERT_EQ(RunRegsvr({"-u", VEL_DUTYROLL_PATH}, output), 0) << output;
  EXPECT_EQ(ClassesRootValue(key), "<missing>");
  EXPECT_EQ(ClassesRootValue("TypeLib\\" + com::GuidToString(LIBID_DutyrollLib)), "<missing>");
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID(kDutyrollComponentProgId, &found), REGDB_E_CLASSNOTREG);
  // Registers the library again, because the other tests of the suite share this registration and
  // may run after this one.
  ASSERT_EQ(RunRegsvr({VEL_DUTYROLL_PATH}, output), 0) << output;
}

TEST_F(DutyrollComponentTest, TheGettersAnswerTheFirstEntriesOfTheDutyFile) {
  ComPtr<IDutyrollComponent> c = Create();
  ASSERT_EQ(c->InitDutyroll(), S_OK);
  // The getters run while this table is built; the loop below only compares. The first dispatcher
  // in the file is the current one and the second the previous one. Station 2000 has no officers
  // and station 3000 is not in the file, yet both give the same answer: S_FALSE with the output
  // untouched.
  const struct {
    const char* what;
    Answer answer;
    HRESULT hr;
    std::string text;
  } cases[] = {
      {"current dispatcher", Ask([&](BSTR* o) { return c->GetCurrentDnc(o); }), S_OK, "Aaaa Bbbb Cccc"},
      {"previous dispatcher", Ask([&](BSTR* o) { return c->GetPreviousDnc(o); }), S_OK, "Dddd"},
      {"current dispatcher shortened", Ask([&](BSTR* o) { return c->GetCurrentDncWithInitials(o); }), S_OK,
       "Aaaa B.C."},
      {"previous dispatcher shortened", Ask([&](BSTR* o) { return c->GetPreviousDncWithInitials(o); }), S_OK,
       "Dddd"},
      {"officer", Ask([&](BSTR* o) { return c->GetCurrentDsp(o, 1000); }), S_OK, "Ефимов Ефим Ефимович"},
      {"officer shortened", Ask([&](BSTR* o) { return c->GetCurrentDspWithInitials(o, 1000); }), S_OK,
       "Ефимов Е.Е."},
      {"station without officers", Ask([&](BSTR* o) { return c->GetCurrentDsp(o, 2000); }), S_FALSE, "<untouched>"},
      {"station without officers shortened", Ask([&](BSTR* o) { return c->GetCurrentDspWithInitials(o, 2000); }),
       S_FALSE, "<untouched>"},
      {"unknown station", Ask([&](BSTR* o) { return c->GetCurrentDsp(o, 3000); }), S_FALSE, "<untouched>"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.answer.hr, k.hr) << k.what;
    EXPECT_EQ(k.answer.text, k.text) << k.what;
  }
  // A second reading appends the file again; the first entries stay.
  ASSERT_EQ(c->InitDutyroll(), S_OK);
  // The dispatcher list now holds four entries, the file's two twice over, and the second is still
  // "Dddd".
  EXPECT_EQ(Ask([&](BSTR* o) { return c->GetPreviousDnc(o); }).text, "Dddd");
  EXPECT_EQ(Ask([&](BSTR* o) { return c->GetCurrentDsp(o, 1000); }).text, "Ефимов Ефим Ефимович");
}

TEST_F(DutyrollComponentTest, WithoutASettingsPathOrADutyFileEveryGetterAnswersSFalse) {
  folder_.Write("nokey.ini", "[Файлы]\r\n");
  folder_.Write("foreign.ini", "[Файлы]\r\nRelief=" + (folder_ / "foreign.dat").string() + "\r\n");
  // Well formed except for the last letter of the header: one dispatcher "X" and no stations
  // follow, so only the header can cause the refusal. "\x08" is a literal of its own because the D
  // after it would be read as another hex digit, and the s suffix keeps the zero bytes.
  folder_.Write("foreign.dat", "\x08" "Dutyrolx\x01\x00\x01\x00\x00\x00\x01X\x00\x00"s);
  // The empty string stands for a component whose InitIniFilePath is never called.
  for (const std::string& ini : {""s, (folder_ / "nokey.ini").string(), (folder_ / "foreign.ini").string(),
                                (folder_ / "missing.ini").string()}) {
    ComPtr<IDutyrollComponent> c = Create(false);
    if (!ini.empty()) {
      com::UniqueBstr path(com::BstrFromUtf8(ini));
      ASSERT_EQ(c->InitIniFilePath(path.get()), S_OK);
    }
    // InitDutyroll answers S_OK even when there is nothing to read; a caller learns of it only
    // from the getters' S_FALSE.
    ASSERT_EQ(c->InitDutyroll(), S_OK) << ini;
    EXPECT_EQ(Ask([&](BSTR* o) { return c->GetCurrentDnc(o); }).hr, S_FALSE) << ini;
    EXPECT_EQ(Ask([&](BSTR* o) { return c->GetPreviousDncWithInitials(o); }).hr, S_FALSE) << ini;
    EXPECT_EQ(Ask([&](BSTR* o) { return c->GetCurrentDsp(o, 1000); }).hr, S_FALSE) << ini;
  }
  // The first nine bytes, the length byte and the eight letters, show that reading left the
  // foreign header in place.
  EXPECT_EQ(testsupport::ReadFile(folder_ / "foreign.dat").substr(0, 9), "\x08" "Dutyrolx");
}

// S_FALSE has a second meaning here: the entry exists but has no word to shorten, so the output
// does hold the name as stored. Callers can't take S_FALSE to mean that nothing was returned.
TEST_F(DutyrollComponentTest, ANameWithoutWordsComesBackWholeWithSFalse) {
  // Replaces the duty file from SetUp, which has to happen before InitDutyroll reads it.
  folder_.Write("relief.dat", Str("Dutyroll") + Count(1) + Person(1, "   ") + Count(0));
  ComPtr<IDutyrollComponent> c = Create();
  ASSERT_EQ(c->InitDutyroll(), S_OK);
  const Answer a = Ask([&](BSTR* o) { return c->GetCurrentDncWithInitials(o); });
  EXPECT_EQ(a.hr, S_FALSE);
  EXPECT_EQ(a.text, "   ");
  // A null output pointer is refused although there is a current dispatcher to return.
  EXPECT_EQ(c->GetCurrentDnc(nullptr), E_POINTER);
}

}  // namespace
