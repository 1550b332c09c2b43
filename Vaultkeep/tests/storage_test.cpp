// The storage server through COM and the folder operations under its root,
// on real files in a temporary storage root.
#include "test_env.h"

#include "ini_file.h"
#include "mapped_block.h"
#include "records.h"
#include "roles_text.h"

#include <cstring>

namespace vaultkeep_test {
namespace {

using com::ComPtr;
using namespace vaultkeep;

// Lower case without braces is the form GuidText writes, so tests may compare kGuidA as plain text
// with what a description file yields.
constexpr const char* kGuidA = "2c82524f-ec6f-4081-85e7-4b5ef1c52615";
constexpr const char* kGuidB = "728de1cf-0b5f-4e6a-8581-188d7625256c";

ComPtr<ISimulatorStorage> CreateStorage() {
  ComPtr<ISimulatorStorage> s;
  // An EXPECT records the failure but lets the function return, and an ASSERT cannot be used in a
  // function that returns a value. The result may therefore be null, which is why callers assert
  // it before the first call through it.
  EXPECT_EQ(com::CreateInstance(CLSID_SimulatorStorage, s), S_OK);
  return s;
}

TEST_F(StorageTest, RegistersTheFiveClassesWithBothProgIds) {
  const struct {
    CLSID clsid;
    const char* progId;
  } classes[] = {{CLSID_SimulatorStorage, "Vaultkeep.SimulatorStorage"},
                 {CLSID_SimulatorGame, "Vaultkeep.SimulatorGame"},
                 {CLSID_SimulatorPolygon, "Vaultkeep.SimulatorPolygon"},
                 {CLSID_SimulatorLesson, "Vaultkeep.SimulatorLesson"},
                 {CLSID_LessonRoleTemplate, "Vaultkeep.LessonRoleTemplate"}};
  for (const auto& c : classes) {
    // Each class answers to two names, for example "Vaultkeep.SimulatorGame" and
    // "Vaultkeep.SimulatorGame.1", and both must give the same CLSID.
    for (const std::string& name : {std::string(c.progId), std::string(c.progId) + ".1"}) {
      CLSID clsid{};
      EXPECT_EQ(CLSIDFromProgID(name, &clsid), S_OK) << name;
      EXPECT_TRUE(clsid == c.clsid) << name;
    }
    plat::RegKey key;
    std::string model, lib;
    const std::string base = "CLSID\\" + com::GuidToString(c.clsid);
    // A failed ASSERT leaves the whole test, not just this pass of the loop, so the classes
    // further down the table then stay unchecked.
    ASSERT_EQ(plat::RegKey::Open(plat::RegHive::ClassesRoot, base + "\\InprocServer32", key), plat::RegOk);
    EXPECT_EQ(key.GetString("ThreadingModel", model), plat::RegOk);
    EXPECT_EQ(model, "Free");
    ASSERT_EQ(plat::RegKey::Open(plat::RegHive::ClassesRoot, base + "\\TypeLib", key), plat::RegOk);
    EXPECT_EQ(key.GetString("", lib), plat::RegOk);
    EXPECT_EQ(lib, com::GuidToString(LIBID_VaultkeepLib));
  }
}

TEST_F(StorageTest, FindsFoldersByTheGuidOfTheirDescriptionFile) {
  // Two games with one GUID: the one the walk lists first wins.
  Describe(root_ / "SAVE" / "one" / "game.ini", kGuidA, "первая");
  Describe(root_ / "SAVE" / "two" / "game.ini", kGuidA, "вторая");
  Describe(root_ / "lessons" / "l1" / "lesson.ini", kGuidB, "урок");
  Describe(root_ / "other" / "Game.ini", kGuidB);  // another name by case only
  // The order of directory_iterator is unspecified, so the test asks the file system which of
  // "one" and "two" comes first instead of assuming it. The expectation holds as long as the
  // search lists SAVE in that same order.
  fs::path first;
  for (const auto& e : fs::directory_iterator(root_ / "SAVE")) {
    first = e.path();
    break;
  }

  std::string found;
  ASSERT_TRUE(FindFolderByGuid(G(kGuidA), "game.ini", found));
  EXPECT_EQ(found, Narrow(first / "game.ini"));
  EXPECT_TRUE(FindFolderByGuid(G(kGuidB), "lesson.ini", found));
  // kGuidB does stand in other/Game.ini, so this miss shows that file names are matched with
  // regard to case. The call before it left the path of lesson.ini in found, so the empty string
  // afterwards shows that a miss clears the result.
  EXPECT_FALSE(FindFolderByGuid(G(kGuidB), "game.ini", found));
  EXPECT_EQ(found, "");

  // A link back up the tree is not followed: the walk ends.
  fs::create_directory_symlink(root_, root_ / "lessons" / "loop");
  EXPECT_TRUE(FindFolderByGuid(G(kGuidB), "lesson.ini", found));
  // Had the link been followed, the same file would turn up again as
  // lessons/loop/lessons/l1/lesson.ini, and again one level deeper each time. A count of one rules
  // that out.
  EXPECT_EQ(FindFilesByName(Narrow(root_), "lesson.ini").size(), 1u);
}

TEST_F(StorageTest, LoadsAnIdentifiedRecord) {
  Put(root_ / "L" / "comment.txt", "описание урока");
  Put(root_ / "L" / "lesson.ini",
      std::string("[GUID]\r\nIdentifier=") + kGuidB + "\r\n[Описание]\r\nНазвание=Урок 1\r\nКомментарий=comment.txt\r\n");
  IdentifiedRecord r;
  LoadIdentifiedRecord(r, G(kGuidB), "lesson.ini");
  EXPECT_TRUE(r.guid == G(kGuidB));
  EXPECT_EQ(r.name, "Урок 1");
  EXPECT_EQ(r.folder, Narrow(root_ / "L") + "/");
  EXPECT_EQ(r.descriptionFile, Narrow(root_ / "L" / "lesson.ini"));
  // Комментарий holds the name of a text file, and the description is that file's bytes plus a
  // closing zero. Reading data() as a C string relies on that zero, and the size check below
  // counts it.
  EXPECT_EQ(std::string(r.description.data()), "описание урока");
  EXPECT_EQ(r.description.size(), std::string("описание урока").size() + 1);

  // A GUID without a folder: the GUID and nothing else.
  LoadIdentifiedRecord(r, G(kGuidA), "lesson.ini");
  EXPECT_TRUE(r.guid == G(kGuidA));
  // The record is reused from the load above, so these empty fields show that a failed lookup
  // clears old values and does not merely leave them unset.
  EXPECT_EQ(r.folder, "");
  EXPECT_EQ(r.name, "");

  // A description file that names a file outside its folder is not read.
  Put(dir_ / "secret.txt", "secret");
  // From root/L the two steps up lead to dir_, where secret.txt really exists. The empty
  // description below therefore comes from refusing the path and not from a missing file.
  Put(root_ / "L" / "lesson.ini", std::string("[GUID]\r\nIdentifier=") + kGuidB +
                                      "\r\n[Описание]\r\nКомментарий=../../secret.txt\r\n");
  LoadIdentifiedRecord(r, G(kGuidB), "lesson.ini");
  EXPECT_FALSE(r.folder.empty());
  EXPECT_TRUE(r.description.empty());
}

TEST_F(StorageTest, PathsAreBoundedTo260Bytes) {
  EXPECT_EQ(BoundedPathJoin("/a/b", "c.ini"), "/a/b/c.ini");
  EXPECT_EQ(BoundedPathJoin("/a/b/", "c.ini"), "/a/b/c.ini");
  // An empty folder gives an empty path, not "/c.ini". Since a join that does not fit also gives
  // an empty string, a failure carries through further joins and cannot turn into a path at the
  // file system's root.
  EXPECT_EQ(BoundedPathJoin("", "c.ini"), "");
  const std::string folder(250, 'x');
  EXPECT_EQ(BoundedPathJoin(folder, "123456789"), "");  // 251 + 9 + zero > 260
  // 250 + 1 for the slash + 8 = 259 characters, and the closing zero makes 260, the longest path
  // that fits. One character more gives an empty string, not a shortened path.
  EXPECT_EQ(BoundedPathJoin(folder, "12345678").size(), 259u);
  // An operation on a path that did not fit fails.
  EXPECT_FALSE(IniWrite(BoundedPathJoin(folder, "123456789"), "GUID", "Identifier", kGuidA));
}

TEST_F(StorageTest, WrittenNamesCannotForgeLinesOrSections) {
  const std::string file = Narrow(root_ / "game.ini");
  ASSERT_TRUE(WriteIdentifier(file, G(kGuidA)));
  // The value carries a complete second [GUID] section. If its line breaks reached the file, the
  // identifier could be read back as kGuidB; with them dropped, it all stays on the one line of
  // the name, as the comparison below spells out.
  ASSERT_TRUE(IniWrite(file, "Описание", "Название", "имя\r\n[GUID]\r\nIdentifier=" + std::string(kGuidB)));
  GUID g{};
  ASSERT_TRUE(ReadIdentifier(file, g));
  EXPECT_TRUE(g == G(kGuidA));
  std::string name;
  ASSERT_TRUE(ReadItemName(file, name));
  EXPECT_EQ(name, std::string("имя[GUID]Identifier=") + kGuidB);
  // Keys that would read back as another line are refused.
  for (const char* key : {"[GUID]", ";x", "a=b", ""}) EXPECT_FALSE(IniWrite(file, "Описание", key, "v")) << key;
  // Names are matched without regard to case.
  EXPECT_EQ(IniRead(file, "guid", "IDENTIFIER"), kGuidA);
}

TEST_F(StorageTest, ReadsTheIdentifierOnlyInItsFullForm) {
  const struct {
    const char* value;
    bool ok;
  } cases[] = {
      {kGuidA, true},
      {"2C82524F-EC6F-4081-85E7-4B5EF1C52615", true},
      {"{2c82524f-ec6f-4081-85e7-4b5ef1c52615}", false},
      {"2c82524f-ec6f-4081-85e7-4b5ef1c5261", false},
      {"", false},
  };
  const fs::path file = root_ / "x.ini";
  for (const auto& c : cases) {
    // Lines here end in a bare \n, while the other tests write \r\n, so the reader has to accept
    // both. Put truncates, so no case sees the text of the one before.
    Put(file, std::string("[GUID]\nIdentifier=") + c.value + "\n");
    GUID g{};
    EXPECT_EQ(ReadIdentifier(Narrow(file), g), c.ok) << c.value;
  }
  // Parsing takes hex digits in either case, but writing settles on lower case, so the text of a
  // GUID need not come back as it was entered.
  EXPECT_EQ(GuidText(G("2C82524F-EC6F-4081-85E7-4B5EF1C52615")), kGuidA);
}

TEST_F(StorageTest, DeletesAndCopiesFolderTrees) {
  Put(root_ / "src" / "a.txt", "a");
  Put(root_ / "src" / "sub" / "b.txt", "b");
  Put(dir_ / "outside" / "keep.txt", "keep");
  fs::create_directory_symlink(dir_ / "outside", root_ / "src" / "link");
  fs::create_directory(root_ / "dst");
  ASSERT_TRUE(CopyFolderTree(Narrow(root_ / "src"), Narrow(root_ / "dst")));
  EXPECT_EQ(Read(root_ / "dst" / "sub" / "b.txt"), "b");
  // The copy leaves links out altogether: neither the link nor the contents of the folder it
  // points to appear in the target.
  EXPECT_FALSE(fs::exists(root_ / "dst" / "link"));
  // Copying again overwrites.
  Put(root_ / "src" / "a.txt", "new");
  ASSERT_TRUE(CopyFolderTree(Narrow(root_ / "src"), Narrow(root_ / "dst")));
  EXPECT_EQ(Read(root_ / "dst" / "a.txt"), "new");
  EXPECT_FALSE(CopyFolderTree(Narrow(root_ / "missing"), Narrow(root_ / "dst")));

  // A link is deleted, never followed.
  EXPECT_TRUE(DeleteFolderTree(Narrow(root_ / "src")));
  EXPECT_FALSE(fs::exists(root_ / "src"));
  EXPECT_EQ(Read(dir_ / "outside" / "keep.txt"), "keep");
  // A folder that is already gone counts as deleted, unlike in CopyFolderTree, where a missing
  // source is a failure. So when "/a" does not exist, the refusal below cannot be due to its
  // absence; it is the path itself that is turned down.
  EXPECT_TRUE(DeleteFolderTree(Narrow(root_ / "missing")));
  EXPECT_FALSE(DeleteFolderTree("/a"));
}

TEST_F(StorageTest, HandsFilesOutAsMappedBlocks) {
  Put(root_ / "topology.stn", "topology bytes");
  IMemoryBlock* block = nullptr;
  ASSERT_TRUE(CreateMappedBlock(Narrow(root_ / "topology.stn"), &block));
  uint8_t* begin = nullptr;
  int32_t size = 0;
  ASSERT_EQ(block->GetBeginMemory(&begin), S_OK);
  ASSERT_EQ(block->GetSize(&size), S_OK);
  // The block is raw file bytes with no closing zero, so the string must be built with the size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(begin), size), "topology bytes");

  // The block written back gives the same file; the writer renames, so the
  // block's view stays valid meanwhile.
  ASSERT_TRUE(WriteMemoryBlockToFile(Narrow(root_ / "topology.stn"), block));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(begin), size), "topology bytes");
  ASSERT_TRUE(WriteMemoryBlockToFile(Narrow(root_ / "copy.stn"), block));
  EXPECT_EQ(Read(root_ / "copy.stn"), "topology bytes");
  // The block came back as a raw pointer with a reference owned by the caller. After this release
  // begin must not be read any more.
  block->Release();

