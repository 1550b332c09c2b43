// Polygon and lesson objects over the database stand-in and a real lesson
// folder.
#include "fake_reports.h"
#include "test_env.h"

#include "ini_file.h"
#include "records.h"
#include "roles_text.h"

namespace vaultkeep_test {
namespace {

using com::ComPtr;
using namespace vaultkeep;

// The two GUIDs must differ: the tests use the lesson's as a polygon the database does not know,
// and the polygon's as a lesson without a folder.
constexpr const char* kPolygon = "e8e5eef5-1b6e-40aa-9574-1089210a0db1";
constexpr const char* kLesson = "ce7740d6-7fad-4724-b41d-fb52f76e0faf";

class PolygonLessonTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    SetStorageLanguage(kLanguageRussian);
    // The polygon cache outlives a storage object. Without clearing it here and in TearDown, a
    // name read in one test could answer in the next.
    ClearPolygonCache();
    db_ = com::MakeObject<FakeReports>();
    db_->polygon = G(kPolygon);
    db_->lesson = G(kLesson);
    db_->lessons = {G(kLesson)};
    reports_ = db_->Unknown();
  }
  void TearDown() override {
    ClearPolygonCache();
    StorageTest::TearDown();
  }
  std::string Name(IIdentificedInform* item) {
    uint8_t* text = nullptr;
    int32_t len = 0;
    if (FAILED(item->GetName(&text, &len, nullptr)) || !text) return "<none>";
    std::string out(reinterpret_cast<char*>(text));
    CoTaskMemFree(text);
    return out;
  }

  ComPtr<FakeReports> db_;
  IUnknown* reports_ = nullptr;
};

