// The session's character set follows the language of the program's texts:
// names stored through the reports object read back unchanged, through the
// object and through the database's own client in utf8mb4.
#include "fixture.h"

#include "com/bstr.h"
#include "platform/registry.h"

#include <cstdio>
#include <optional>

namespace tallyhold_test {
namespace {

using com::UniqueBstr;

class CharsetTest : public DbTest {
 protected:
  void TearDown() override {
    if (savedLcAll_) ::setenv("LC_ALL", savedLcAll_->c_str(), 1);
    else ::unsetenv("LC_ALL");
    DbTest::TearDown();
  }

  // The installation names the interface language in the registry (or
  // leaves it out, and the locale counts); a fresh object is linked.
  ComPtr<IDBCommon> LinkedObject(std::optional<uint32_t> language, const char* locale) {
    plat::RegKey key;
    EXPECT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, tallyhold::kSettingsKey, key), plat::RegOk);
    if (language) EXPECT_EQ(key.SetDword(tallyhold::kLanguageValue, *language), plat::RegOk);
    else key.DeleteValue(tallyhold::kLanguageValue);
    if (!savedLcAll_) {
      const char* was = std::getenv("LC_ALL");
      savedLcAll_ = was ? was : "";
    }
    ::setenv("LC_ALL", locale, 1);
    ComPtr<IDBCommon> object = NewObject();
    EXPECT_EQ(Link(object.Get(), settings_.password), S_OK);
    return object;
  }

  // A query's single value as the `mariadb` client prints it in utf8mb4.
  std::string ClientText(const std::string& sql) {
    // The password goes through the environment, never the command line.
    const std::string command = "mariadb --default-character-set=utf8mb4 -N -B -h " + settings_.host + " -P " +
                                std::to_string(settings_.port) + " -u " + settings_.user + " -e \"" + sql + "\" " +
                                database_;
    ::setenv("MYSQL_PWD", settings_.password.c_str(), 1);
    FILE* out = ::popen(command.c_str(), "r");
    ::unsetenv("MYSQL_PWD");
    if (!out) return "(no client)";
    std::string text;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
    EXPECT_EQ(::pclose(out), 0) << sql;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  std::optional<std::string> savedLcAll_;
};

TEST_F(CharsetTest, NamesOfTheInterfaceLanguageSurviveTheRoundTrip) {
  const I4 lesson =
      static_cast<I4>(Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', 1, 'L')"));
  struct Case {
    std::optional<uint32_t> language;
    const char* locale;
    const char8_t* name;
  } cases[] = {
      // ā is 0xE2 in 1257, which 1251 reads as в: the fault the session
      // character set must not make.
      {38, "C", u8"Pārmijas bojājums: Ķegums, Ņ, ū"},
      {25, "lv_LV.UTF-8", u8"Отказ стрелки №5"},
      // Nothing in the registry: the system's language, as for the interface.
      {std::nullopt, "lv_LV.UTF-8", u8"Signāls ā"},
      {std::nullopt, "ru_RU.UTF-8", u8"Сигнал Ё"},
  };
  I4 program = 0;
  for (const Case& c : cases) {
    const std::string name = U8(c.name);
    SCOPED_TRACE(name);
    ComPtr<IDBCommon> object = LinkedObject(c.language, c.locale);
    ComPtr<IDBGameManager> games;
    ComPtr<IDBFaultManager> faults;
    ASSERT_EQ(object.As(games), S_OK);
    ASSERT_EQ(object.As(faults), S_OK);
    const I4 game = static_cast<I4>(Insert("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" +
                                           std::to_string(lesson) + ", 1)"));
    ASSERT_EQ(games->SetGameID(game), S_OK);

    UniqueBstr n(com::BstrFromUtf8(name)), crit(com::BstrFromUtf8("crit")), plan(com::BstrFromUtf8("plan"));
    tagFaultsTable f{};
    f.Program_ID = ++program;
    f.role_ID = 2;
    f.Fault_name = n.get();
    f.Criteries = crit.get();
    f.Planning_Objects = plan.get();
    ASSERT_EQ(faults->AddFaultToDB(&f, 0, 0), S_OK);

    tagFaultsTable* all = nullptr;
    I4 count = 0;
    ASSERT_EQ(faults->GetAllGameFaults(&all, &count), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(com::BstrToUtf8(all[0].Fault_name), name);
    for (BSTR b : {all[0].Fault_name, all[0].Criteries, all[0].Object, all[0].Planning_Objects}) SysFreeString(b);
    CoTaskMemFree(all);

    EXPECT_EQ(ClientText("SELECT Fault_name FROM sim_faults WHERE Game_ID = " + std::to_string(game)), name);
    // The fixed commentary of status 0 is empty; that of status 3 is Russian
    // whatever the session speaks.
    tagFaultStatusTable status{};
    I4 faultId = 0;
    ASSERT_EQ(faults->GetFaultIDByProgID(program, &faultId), S_OK);
    status.fault_id = faultId;
    status.Status = 3;
    ASSERT_EQ(faults->AddFaultStatusToDB(&status), S_OK);
    EXPECT_EQ(ClientText("SELECT Commentary FROM sim_fault_status WHERE Status = 3 AND Fault_ID = " +
                         std::to_string(faultId)),
              U8(u8"Неисправность ожидает обнаружения игроком"));
  }
}

}  // namespace
}  // namespace tallyhold_test