  // The junk value makes the null check below meaningful: a failing call must overwrite the
  // caller's pointer, so that nobody releases a stale one.
  block = reinterpret_cast<IMemoryBlock*>(1);
  EXPECT_FALSE(CreateMappedBlock(Narrow(root_ / "missing.stn"), &block));
  EXPECT_EQ(block, nullptr);
  EXPECT_FALSE(OpenMappedFile(Narrow(root_ / "missing.stn"), &block));
  EXPECT_TRUE(Boxes().empty()) << "a file that cannot be mapped shows no box";
}

TEST_F(StorageTest, SaysWhenTheBlockClassCannotBeCreated) {
  // Only the class registration goes; the file written next is present and readable, so both
  // failures below come from creating the object. The registry lies in this test's own temporary
  // folder, and SetUp registers the libraries anew for each test.
  ASSERT_EQ(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "CLSID\\" + com::GuidToString(CLSID_MappedFile)),
            plat::RegOk);
  Put(root_ / "f.bin", "x");
  IMemoryBlock* block = nullptr;
  EXPECT_FALSE(CreateMappedBlock(Narrow(root_ / "f.bin"), &block));
  EXPECT_TRUE(Boxes().empty());
  // The two functions differ in what the user sees: CreateMappedBlock fails silently, while
  // OpenMappedFile shows a box when the class cannot be created, though not when the file is
  // missing.
  EXPECT_FALSE(OpenMappedFile(Narrow(root_ / "f.bin"), &block));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "IMappedFile");
  EXPECT_EQ(Boxes()[0].caption, "Couldn't create instance in CoCreateInstance");
}