TEST_F(PolygonLessonTest, PolygonComesFromTheDatabaseAndIsCached) {
  ComPtr<ISimulatorStorage> storage;
  ASSERT_EQ(com::CreateInstance(CLSID_SimulatorStorage, storage), S_OK);
  ASSERT_EQ(storage->Init(&reports_, nullptr, 0), S_OK);
  GUID id = G(kPolygon);
  IManagerLesson* polygon = nullptr;
  ASSERT_EQ(storage->GetPolygon(&id, &polygon), S_OK);
  EXPECT_EQ(Name(polygon), "Полигон") << "UTF-8 of the database in the storage's code page";
  EXPECT_EQ(polygon->Init(&id, &reports_), E_FAIL) << "a second Init";

  // Starts at 7 so that the 0 below must have been written by the call.
  int32_t count = 7;
  EXPECT_EQ(polygon->GetAreasCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  tagGameRole* roles = nullptr;
  EXPECT_EQ(polygon->GetAllRoles(&roles, &count, 1), E_UNEXPECTED);
  EXPECT_EQ(polygon->GetCountOfStations(&count), E_UNEXPECTED);
  IMemoryBlock* block = nullptr;
  EXPECT_EQ(polygon->GetComposition(&block), E_FAIL);
  EXPECT_EQ(polygon->GetTopology(&block), E_FAIL);
  GUID* lessons = nullptr;
  // The list is allocated by the callee and freed by the caller.
  ASSERT_EQ(polygon->GetAllLesson(&lessons, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(lessons[0] == G(kLesson));
  CoTaskMemFree(lessons);
  polygon->Release();

  // Opened again: the name read first stays until FreeMemory.
  db_->polygonName = plat::ToUtf8("Другой");
  // The earlier polygon object is already released, so the old name can only come from the cache
  // behind the storage. Only FreeMemory makes the new name visible.
  ASSERT_EQ(storage->GetPolygon(&id, &polygon), S_OK);
  EXPECT_EQ(Name(polygon), "Полигон");
  polygon->Release();
  ASSERT_EQ(storage->FreeMemory(), S_OK);
  ASSERT_EQ(storage->GetPolygon(&id, &polygon), S_OK);
  EXPECT_EQ(Name(polygon), "Другой");
  polygon->Release();

  // Unknown to the database, or without a database: no record.
  GUID unknown = G(kLesson);
  // S_FALSE still hands out an object, which fails its reads and has to be released like any
  // other.
  ASSERT_EQ(storage->GetPolygon(&unknown, &polygon), S_FALSE);
  EXPECT_EQ(polygon->GetAreasCount(&count), E_FAIL);
  polygon->Release();
}

TEST_F(PolygonLessonTest, LessonRefreshesItsFolderFromTheDatabase) {
  const fs::path folder = root_ / "lessons" / "first";
  // The old name differs from the database's, and there is no Комментарий key, so the refresh must
  // both replace a value and add one.
  Put(folder / "lesson.ini", std::string("[GUID]\r\nIdentifier=") + kLesson + "\r\n[Описание]\r\nНазвание=Старое\r\n");
  Put(folder / "vv.pvx", "pvx");
  Put(folder / "Participants.ini", "[Участники]\r\n10.0.0.1=\r\n");

  ComPtr<ISimulatorStorage> storage;
  ASSERT_EQ(com::CreateInstance(CLSID_SimulatorStorage, storage), S_OK);
  ASSERT_EQ(storage->Init(&reports_, nullptr, 0), S_OK);
  GUID polyId = G(kPolygon), lesId = G(kLesson);
  IManagerLesson* polygon = nullptr;
  ASSERT_EQ(storage->GetPolygon(&polyId, &polygon), S_OK);
  ISimulatorLesson* lesson = nullptr;
  ASSERT_EQ(polygon->GetLesson(&lesId, &lesson, &reports_), S_OK);
  // Asking for the lesson rewrites lesson.ini and comment.txt from the database; the other files
  // stay and are served from the folder.
  EXPECT_EQ(Name(lesson), "Урок");
  EXPECT_EQ(IniRead(Narrow(folder / "lesson.ini"), "Описание", "Название"), "Урок");
  EXPECT_EQ(IniRead(Narrow(folder / "lesson.ini"), "Описание", "Комментарий"), "comment.txt");
  EXPECT_EQ(Read(folder / "comment.txt"), "Описание урока");

  IMemoryBlock* block = nullptr;
  ASSERT_EQ(lesson->GetPVX(&block), S_OK);
  block->Release();
  EXPECT_EQ(lesson->GetVvodnTxt(&block), E_FAIL);
  ILessonRoleTemplate* templ = nullptr;
  ASSERT_EQ(lesson->GetRoleTemplate(&templ), S_OK);
  ParticipantAddress* list = nullptr;
  int32_t count = 0;
  EXPECT_EQ(templ->GetParticipant(&list, &count), S_OK);
  // A participant with an empty name still counts.
  EXPECT_EQ(count, 1);
  CoTaskMemFree(list);
  templ->Release();

  // A database that does not answer leaves the lesson's files as they are.
  db_->knowsLesson = false;
  // A lesson accepts a second Init, where the polygon above refused it. S_OK comes back although
  // the database did not know the lesson.
  ASSERT_EQ(lesson->Init(&lesId, &reports_), S_OK);
  EXPECT_EQ(IniRead(Narrow(folder / "lesson.ini"), "Описание", "Название"), "Урок");
  EXPECT_EQ(Read(folder / "comment.txt"), "Описание урока");
  lesson->Release();

  // Without a database: no record; a lesson with no folder: no files.
  ASSERT_EQ(polygon->GetLesson(&lesId, &lesson, nullptr), E_FAIL);
  // Even the failed GetLesson put an object into lesson; it has nothing to serve, but it still
  // needs its Release.
  EXPECT_EQ(lesson->GetPVX(&block), E_FAIL);
  lesson->Release();
  db_->knowsLesson = true;
  GUID nowhere = G(kPolygon);
  db_->lesson = nowhere;
  // The database knows this lesson, yet no folder under the root carries its GUID. The record
  // exists and only the files fail.
  ASSERT_EQ(polygon->GetLesson(&nowhere, &lesson, &reports_), S_OK);
  EXPECT_EQ(lesson->GetPVX(&block), E_FAIL);
  lesson->Release();
  polygon->Release();
}

}  // namespace
}  // namespace vaultkeep_test
