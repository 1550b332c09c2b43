// The INI engine on its own: reading, the edits under each kind of file's
// rules, and files in a temporary folder.
#include "qzlib/IniText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "testsupport/support.h"

namespace fs = std::filesystem;
using qz_ini::ControlText;
using qz_ini::IniEntry;
using qz_ini::IniRules;
using qz_ini::IniText;
using qz_ini::kSettingsFileRules;
using qz_ini::kStoredFileRules;
using qz_ini::LinkPolicy;

namespace {

// Holds the temporary folder for the tests that touch files. GoogleTest builds a new fixture
// object for each test, so a test starts with none of another's files.
class IniFolder : public ::testing::Test {
 protected:
  fs::path Put(const std::string& name, const std::string& bytes) const {
    testsupport::WriteFile(folder_ / name, bytes);
    return folder_ / name;
  }
  std::string Read(const fs::path& path) const { return testsupport::ReadFile(path); }

  testsupport::TempFolder temp_{"qzlib-ini"};
  // A reference into temp_, so it has to stay declared below it: members are initialised in the
  // order of their declaration.
  const fs::path& folder_ = temp_.path();
};

// Tallyhold's rules for a game's description file.
IniRules StoredRefusingLineBreaks() {
  // A copy with one field changed. Under it a value with a line break is refused as a whole, where
  // the plain stored rules would drop the break and write the rest; OneValueReadAndWritten relies
  // on this.
  IniRules rules = kStoredFileRules;
  rules.control = ControlText::RefuseLineBreaks;
  return rules;
}

}  // namespace

// The text packs one reading rule into each line. The header "[ Раздел ] хвост" gives the name
// "Раздел": the blanks inside the brackets and the text after them do not count.
TEST(IniText, ReadsSectionsEntriesAndValuesByTheCommonRules) {
  const IniText ini(
      "top=0\r\n"
      "; [Скрыт]\r\n"
      "[ Раздел ] хвост\r\n"
      "  Ключ = \"  в кавычках  \" \r\n"
      "Один='x'\r\n"
      "Смесь='x\"\r\n"
      "БезЗнака\r\n"
      "ключ=второй\r\n"
      "\r\n"
      "[раздел]\r\n"
      "Другой=1\r\n");
  EXPECT_EQ(ini.Value("РАЗДЕЛ", "ключ"), "  в кавычках  ") << "first duplicate wins, one pair of quotes removed";
  EXPECT_EQ(ini.Value(" раздел\t", " КЛЮЧ "), "  в кавычках  ") << "the names asked for are trimmed";
  EXPECT_EQ(ini.Value("Раздел", "Один"), "x");
  // The opening and closing quote differ, so they are no pair and both stay in the value.
  EXPECT_EQ(ini.Value("Раздел", "Смесь"), "'x\"");
  // A key without '=' is present with an empty value. That is not the nullopt of a missing key,
  // which the next line gets.
  EXPECT_EQ(ini.Value("Раздел", "БезЗнака"), "");
  EXPECT_EQ(ini.Value("Раздел", "Другой"), std::nullopt) << "only the first of duplicated sections is read";
  EXPECT_EQ(ini.Value("Скрыт", "x"), std::nullopt);
  EXPECT_EQ(ini.Value("", "top"), std::nullopt) << "entries before the first section belong to none";
  EXPECT_TRUE(ini.HasSection("раздел"));
  EXPECT_FALSE(ini.HasSection("Скрыт"));
  // The list of names shows both sections as they are spelled, although a lookup by either
  // spelling ends at the first.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Раздел", "раздел"}));
  EXPECT_EQ(ini.KeyNames("раздел"), (std::vector<std::string>{"Ключ", "Один", "Смесь", "БезЗнака", "ключ"}));

  const auto entries = ini.Section("РАЗДЕЛ");
  ASSERT_TRUE(entries);
  // Five entries from five lines: the blank line before [раздел] makes none, and the repeated ключ
  // is kept as an entry of its own.
  ASSERT_EQ(entries->size(), 5u);
  EXPECT_EQ((*entries)[0].key, "Ключ");
  EXPECT_EQ((*entries)[0].value, "  в кавычках  ");
  EXPECT_TRUE((*entries)[0].hasEquals);
  EXPECT_EQ((*entries)[3].key, "БезЗнака");
  // hasEquals is what tells "БезЗнака" from "БезЗнака=", since the value is empty in both.
  EXPECT_FALSE((*entries)[3].hasEquals);
  EXPECT_FALSE(ini.Section("нет"));
}