TEST_F(StorageTest, ErrorLogReportsOncePerClear) {
  {
    // The inner block ends the context before the log and the boxes are examined. Two errors are
    // logged in it, yet only one box is expected.
    StorageErrorContext context(Narrow(root_ / "game_areas.dat"));
    EXPECT_TRUE(LogStorageError(context, "Участки", "0", "Ожидался код ЕСР"));
    EXPECT_TRUE(LogStorageError(context, nullptr, nullptr, "%s %d", "второе", 2));
  }
  const fs::path log = root_ / "game.err";
  // An entry with a section and a parameter puts each on a line of its own; with both null the
  // header closes with a full stop right after the path. The message follows, formatted as by
  // printf.
  const std::string expected = "Файл(каталог) " + Narrow(root_ / "game_areas.dat") +
                               "\n Раздел: [Участки].\n Параметр: [0].\nОжидался код ЕСР\n\n" + "Файл(каталог) " +
                               Narrow(root_ / "game_areas.dat") + ".\nвторое 2\n\n";
  EXPECT_EQ(Read(log), expected);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, std::string("В описании полигонов обнаружены ошибки\n\n см. файл ") + Narrow(log));
  EXPECT_EQ(Boxes()[0].caption, "Ошибка");

  // Shown once until the log is cleared.
  {
    StorageErrorContext context("x");
    LogStorageError(context, nullptr, nullptr, "третье");
  }
  EXPECT_EQ(Boxes().size(), 1u);
  ComPtr<ISimulatorStorage> storage = CreateStorage();
  ASSERT_TRUE(storage);
  // Clearing does two things: it deletes the log and allows the next error to show a box again.
  // That state outlives any single context, which is why the fixture also clears it before and
  // after each test.
  EXPECT_EQ(storage->ClearError(), S_OK);
  EXPECT_FALSE(fs::exists(log));
  {
    StorageErrorContext context("x");
    LogStorageError(context, nullptr, nullptr, "снова");
  }
  EXPECT_EQ(Boxes().size(), 2u);

  // A pass that logs nothing leaves no file.
  ClearStorageErrors();
  { StorageErrorContext context("x"); }
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(StorageTest, ErrorLogLiesBesideTheRootsLastPart) {
  SetRoot(Narrow(root_));  // no trailing '/': the log goes to the folder above
  {
    StorageErrorContext context("f");
    LogStorageError(context, nullptr, nullptr, "e");
  }
  EXPECT_TRUE(fs::exists(dir_ / "game.err"));
  EXPECT_FALSE(fs::exists(root_ / "game.err"));
}

