/*
 * Exercises a store of keys and values whose hives are XML files in the folder that VEL_CONFIG_DIR
 * names. The tests look at a hive from three sides: through RegKey objects, through the raw text
 * of its file, and from forked processes that share nothing with the parent but that file.
 * Together they pin down that names match without case, that lookups write nothing, that writers
 * in several processes keep each other's values, and that a damaged hive file is left as it is.
 */
#include "platform/registry.h"

#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using plat::RegHive;
using plat::RegKey;
using plat::RegType;
using plat::RegValue;

namespace {

// Each test gets its own config folder, so the hives start empty.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (plat::TempFolder() / "vel-registry-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and dir_ can be taken only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("VEL_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VEL_CONFIG_DIR");
    // With an error code remove_all does not throw on a file system error, so a failed cleanup
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs `body` in a forked process (its own memory, so its own hive cache)
  // and returns its exit code.
  static int InChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    // _exit ends the child without the exit handlers and static destructors copied from the
    // parent, and keeps it from running on into the rest of the test.
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 100 marks a child that did not exit by itself, for instance one ended by a signal. The
    // bodies in these tests return 0 to 3, so the two cannot be confused.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

  // The result of the read is ignored, so a missing file looks the same as an empty one. A test
  // that needs the file to exist has to check for text.
  std::string FileText(const char* name) const {
    std::string text;
    plat::ReadWholeFile(dir_ / name, text);
    return text;
  }

  fs::path dir_;
};