// The same bytes are read twice. Under the settings rules "[b" opens section b, so m=2 belongs to
// b; under the stored rules it is a key without '=' inside a, and m=2 stays in a.
TEST(IniText, AHeaderWithoutItsBracketFollowsTheRules) {
  const std::string bytes = "[a]\nk=1\n[b\nm=2\n";
  const IniText settings(bytes, kSettingsFileRules);
  EXPECT_EQ(settings.SectionNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(settings.Value("b", "m"), "2");
  EXPECT_EQ(settings.Value("a", "m"), std::nullopt);

  const IniText stored(bytes, kStoredFileRules);
  EXPECT_EQ(stored.SectionNames(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(stored.Value("a", "m"), "2");
  EXPECT_EQ(stored.Value("a", "[b"), "");
}

// Replacing a value keeps the line up to and including '=' and drops all that follows: "  Key =
// old ; x" becomes "  Key =new", without the old remark. The new key c goes behind b=2, the last
// entry, and so ahead of the closing comment. The new section [u] gets an empty line before it.
TEST(IniText, SettingsRulesReplaceOnlyTheValueAndSetNewSectionsOff) {
  IniText ini("[s]\r\n  Key = old ; x\r\nb=2\r\n; closing comment\r\n\r\n[t]\r\n", kSettingsFileRules);
  ASSERT_TRUE(ini.Set("S", "KEY", "new"));
  ASSERT_TRUE(ini.Set("s", "c", "3"));
  ASSERT_TRUE(ini.Set("u", "d", "4"));
  EXPECT_EQ(ini.Bytes(), "[s]\r\n  Key =new\r\nb=2\r\nc=3\r\n; closing comment\r\n\r\n[t]\r\n\r\n[u]\r\nd=4\r\n");
}

// Here the whole line is rewritten in the caller's spelling, so "  Key = old" becomes "KEY=new"
// without its indent. The new key c lands behind the closing comment but before the blank line,
// x=1 is given its missing line end before y=2 follows, and [u] comes with no empty line ahead of
// it.
TEST(IniText, StoredRulesRewriteTheLineAndAppendSectionsDirectly) {
  IniText ini("[s]\r\n  Key = old\r\nb=2\r\n; closing comment\r\n\r\n[t]\r\nx=1", kStoredFileRules);
  ASSERT_TRUE(ini.Set("S", "KEY", "new"));
  ASSERT_TRUE(ini.Set("s", "c", "3"));
  ASSERT_TRUE(ini.Set("t", "y", "2"));
  ASSERT_TRUE(ini.Set("u", "d", "4"));
  EXPECT_EQ(ini.Bytes(), "[s]\r\nKEY=new\r\nb=2\r\n; closing comment\r\nc=3\r\n\r\n[t]\r\nx=1\r\ny=2\r\n[u]\r\nd=4\r\n");
}

TEST(IniText, NewLinesTakeTheFilesLineEnding) {
  IniText lf("[a]\nk=1\n", kStoredFileRules);
  ASSERT_TRUE(lf.Set("a", "m", "2"));
  ASSERT_TRUE(lf.Set("b", "n", "3"));
  EXPECT_EQ(lf.Bytes(), "[a]\nk=1\nm=2\n[b]\nn=3\n") << "the other lines keep their bytes";

  // With no line to copy the ending from, "\r\n" is used. The same holds for the single
  // unterminated line x=1 below.
  IniText empty(std::string(), kStoredFileRules);
  ASSERT_TRUE(empty.Set("a", "k", "1"));
  EXPECT_EQ(empty.Bytes(), "[a]\r\nk=1\r\n");

  IniText unterminated("x=1", kStoredFileRules);
  ASSERT_TRUE(unterminated.Set("GUID", "Identifier", "g"));
  EXPECT_EQ(unterminated.Bytes(), "x=1\r\n[GUID]\r\nIdentifier=g\r\n");
}

// A last line that ends in a bare '\r' reads as a whole line; an added line
// must not be joined to it.
TEST(IniText, ALastLineEndingInABareCarriageReturnIsEndedBeforeLinesAreAdded) {
  // One edit together with the place where its result must be read back, so that a single loop can
  // run every edit under both sets of rules.
  struct Edit {
    const char* what;
    std::function<bool(IniText&)> apply;
    const char* section;
    const char* key;
    const char* value;
  };
  const Edit edits[] = {
      {"new key", [](IniText& i) { return i.Set("s", "new", "v"); }, "s", "new", "v"},
      {"new section", [](IniText& i) { return i.Set("t", "new", "v"); }, "t", "new", "v"},
      {"replaced section", [](IniText& i) { return i.ReplaceSection("t", {{"new", "v"}}); }, "t", "new", "v"},
  };
  for (const IniRules& rules : {kSettingsFileRules, kStoredFileRules}) {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(edit.what);
      IniText ini("[s]\r\nkey=val\r", rules);
      ASSERT_TRUE(edit.apply(ini));
      // The bare '\r' is a line end to the reader and not a part of the value.
      EXPECT_EQ(ini.Value("s", "key"), "val");
      EXPECT_EQ(ini.Value(edit.section, edit.key), edit.value);
      // rfind(text, 0) can match at position 0 alone, so this asks whether the bytes start with
      // the given text. The rest is not compared, because the two sets of rules put different
      // lines before a new section.
      EXPECT_EQ(ini.Bytes().rfind("[s]\r\nkey=val\r\n", 0), 0u) << ini.Bytes();
    }
  }
  // A header that is the bare-CR last line gets its entries on lines of
  // their own.
  IniText header("[t]\r", kStoredFileRules);
  ASSERT_TRUE(header.ReplaceSection("t", {{"a", "1"}}));
  EXPECT_EQ(header.Bytes(), "[t]\r\na=1\r\n");
}

TEST(IniText, RefusedTextsChangeNothing) {
  const std::string bytes = "[a]\r\nk=1\r\n";
  IniText ini(bytes, kSettingsFileRules);
  // Written out, these keys would read back as a header, as a comment, as key a with the value
  // "b=v", or as no key at all.
  for (const char* key : {"[x]", ";x", "a=b", "", "  "}) EXPECT_FALSE(ini.Set("a", key, "v")) << key;
  EXPECT_FALSE(ini.Set("a", "k", "1\r\n[b]"));
  EXPECT_FALSE(ini.Set("a", "k\n", "1"));
  EXPECT_FALSE(ini.Set("a\r", "k", "1"));
  EXPECT_FALSE(ini.Set("a]b", "k", "1")) << "it would read back as [a]";
  EXPECT_FALSE(ini.Set(" ", "k", "1"));
  // The first entry is fine and the second is not. The section must be refused as a whole, with
  // k=1 not written either.
  EXPECT_FALSE(ini.ReplaceSection("a", {{"k", "1"}, {"[b]", "2"}}));
  EXPECT_FALSE(ini.ReplaceSection("a", {{"k", "1\n"}}));
  // One comparison at the end covers all the refusals above, because each of them has to leave the
  // bytes alone.
  EXPECT_EQ(ini.Bytes(), bytes);
}

TEST(IniText, DroppedControlCharactersCannotForgeLinesOrSections) {
  IniText ini("[a]\r\nk=1\r\n", kStoredFileRules);
  // The breaks and the 0x7F byte are dropped and the call succeeds. What would have been a [GUID]
  // section with its own key ends up as plain text within the value of k.
  ASSERT_TRUE(ini.Set("a", "k", "имя\r\n[GUID]\r\nIdentifier=x\x7F"));
  // A section name also loses its ']', which would otherwise end the header early, and the key
  // loses its tab.
  ASSERT_TRUE(ini.Set("Раз]дел\n", "к\tлюч", "v"));
  EXPECT_EQ(ini.Bytes(), "[a]\r\nk=имя[GUID]Identifier=x\r\n[Раздел]\r\nключ=v\r\n");
  // The check of a key comes after the dropping: "\r\n" becomes empty and is refused like "". The
  // section name "]\n" below fails in the same way.
  for (const char* key : {"[GUID]", ";x", "a=b", "", "\r\n"}) EXPECT_FALSE(ini.Set("a", key, "v")) << key;
  EXPECT_FALSE(ini.Set("]\n", "k", "v"));
  EXPECT_EQ(qz_ini::DropControlCharacters("a\tb\x01\x1f\x7F c\xff"), "ab c\xff");
}

TEST(IniText, ReplacesAndDeletesSections) {
  IniText ini("[P]\r\n1=a\r\n; old\r\n2=b\r\n\r\n[Q]\r\nx=1\r\n[R]\r\ny=2", kStoredFileRules);
  // The header keeps the file's spelling [P] though "p" was asked for. The comment between the old
  // entries goes with them, the blank line before [Q] stays, and the key " 4 " is trimmed.
  ASSERT_TRUE(ini.ReplaceSection("p", {{"3", "c"}, {" 4 ", "d"}}));
  EXPECT_EQ(ini.Bytes(), "[P]\r\n3=c\r\n4=d\r\n\r\n[Q]\r\nx=1\r\n[R]\r\ny=2");
  // An empty list removes the entries but leaves the header. For a section that does not exist, as
  // S below, it adds a bare header.
  ASSERT_TRUE(ini.ReplaceSection("R", {}));
  EXPECT_EQ(ini.Bytes(), "[P]\r\n3=c\r\n4=d\r\n\r\n[Q]\r\nx=1\r\n[R]\r\n");
  ASSERT_TRUE(ini.ReplaceSection("S", {}));
  ASSERT_TRUE(ini.ReplaceSection("T", {{"z", "9"}}));
  EXPECT_EQ(ini.Bytes(), "[P]\r\n3=c\r\n4=d\r\n\r\n[Q]\r\nx=1\r\n[R]\r\n[S]\r\n[T]\r\nz=9\r\n");
  // The optional is set and the list is empty, which is how an existing empty section differs from
  // a missing one.
  ASSERT_TRUE(ini.Section("S"));
  EXPECT_TRUE(ini.Section("S")->empty());

  // The result tells whether something was removed, so the same call repeated gives false.
  EXPECT_TRUE(ini.DeleteKey("p", "4"));
  EXPECT_FALSE(ini.DeleteKey("p", "4"));
  EXPECT_FALSE(ini.DeleteKey("нет", "3"));
  // The header goes with its entries. The blank line that stood above [Q] counts as part of [P]
  // and is still there in the bytes compared below.
  EXPECT_TRUE(ini.DeleteSection("q"));
  EXPECT_FALSE(ini.DeleteSection("q"));
  EXPECT_TRUE(ini.DeleteSection("T"));
  EXPECT_EQ(ini.Bytes(), "[P]\r\n3=c\r\n\r\n[R]\r\n[S]\r\n");

  IniText unterminated("[a]", kStoredFileRules);
  ASSERT_TRUE(unterminated.ReplaceSection("a", {{"k", "1"}}));
  EXPECT_EQ(unterminated.Bytes(), "[a]\r\nk=1\r\n");
}

TEST_F(IniFolder, LoadsAndSavesThroughATemporaryFile) {
  const fs::path file = Put("game.ini", "[Описание]\nНазвание = Игра\n");
  // The object gets its rules here, before there is any text; Load then replaces the text alone.
  IniText ini(std::string(), kStoredFileRules);
  ASSERT_TRUE(ini.Load(file));
  EXPECT_EQ(ini.Value("описание", "название"), "Игра");
  ASSERT_TRUE(ini.Set("Описание", "Ускорение", "3"));
  ASSERT_TRUE(ini.Save(file));
  EXPECT_EQ(Read(file), "[Описание]\nНазвание = Игра\nУскорение=3\n");
  EXPECT_EQ(ini.Rules().control, ControlText::DropControlCharacters) << "loading keeps the rules";
  int temporaries = 0;
  // Each name other than game.ini adds one, so 0 means that saving left no helper file behind.
  for (const auto& e : fs::directory_iterator(folder_)) temporaries += e.path().filename() != "game.ini";
  EXPECT_EQ(temporaries, 0);

  // A failed load leaves the reason in errno and empties the text, so the entries of the file
  // loaded before cannot be taken for those of this one.
  EXPECT_FALSE(ini.Load(folder_ / "missing.ini"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(ini.Bytes().empty());
  EXPECT_FALSE(ini.Save(fs::path()));
}

TEST_F(IniFolder, LinksAreReplacedOrFollowedAsAsked) {
  const fs::path target = Put("target.ini", "[a]\nk=1\n");
  // A mode unlike the usual default, so that the check after saving can tell a kept mode from a
  // newly made one.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  fs::create_symlink(target, folder_ / "link.ini");

  IniText settings(std::string(), kSettingsFileRules);
  ASSERT_TRUE(settings.Load(folder_ / "link.ini"));
  ASSERT_TRUE(settings.Set("a", "k", "2"));
  // With Follow the bytes reach the target and the link stays a link. Without it, as in the second
  // half, the link itself is replaced by a regular file and the target still holds k=2.
  ASSERT_TRUE(settings.Save(folder_ / "link.ini", LinkPolicy::Follow));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.ini"));
  EXPECT_EQ(Read(target), "[a]\nk=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask cuts off the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  IniText stored(std::string(), kStoredFileRules);
  ASSERT_TRUE(stored.Load(folder_ / "link.ini"));
  ASSERT_TRUE(stored.Set("a", "k", "3"));
  ASSERT_TRUE(stored.Save(folder_ / "link.ini"));
  EXPECT_FALSE(fs::is_symlink(folder_ / "link.ini")) << "a planted link does not redirect the write";
  EXPECT_EQ(Read(folder_ / "link.ini"), "[a]\nk=3\n");
  EXPECT_EQ(Read(target), "[a]\nk=2\n");
}

TEST_F(IniFolder, OneValueReadAndWritten) {
  const fs::path file = folder_ / "game.ini";
  EXPECT_EQ(qz_ini::ReadIniValue(file, "GUID", "Identifier"), std::nullopt);
  ASSERT_TRUE(qz_ini::WriteIniValue(file, "GUID", "Identifier", "a", StoredRefusingLineBreaks())) << "created";
  EXPECT_EQ(Read(file), "[GUID]\r\nIdentifier=a\r\n");
  // Both names are found without regard to case. The key line is rewritten in the caller's
  // spelling, while the header keeps its own.
  ASSERT_TRUE(qz_ini::WriteIniValue(file, "guid", "identifier", "b", StoredRefusingLineBreaks()));
  EXPECT_EQ(Read(file), "[GUID]\r\nidentifier=b\r\n");
  EXPECT_EQ(qz_ini::ReadIniValue(file, "Guid", "IDENTIFIER", kStoredFileRules), "b");
  EXPECT_FALSE(qz_ini::WriteIniValue(file, "GUID", "Identifier", "c\r\nx=1", StoredRefusingLineBreaks()));
  EXPECT_EQ(Read(file), "[GUID]\r\nidentifier=b\r\n");

  // A file that exists but cannot be read is not replaced by one key.
  fs::create_directory(folder_ / "folder.ini");
  EXPECT_FALSE(qz_ini::WriteIniValue(folder_ / "folder.ini", "GUID", "Identifier", "a"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.ini"));
  // A missing parent folder is not created for the write.
  EXPECT_FALSE(qz_ini::WriteIniValue(folder_ / "no-folder" / "x.ini", "GUID", "Identifier", "a"));
}
