#pragma once
// What the database tests of the controller share: the four component
// libraries registered by the real regsvr, a storage root on disk holding
// the sample's storage layout (built by tools/mkcomposition), and the sample
// polygon and its lesson loaded into a throw-away database of the private
// test server, with the polygon's second lesson. Skipped without the
// server.
#include "../../Tallyhold/tests/db/fixture.h"

#include "platform/codepage.h"
#include "platform/registry.h"

#include <map>
#include <string>

namespace orchestrix_db_test {

namespace fs = std::filesystem;

inline constexpr const char* kSamplePolygon = "5b0c9a51-6d2e-4f31-8a77-0c1d2e3f4a5b";
inline constexpr const char* kSampleLesson = "a1b2c3d4-e5f6-4789-8abc-def012345678";
// The polygon's second lesson, listed after the first, as the main job's
// classroom stores it: the same polygon, no files of its own.
inline constexpr const char* kSampleLesson2 = "b2c3d4e5-f6a7-4890-9bcd-ef0123456789";

class SampleDbTest : public tallyhold_test::DbTest {
 protected:
  void RegisterServers() override {
    for (const char* library : {VEL_TALLYHOLD_PATH, VEL_BLOCKVIEW_PATH, VEL_VAULTKEEP_PATH, VEL_ORCHESTRIX_PATH}) {
      const plat::CapturedRun run = testsupport::RunTool({VEL_REGSVR_PATH, library});
      ASSERT_TRUE(run.Succeeded()) << library << run.out << run.err;
    }
  }

  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    root_ = dir_ / "root";
    fs::create_directories(root_);
    SetRegistry("Software\\Ambrin\\Vel\\Paths", "Тренажер", plat::FromUtf8(root_.string()) + "/");
    ASSERT_TRUE(testsupport::CopySample(dir_ / "sample"));
    const std::string source = (dir_ / "sample" / "polygon" / "polygon.txt").string();
    const plat::CapturedRun built = testsupport::RunTool(
        {VEL_MKCOMPOSITION, source, (dir_ / "built").string(), "--storage=" + root_.string(),
         std::string("--lesson-guid=") + kSampleLesson, "--lesson-name=" + tallyhold_test::U8(u8"Урок образца"),
         "--settings=" + (dir_ / "sample" / "ambrin.ini").string()});
    ASSERT_TRUE(built.Succeeded()) << built.out << built.err;
    const fs::path polygon = root_ / "sample", lesson = polygon / "lesson";
    for (const auto& e : fs::directory_iterator(polygon))
      if (e.is_regular_file()) files_[e.path().filename().string()] = testsupport::ReadFile(e.path());
    for (const char* name : {"ambrin.ini", "Participants.ini"}) files_[name] = testsupport::ReadFile(lesson / name);

    polygonId_ = static_cast<I4>(Insert("INSERT INTO sim_polygon (GUID, Name, Descr) VALUES ('" +
                                        std::string(kSamplePolygon) + "', " +
                                        Quote(tallyhold_test::U8(u8"Образец")) + ", 'd')"));
    Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name, Descr, LessonNum) VALUES ('" + std::string(kSampleLesson) +
           "', " + std::to_string(polygonId_) + ", " + Quote(tallyhold_test::U8(u8"Урок образца")) + ", 'd', 1)");
    Insert("INSERT INTO sim_lesson (GUID, Polygon_ID, Name, Descr, LessonNum) VALUES ('" +
           std::string(kSampleLesson2) + "', " + std::to_string(polygonId_) + ", " +
           Quote(tallyhold_test::U8(u8"Урок образца без неисправностей")) + ", " +
           Quote(tallyhold_test::U8(u8"Те же поезда, без неисправностей и вводных")) + ", 2)");
    const uint64_t section = Insert("INSERT INTO sim_section (Polygon_ID, Section_name, ESR_code) VALUES (" +
                                    std::to_string(polygonId_) + ", " + Quote(tallyhold_test::U8(u8"Участок")) +
                                    ", 350)");
    for (const auto& [name, esr] : {std::pair{u8"Березино", 12340}, std::pair{u8"Озёрная", 12350}})
      Insert("INSERT INTO sim_station (Section_ID, Station_name, ESR_code, Type) VALUES (" + std::to_string(section) +
             ", " + Quote(tallyhold_test::U8(name)) + ", " + std::to_string(esr) + ", 1)");
  }

  static void SetRegistry(const char* key, const char* value, const std::string& text) {
    plat::RegKey k;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, key, k), plat::RegOk);
    ASSERT_EQ(k.SetString(value, text), plat::RegOk);
  }

  // Stores the files of `files_` as the polygon's (names 1251).
  void StoreFiles() {
    for (const auto& [name, bytes] : files_) {
      const uint64_t file = Insert("INSERT INTO sim_files_storage (File_Name, File) VALUES (" +
                                   Quote(plat::ToUtf8(name)) + ", 0x" + tallyhold_test::ToHex(bytes) + ")");
      Exec("INSERT INTO sim_polygon_content (Polygon_ID, File_Code, File_ID) VALUES (" + std::to_string(polygonId_) +
           ", 2, " + std::to_string(file) + ")");
    }
  }

  testsupport::TempFolder dir_{"vel-orchestrix-db"};
  fs::path root_;
  std::map<std::string, std::string> files_;
  I4 polygonId_ = 0;
};

}  // namespace orchestrix_db_test