TEST_F(StorageTest, StorageCatalogueAndGames) {
  Describe(root_ / "CURRENT" / "game.ini", kGuidA);
  Describe(root_ / "game_prev.ini", kGuidB);
  ComPtr<ISimulatorStorage> storage = CreateStorage();
  ASSERT_TRUE(storage);
  GUID g{};
  // Starting from 7 shows that the call really writes 0. The value turns to 1 once CURRENT holds
  // modelinfo.ini, even an empty one, so its presence decides and not its content.
  int32_t maket = 7;
  ASSERT_EQ(storage->GetTempGameInfo(&g, &maket), S_OK);
  EXPECT_TRUE(g == G(kGuidA));
  EXPECT_EQ(maket, 0);
  Put(root_ / "CURRENT" / "modelinfo.ini", "");
  ASSERT_EQ(storage->GetTempGameInfo(&g, &maket), S_OK);
  EXPECT_EQ(maket, 1);
  ASSERT_EQ(storage->GetPrevStartedGameID(&g), S_OK);
  EXPECT_TRUE(g == G(kGuidB));

  ISimulatorGame* game = reinterpret_cast<ISimulatorGame*>(1);
  // S_FALSE passes the SUCCEEDED macro, so a caller has to look at the pointer or compare with
  // S_OK before using the game.
  EXPECT_EQ(storage->GetGame(&g, &game), S_FALSE);
  EXPECT_EQ(game, nullptr);
  EXPECT_EQ(storage->GetActiveGame(&game), S_FALSE);

  BSTR bmp = nullptr;
  ASSERT_EQ(storage->GetSubstrateBitmap(&bmp), S_OK);
  // No such file is created here, so the method returns a path without promising that the bitmap
  // exists. The root already ends in a slash, and no second one is added. The caller frees the
  // string.
  EXPECT_EQ(com::BstrTo1251(bmp), Narrow(root_) + "/substrate.bmp");
  SysFreeString(bmp);
}