TEST_F(RegistryTest, CyrillicNamesMatchWithoutCaseAndKeepTheirCase) {
  RegKey created;
  ASSERT_EQ(RegKey::Create(RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\Профили\\ОкноВремени", created), plat::RegOk);
  ASSERT_EQ(created.SetDword("Позиция", 42), plat::RegOk);

  RegKey opened;
  // Every part of the path is spelled in another case, Latin and Cyrillic alike, and the backslash
  // at the end adds no further level.
  ASSERT_EQ(RegKey::Open(RegHive::CurrentUser, "software\\AMBRIN\\vel\\пРОФИЛИ\\окновремени\\", opened), plat::RegOk);
  uint32_t v = 0;
  EXPECT_EQ(opened.GetDword("ПОЗИЦИЯ", v), plat::RegOk);
  EXPECT_EQ(v, 42u);
  // Writing through another spelling changes the same value.
  EXPECT_EQ(opened.SetDword("позиция", 7), plat::RegOk);
  uint32_t subKeys = 0, values = 0;
  // Asked through the first key object after a write through the second: both stand for one key,
  // and the two spellings made one value.
  EXPECT_EQ(created.QueryInfo(subKeys, values), plat::RegOk);
  EXPECT_EQ(values, 1u);

  RegKey parent;
  ASSERT_EQ(RegKey::Open(RegHive::CurrentUser, "Software\\Ambrin\\Vel", parent), plat::RegOk);
  std::string name;
  ASSERT_EQ(parent.EnumKey(0, name), plat::RegOk);
  // The spelling given at creation is kept; opening the key under another one does not rename it.
  EXPECT_EQ(name, "Профили");
  EXPECT_NE(FileText("HKCU.xml").find(reinterpret_cast<const char*>(u8"name=\"Профили\"")), std::string::npos);

  // The hives are separate; the classes root is a machine key.
  EXPECT_EQ(RegKey::Open(RegHive::LocalMachine, "SOFTWARE\\Ambrin", opened), plat::RegFileNotFound);
  ASSERT_EQ(RegKey::Create(RegHive::ClassesRoot, "Test.Объект\\CLSID", created), plat::RegOk);
  // A path under ClassesRoot is found under Software\Classes of the machine hive, so the same key
  // has two addresses.
  EXPECT_EQ(RegKey::Open(RegHive::LocalMachine, "Software\\Classes\\test.ОБЪЕКТ\\clsid", opened), plat::RegOk);
}

TEST_F(RegistryTest, OpenOnlyCreatesNothing) {
  RegKey key;
  EXPECT_EQ(RegKey::Open(RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\HEM", key), plat::RegFileNotFound);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(plat::RegDeleteTree(RegHive::LocalMachine, "SOFTWARE\\Ambrin"), plat::RegFileNotFound);
  EXPECT_TRUE(fs::is_empty(dir_)) << "an open-only lookup wrote to the config folder";

  ::setenv("VEL_CONFIG_DIR", (dir_ / "not" / "there").c_str(), 1);
  // With a config folder that does not exist, a lookup must answer "not found" without creating
  // the folder or its parent.
  EXPECT_EQ(RegKey::Open(RegHive::CurrentUser, "Software", key), plat::RegFileNotFound);
  EXPECT_FALSE(fs::exists(dir_ / "not"));
  ::setenv("VEL_CONFIG_DIR", dir_.c_str(), 1);

  ASSERT_EQ(RegKey::Create(RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL", key), plat::RegOk);
  const std::string before = FileText("HKLM.xml");
  // Without this check a missing file would give two empty texts, and the comparison below would
  // pass while proving nothing.
  ASSERT_FALSE(before.empty());
  RegKey missing;
  EXPECT_EQ(key.OpenSub("HEM\\MarkColors", missing), plat::RegFileNotFound);
  EXPECT_EQ(key.DeleteValue("x"), plat::RegFileNotFound);
  EXPECT_EQ(FileText("HKLM.xml"), before);
  RegValue v;
  // The empty name stands for the key's default value, which exists only once it has been set.
  EXPECT_EQ(key.QueryValue("", v), plat::RegFileNotFound);
  EXPECT_EQ(RegKey().SetDword("x", 1), plat::RegInvalidHandle);
}

TEST_F(RegistryTest, ValueKindsRoundTripThroughTheFile) {
  // Holds each byte value once, with NUL, control characters and bytes that are not valid UTF-8,
  // none of which could stand in the XML as they are.
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  // The cases aim at ways in which XML could change data. Text that looks like a reference, such
  // as &#x41;, must not come back as the letter A; tabs, line ends and outer blanks must survive
  // in an attribute; empty data must differ from a missing value. Data with NUL bytes is built
  // with an explicit length, since a plain literal would end at the first one.
  const struct {
    const char* name;
    RegValue value;
  } cases[] = {
      {"", {RegType::String, "Описание ключа"}},
      {"Текст", {RegType::String, "&#x41; <a> \"q\" 'a' &amp;\t\r\n  конец  "}},
      {"Пусто", {RegType::String, ""}},
      {"Ноль", {RegType::Dword, std::string("\0\0\0\0", 4)}},
      {"Макс", {RegType::Dword, "\xFF\xFF\xFF\xFF"}},
      {"7101", {RegType::Binary, allBytes}},
      {"ПустоеДвоичное", {RegType::Binary, ""}},
      {"Dlg", {RegType::None, "000010,000020,000300,000400"}},
      {"Multi", {static_cast<RegType>(7), std::string("a\0b\0\0", 5)}},
  };
  // Written by another process, so this one reads them from the file.
  ASSERT_EQ(InChild([&] {
              // The return codes tell the steps apart: 1 for the key, 2 for a value.
              RegKey key;
              if (RegKey::Create(RegHive::CurrentUser, "Software\\Ambrin\\DlgPos", key) != plat::RegOk) return 1;
              for (const auto& c : cases)
                if (key.SetValue(c.name, c.value) != plat::RegOk) return 2;
              return 0;
            }),
            0);

  RegKey key;
  ASSERT_EQ(RegKey::Open(RegHive::CurrentUser, "Software\\Ambrin\\DlgPos", key), plat::RegOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RegValue v;
    ASSERT_EQ(key.QueryValue(c.name, v), plat::RegOk);
    EXPECT_EQ(v.type, c.value.type);
    EXPECT_EQ(v.data, c.value.data);
  }
  uint32_t d = 0;
  EXPECT_EQ(key.GetDword("Макс", d), plat::RegOk);
  EXPECT_EQ(d, 0xFFFFFFFFu);
  std::string s;
  // The typed getters do not convert: a dword read as text, or text read as a dword, is refused
  // with RegInvalidData.
  EXPECT_EQ(key.GetString("Макс", s), plat::RegInvalidData);
  EXPECT_EQ(key.GetDword("Текст", d), plat::RegInvalidData);

  // A text passed with its terminator stores the same text.
  EXPECT_EQ(key.SetValue("С нулём", RegValue{RegType::String, std::string("abc\0", 4)}), plat::RegOk);
  EXPECT_EQ(key.GetString("с НУЛЁМ", s), plat::RegOk);
  EXPECT_EQ(s, "abc");
  // A dword is four bytes; two are refused when written, so they never reach a reader.
  EXPECT_EQ(key.SetValue("Короткий", RegValue{RegType::Dword, "ab"}), plat::RegInvalidParameter);
}

TEST_F(RegistryTest, EnumerationAndDeletion) {
  RegKey root;
  ASSERT_EQ(RegKey::Create(RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\Profiles\\PriorityTrains", root), plat::RegOk);
  // The last path creates two levels in one call but adds just one direct sub key to root. The
  // order is mixed on purpose for the enumeration below.
  for (const char* sub : {"Схема2", "beta", "Alpha", "схема1\\Вложенный"}) {
    RegKey k;
    ASSERT_EQ(root.CreateSub(sub, k), plat::RegOk);
  }
  ASSERT_EQ(root.SetDword("z", 1), plat::RegOk);
  ASSERT_EQ(root.SetString("a", "x"), plat::RegOk);
  ASSERT_EQ(root.SetBinary("m", "\x01\x02"), plat::RegOk);

  std::vector<std::string> keys;
  std::string name;
  for (uint32_t i = 0; root.EnumKey(i, name) == plat::RegOk; ++i) keys.push_back(name);
  // Sub keys come sorted without regard to case. By plain character code the capital letter would
  // put "Схема2" before "схема1".
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "схема1", "Схема2"}));
  // Four sub keys have the indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(root.EnumKey(4, name), plat::RegNoMoreItems);

  std::vector<std::string> values;
  RegValue v;
  for (uint32_t i = 0; root.EnumValue(i, name, v) == plat::RegOk; ++i) values.push_back(name);
  // Values, unlike sub keys, come in the order in which they were first set.
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));

  EXPECT_EQ(root.DeleteValue("A"), plat::RegOk);
  EXPECT_EQ(root.DeleteTree("СХЕМА1"), plat::RegOk);
  // An empty name would mean the key itself, so it is refused instead of deleting everything below
  // root.
  EXPECT_EQ(root.DeleteTree(""), plat::RegInvalidParameter);
  uint32_t subKeys = 0, count = 0;
  ASSERT_EQ(root.QueryInfo(subKeys, count), plat::RegOk);
  // One of four sub keys and one of three values are gone. The nested key went with its parent and
  // was never counted here.
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(count, 2u);
  RegKey gone;
  EXPECT_EQ(root.OpenSub("схема1\\Вложенный", gone), plat::RegFileNotFound);

  // A key object whose key was deleted says so.
  RegKey beta;
  ASSERT_EQ(root.OpenSub("beta", beta), plat::RegOk);
  // The deletion goes by path and hits an ancestor, while beta is still open. A later write
  // through beta has to fail and must not bring the key back.
  ASSERT_EQ(plat::RegDeleteTree(RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\Profiles"), plat::RegOk);
  EXPECT_EQ(beta.SetDword("x", 1), plat::RegKeyDeleted);
  EXPECT_EQ(beta.QueryInfo(subKeys, count), plat::RegKeyDeleted);
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeen) {
  RegKey key;
  ASSERT_EQ(RegKey::Create(RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\ToolBar", key), plat::RegOk);
  ASSERT_EQ(key.SetString("ToolBarShow", "1"), plat::RegOk);
  std::string s;
  ASSERT_EQ(key.GetString("ToolBarShow", s), plat::RegOk);  // this process has the hive cached now

  ASSERT_EQ(InChild([] {
              RegKey k;
              if (RegKey::Open(RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\ToolBar", k) != plat::RegOk) return 1;
              std::string old;
              if (k.GetString("ToolBarShow", old) != plat::RegOk || old != "1") return 2;
              return k.SetString("ToolBarShow", "0") == plat::RegOk && k.SetDword("Новое", 5) == plat::RegOk ? 0 : 3;
            }),
            0);
  // The cached hive is out of date now that the child has written, so this read has to notice the
  // changed file.
  ASSERT_EQ(key.GetString("ToolBarShow", s), plat::RegOk);
  EXPECT_EQ(s, "0");
  // This process's next write starts from the other's state and keeps it.
  ASSERT_EQ(key.SetDword("Ещё", 6), plat::RegOk);
  // Both 5, set by the other process, and 6, set by this one, must be in the file. A write based
  // on the old cached state would have dropped the 5.
  ASSERT_EQ(InChild([] {
              RegKey k;
              uint32_t a = 0, b = 0;
              if (RegKey::Open(RegHive::CurrentUser, "SOFTWARE\\Ambrin\\VEL\\ToolBar", k) != plat::RegOk) return 1;
              return k.GetDword("новое", a) == plat::RegOk && a == 5 && k.GetDword("ещё", b) == plat::RegOk && b == 6
                         ? 0
                         : 2;
            }),
            0);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepAllValues) {
  RegKey key;
  ASSERT_EQ(RegKey::Create(RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\Debug", key), plat::RegOk);
  constexpr int kEach = 40;
  // Forks by hand because InChild waits for its child, which would make the two writers run one
  // after the other.
  auto writer = [&](const std::string& prefix) {
    pid_t pid = ::fork();
    if (pid == 0) {
      RegKey k;
      if (RegKey::Open(RegHive::LocalMachine, "SOFTWARE\\Ambrin\\VEL\\Debug", k) != plat::RegOk) ::_exit(1);
      // Both processes change the same hive file at every step. If one could save between the
      // other's read and save, values would be lost.
      for (int i = 0; i < kEach; ++i)
        if (k.SetDword(prefix + std::to_string(i), static_cast<uint32_t>(i)) != plat::RegOk) ::_exit(2);
      ::_exit(0);
    }
    // Only the parent gets here; the child leaves through _exit on every path.
    return pid;
  };
  pid_t a = writer("Первый"), b = writer("Второй");
  for (pid_t pid : {a, b}) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* prefix : {"первый", "второй"})
    for (int i = 0; i < kEach; ++i) {
      // 99 lies outside the stored range of 0 to 39, so a variable left untouched cannot pass for
      // a value read.
      uint32_t v = 99;
      ASSERT_EQ(key.GetDword(prefix + std::to_string(i), v), plat::RegOk) << prefix << i;
      EXPECT_EQ(v, static_cast<uint32_t>(i));
    }
}

TEST_F(RegistryTest, DamagedHiveIsReadAsEmptyAndNeverOverwritten) {
  // This text is well-formed XML, but "zz" is not a dword. One bad value makes the whole hive
  // count as damaged, so even the key SOFTWARE is not found.
  const std::string garbage = "<registry><key name=\"SOFTWARE\"><value name=\"x\" type=\"dword\" data=\"zz\"/></key></registry>";
  for (const std::string& text : {std::string("not xml at all <"), garbage}) {
    ASSERT_TRUE(plat::WriteFileAtomic(dir_ / "HKLM.xml", text));
    RegKey key;
    EXPECT_EQ(RegKey::Open(RegHive::LocalMachine, "SOFTWARE", key), plat::RegFileNotFound);
    // Open can treat the hive as empty, but Create would have to save and so replace the damaged
    // file. It fails with RegBadDb instead, and the text stays the same byte for byte.
    EXPECT_EQ(RegKey::Create(RegHive::LocalMachine, "SOFTWARE\\Ambrin", key), plat::RegBadDb);
    EXPECT_EQ(FileText("HKLM.xml"), text);
  }
  // The other hive is unaffected.
  RegKey user;
  EXPECT_EQ(RegKey::Create(RegHive::CurrentUser, "Software", user), plat::RegOk);
}

// Hives that once crashed the reader or read back as other names: each one
// now counts as damaged, so it is neither read nor overwritten.
TEST_F(RegistryTest, HostileHivesCountAsDamaged) {
  // Nests 20000 keys, far beyond the 512 allowed. A reader that recursed without a limit would use
  // stack for each level.
  std::string deep = "<registry hive=\"HKLM\">";
  for (int i = 0; i < 20000; ++i) deep += "<key name=\"k\">";
  for (int i = 0; i < 20000; ++i) deep += "</key>";
  deep += "</registry>";
  const std::string cases[] = {
      // The text ends inside a UTF-8 sequence.
      "<registry hive=\"HKLM\"><key name=\"SOFTWARE\">\xd0",
      deep,
      // An over-long form of NUL as a value name, and NUL as a reference.
      "<registry hive=\"HKLM\"><key name=\"SOFTWARE\"><value name=\"\xe0\x80\x80\" type=\"sz\" data=\"v\"/></key></registry>",
      "<registry hive=\"HKLM\"><key name=\"SOFTWARE\"><value name=\"&#x00;\" type=\"sz\" data=\"v\"/></key></registry>",
      "<registry hive=\"HKLM\"><key name=\"SOFTWARE\"><value name=\"a\" type=\"sz\" data=\"x&#0;y\"/></key></registry>",
  };
  for (const std::string& text : cases) {
    // The trace is cut because the nested text alone runs to some 400,000 characters.
    SCOPED_TRACE(text.substr(0, 120));
    ASSERT_TRUE(plat::WriteFileAtomic(dir_ / "HKLM.xml", text));
    RegKey key;
    EXPECT_EQ(RegKey::Open(RegHive::LocalMachine, "SOFTWARE", key), plat::RegFileNotFound);
    EXPECT_EQ(RegKey::Create(RegHive::LocalMachine, "SOFTWARE\\Ambrin", key), plat::RegBadDb);
    EXPECT_EQ(FileText("HKLM.xml"), text);
  }
}

// Keys nest 512 deep, as on Windows; a deeper key is not created, so that a
// hive never holds what its reader would refuse.
TEST_F(RegistryTest, KeysNestAtMost512Deep) {
  std::string path;
  for (int i = 0; i < 512; ++i) path += "k\\";
  RegKey deepest;
  // One call creates all 512 levels; the backslash at the end of the path does not count as
  // another.
  ASSERT_EQ(RegKey::Create(RegHive::CurrentUser, path, deepest), plat::RegOk);
  ASSERT_EQ(deepest.SetString("v", "bottom"), plat::RegOk);
  RegKey tooDeep;
  // This would be level 513. Creating it is refused as a bad parameter, while opening it merely
  // reports that there is no such key.
  EXPECT_EQ(deepest.CreateSub("one more", tooDeep), plat::RegInvalidParameter);
  EXPECT_EQ(deepest.OpenSub("one more", tooDeep), plat::RegFileNotFound);

  // Read back by a fresh process: the file holds the whole chain.
  EXPECT_EQ(InChild([&] {
              RegKey again;
              std::string text;
              if (RegKey::Open(RegHive::CurrentUser, path, again) != plat::RegOk) return 1;
              return again.GetString("v", text) == plat::RegOk && text == "bottom" ? 0 : 2;
            }),
            0);
}

}  // namespace