TEST_F(StorageTest, WithoutARootPathsFailQuietly) {
  ASSERT_EQ(plat::RegDeleteTree(plat::RegHive::LocalMachine, kPathsKey), plat::RegOk);
  ComPtr<ISimulatorStorage> storage = CreateStorage();
  ASSERT_TRUE(storage);
  BSTR bmp = nullptr;
  EXPECT_EQ(storage->GetSubstrateBitmap(&bmp), E_FAIL);
  GUID g = G(kGuidA);
  int32_t maket = 7;
  ASSERT_EQ(storage->GetTempGameInfo(&g, &maket), S_OK);
  EXPECT_TRUE(IsNullGuid(g));
  // Without a root the call still returns S_OK and zeroes the GUID but leaves maket as it was, so
  // callers must initialise it themselves and recognise the failure by the null GUID.
  EXPECT_EQ(maket, 7);
  std::string found;
  EXPECT_FALSE(FindFolderByGuid(G(kGuidA), "game.ini", found));
}

// A reports object that provides none of the database's interfaces.
class BareReports final : public com::ComObject<IClassFactory> {
 public:
  // The two methods exist only to make the class concrete; the tests need nothing but an IUnknown
  // that can be queried.
  HRESULT CreateInstance(IUnknown*, const IID&, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(bool) override { return S_OK; }
};

TEST_F(StorageTest, InitKeepsTheReportsObject) {
  ComPtr<ISimulatorStorage> storage = CreateStorage();
  ASSERT_TRUE(storage);
  GUID* ids = reinterpret_cast<GUID*>(1);
  int32_t count = 5;
  uint8_t* name = nullptr;
  int32_t len = 0;
  GUID g{};
  EXPECT_EQ(storage->Init(nullptr, nullptr, 0), S_FALSE);
  IUnknown* none = nullptr;
  // Init takes a pointer to an interface pointer. A null outer pointer gives S_FALSE, whereas a
  // null inside it is accepted with S_OK and simply leaves the storage without a reports object.
  EXPECT_EQ(storage->Init(&none, nullptr, 0), S_OK);
  // Nothing kept: the methods that need the reports object fail.
  EXPECT_EQ(storage->GetAllPolygon(&ids, &count), E_FAIL);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(storage->GetGameName(&g, &name, &len), E_FAIL);
  EXPECT_EQ(storage->GetPolyLessGUIDs(&g, &g, &g), E_FAIL);
  EXPECT_EQ(storage->GetAllGames(&ids, &count, 0), S_OK);

  // Declared after storage, this pointer would be destroyed first at the end of the scope; the
  // explicit Reset at the bottom turns that order round.
  ComPtr<BareReports> reports = com::MakeObject<BareReports>();
  IUnknown* unknown = static_cast<IClassFactory*>(reports.Get());
  EXPECT_EQ(storage->Init(&unknown, nullptr, 0), S_OK);
  // The result tells the two states apart: E_FAIL when no reports object is kept, S_FALSE when one
  // is kept but lacks the interface. GetGameDescription gives E_FAIL even now.
  EXPECT_EQ(storage->GetAllPolygon(&ids, &count), S_FALSE);
  EXPECT_EQ(storage->GetGameDescription(&g, &name, &len), E_FAIL);
  EXPECT_EQ(storage->GetAllGames(&ids, &count, 1), S_OK);
  EXPECT_EQ(count, 0);
  // A polygon object is handed out; without the database's polygon
  // interface it gets no record.
  IManagerLesson* polygon = nullptr;
  // Here S_FALSE comes with a valid object, unlike GetGame above, so the caller must release it
  // even though the result is not S_OK.
  EXPECT_EQ(storage->GetPolygon(&g, &polygon), S_FALSE);
  ASSERT_NE(polygon, nullptr);
  int32_t areas = 0;
  EXPECT_EQ(polygon->GetAreasCount(&areas), E_FAIL);
  polygon->Release();
  // The reports object must outlive the storage, whose end still calls it.
  storage.Reset();
}

TEST_F(StorageTest, LanguageSetsTheConversionCodePage) {
  ComPtr<ISimulatorStorage> storage = CreateStorage();
  ASSERT_TRUE(storage);
  ASSERT_EQ(storage->setLanguage(38), S_OK);
  // The code page is read through a free function that takes no storage, so setLanguage acts on
  // the whole process and not just on this object. The role texts switch with it.
  EXPECT_EQ(ConversionCodePage(), 1257u);
  EXPECT_EQ(StationRoleText(1), "DCD");
  ASSERT_EQ(storage->setLanguage(25), S_OK);
  EXPECT_EQ(ConversionCodePage(), 1251u);
  EXPECT_EQ(StationRoleText(1), "ДНЦ");
  // 515 is 512 + 2 + 1, so it also contains the bits that make 3 read "ДНЦ, ДСП". It has to be
  // recognised as a whole before the bits are taken one by one.
  EXPECT_EQ(StationRoleText(515), "роль не указана") << "the composition's no-role value";
  EXPECT_EQ(StationRoleText(3), "ДНЦ, ДСП");
  // 1062 is 1024 + 38, yet it does not select 1257: the language number is compared whole, without
  // masking off its upper bits.
  ASSERT_EQ(storage->setLanguage(1062), S_OK);
  EXPECT_EQ(ConversionCodePage(), 1251u);
}

}  // namespace
}  // namespace vaultkeep_test
