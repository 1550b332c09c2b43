// Stored files: uploads of saved games, and files written back into folders.
#include "fixture.h"

namespace tallyhold_test {
namespace {

// Moves files in both directions between a temporary work folder and the database: uploads go from
// work/"in" into sim_files_storage, and restores write stored files into other folders below
// `work`. A file is one row there, and separate link tables tie it to a saved game, a lesson, a
// polygon or the common set. Tests of the way out plant rows directly with Store and the link
// helpers, so they can set up names and combinations without uploading. The GUIDs of the polygon,
// lesson and saved game must match the texts inserted in SetUp.
constexpr GUID kPolygon = com::GuidLiteral("5d0c7e5a-1f2b-4c3d-9e8f-a0b1c2d3e4f5");
constexpr GUID kLesson = com::GuidLiteral("7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7");
constexpr GUID kSaved = com::GuidLiteral("80301a8d-4c5e-4f60-8b12-d3e4f5a6b7c8");
// SetUp inserts no row with this GUID; it is the new identity that a restored game's description
// must receive.
constexpr GUID kNewGame = com::GuidLiteral("a2523caf-6e70-4182-ad34-f5a6b7c8d9ea");
constexpr GUID kUnknown = com::GuidLiteral("00000000-1111-2222-3333-444444444444");

// The interface takes paths as writable bytes ending in zero. The zero is part of size(): "abc"
// gives 4 elements, and that is the length passed on.
std::vector<UI1> Z(const std::string& text) {
  std::vector<UI1> z(text.begin(), text.end());
  z.push_back(0);
  return z;
}

// The marker keeps a file that could not be read apart from one that is there but empty, which
// gives "".
std::string ReadFile(const fs::path& path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return "<missing>";
  return bytes;
}

// A polygon with a lesson, a game saved under kSaved, and a work folder.
class FileTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Stops here after a skip or failure in the base, before any insert runs or a folder is made.
    if (IsSkipped() || HasFatalFailure()) return;
    polygon = Add("INSERT INTO sim_polygon (GUID, Name) VALUES ('5d0c7e5a-1f2b-4c3d-9e8f-a0b1c2d3e4f5', 'P')");
    lesson = Add("INSERT INTO sim_lesson (GUID, Polygon_ID, Name) VALUES ('7f2e907c-3b4d-4e5f-9a01-c2d3e4f5a6b7', " +
                 Id(polygon) + ", 'L')");
    game = Add("INSERT INTO sim_common_game (Lesson_ID, Polygon_ID) VALUES (" + Id(lesson) + ", " + Id(polygon) + ")");
    saved = Add("INSERT INTO sim_saved_games (Game_ID, GUID, Name) VALUES (" + Id(game) +
                ", '80301a8d-4c5e-4f60-8b12-d3e4f5a6b7c8', 's')");
    workFolder.emplace("vel-tallyhold-files");
    work = workFolder->path();
    // Source folder for uploads. Tests that do not upload leave it empty, which the file count in
    // the test of refused names relies on.
    fs::create_directories(work / "in");
  }
  void TearDown() override {
    // Removes the folder before the database goes. If SetUp returned early the optional is empty
    // and this does nothing.
    workFolder.reset();
    DbTest::TearDown();
  }

  I4 Add(const std::string& sql) { return static_cast<I4>(Insert(sql)); }
  static std::string Id(int64_t id) { return std::to_string(id); }
  int64_t Count(const std::string& table, const std::string& where = "1") {
    return SelectInt("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }

  // The length includes the closing zero that Z adds.
  HRESULT Upload(const fs::path& path, I4 sg) {
    std::vector<UI1> name = Z(path.string());
    return files_->UploadSaveGameFile(name.data(), static_cast<I4>(name.size()), sg);
  }
  // Bypasses the upload call and returns the File_ID for linking. The bytes go in as hexadecimal,
  // so zero bytes and quotes need no escaping: "A'" becomes 0x4127. Empty content needs the ''
  // form, since 0x without digits is not a value.
  I4 Store(const std::string& name, const std::string& bytes) {
    return Add("INSERT INTO sim_files_storage (File_Name, File) VALUES (" + Quote(name) + ", " +
               (bytes.empty() ? std::string("''") : "0x" + ToHex(bytes)) + ")");
  }
  void LinkSaved(I4 file) {
    Exec("INSERT INTO sim_saved_games_files (SavedGame_ID, File_ID) VALUES (" + Id(saved) + ", " + Id(file) + ")");
  }
  // `table` and `owner` are pasted in as SQL names, since the content tables differ in the name of
  // their owner column.
  void Link(const char* table, const char* owner, I4 ownerId, int code, I4 file) {
    Exec(std::string("INSERT INTO ") + table + " (" + owner + ", File_Code, File_ID) VALUES (" + Id(ownerId) + ", " +
         std::to_string(code) + ", " + Id(file) + ")");
  }
  void Common(int code, I4 file) {
    Exec("INSERT INTO sim_common_files (File_Code, File_ID) VALUES (" + std::to_string(code) + ", " + Id(file) + ")");
  }
  // BINARY compares the name byte by byte, so graph.dat does not also find GRAPH.DAT.
  std::string SavedFile(const std::string& name) {
    return SelectText("SELECT s.File FROM sim_files_storage s, sim_saved_games_files l WHERE l.SavedGame_ID = " +
                      Id(saved) + " AND s.File_ID = l.File_ID AND BINARY s.File_Name = " + Quote(name));
  }

  I4 polygon = 0, lesson = 0, game = 0, saved = 0;
  std::optional<testsupport::TempFolder> workFolder;
  fs::path work;
};

TEST_F(FileTest, UploadingANameAgainReplacesItsFile) {
  // The explicit length of 11 is needed because the first byte is zero, which would otherwise end
  // the string at once: 4 escaped bytes and the 7 characters of " binary".
  const std::string bytes("\x00\x01\xfe\xff binary", 11);
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "graph.dat", bytes));
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "GRAPH.DAT", "upper"));
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "empty.dat", ""));
  ASSERT_EQ(Upload(work / "in" / "graph.dat", saved), S_OK);
  ASSERT_EQ(Upload(work / "in" / "GRAPH.DAT", saved), S_OK);
  ASSERT_EQ(Upload(work / "in" / "empty.dat", saved), S_OK);
  EXPECT_EQ(SavedFile("graph.dat"), bytes);
  EXPECT_EQ(SavedFile("empty.dat"), "");

  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "graph.dat", "second"));
  ASSERT_EQ(Upload(work / "in" / "graph.dat", saved), S_OK);
  // The second upload must replace the row; one added beside it would make this 2.
  EXPECT_EQ(Count("sim_files_storage", "BINARY File_Name = 'graph.dat'"), 1);
  EXPECT_EQ(SavedFile("graph.dat"), "second");
  EXPECT_EQ(SavedFile("GRAPH.DAT"), "upper");  // names differ by case: two files

  // A path written the Windows way names the same file.
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "graph.dat", "third"));
  // The part after the last backslash is again graph.dat, so this too replaces the stored file and
  // the total stays at 3: graph.dat, GRAPH.DAT and empty.dat.
  ASSERT_EQ(Upload(work.string() + "\\in\\graph.dat", saved), S_OK);
  EXPECT_EQ(SavedFile("graph.dat"), "third");
  EXPECT_EQ(Count("sim_files_storage"), 3);

  const int64_t files = Count("sim_files_storage");
  // Saved game 0 does not exist, and the next call names a file that is not there. Both must leave
  // the store as it was.
  EXPECT_EQ(Upload(work / "in" / "graph.dat", 0), S_FALSE);
  EXPECT_EQ(Upload(work / "in" / "missing.dat", saved), S_FALSE);
  EXPECT_EQ(Count("sim_files_storage"), files);
  EXPECT_EQ(SavedFile("graph.dat"), "third");
}

TEST_F(FileTest, AFileTooLargeForOneStatementIsRefusedAndTheOldOneKept) {
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "big.dat", "old"));
  ASSERT_EQ(Upload(work / "in" / "big.dat", saved), S_OK);
  const int64_t limit = SelectInt("SELECT @@max_allowed_packet");
  ASSERT_GT(limit, 0);
  // Each byte takes two hexadecimal digits in the statement, so half the limit plus one is just
  // too much: with a limit of 16777216, the 8388609 bytes need 16777218 digits.
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "big.dat", std::string(static_cast<size_t>(limit / 2 + 1), 'x')));
  EXPECT_EQ(Upload(work / "in" / "big.dat", saved), S_FALSE);
  // A replacement that fails must not cost the user the earlier file.
  EXPECT_EQ(SavedFile("big.dat"), "old");
  EXPECT_EQ(Count("sim_files_storage"), 1);
}

TEST_F(FileTest, UploadingAFolderTakesItsTopLevelFilesOnly) {
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "a.txt", "a"));
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "b.bin", "b"));
  fs::create_directories(work / "in" / "sub");
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "sub" / "c.txt", "c"));
  // The folder is given with a closing separator, here a backslash; the next test uses a slash.
  std::vector<UI1> folder = Z((work / "in").string() + "\\");
  // Neither a length of 0 nor saved game 0 is accepted, and nothing may be stored, as the count of
  // 2 after the good call confirms.
  EXPECT_EQ(files_->UploadSaveGameDir(folder.data(), 0, 0), S_FALSE);
  ASSERT_EQ(files_->UploadSaveGameDir(folder.data(), static_cast<I4>(folder.size()), saved), S_OK);
  EXPECT_EQ(Count("sim_saved_games_files", "SavedGame_ID = " + Id(saved)), 2);
  EXPECT_EQ(SavedFile("a.txt"), "a");
  EXPECT_EQ(SavedFile("b.bin"), "b");
  EXPECT_EQ(Count("sim_files_storage", "File_Name = 'c.txt'"), 0);
}

TEST_F(FileTest, AFolderWithARefusedFileIsNotReportedAsStored) {
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "a.txt", "a"));
  const int64_t limit = SelectInt("SELECT @@max_allowed_packet");
  ASSERT_GT(limit, 0);
  ASSERT_TRUE(plat::WriteFileAtomic(work / "in" / "big.dat", std::string(static_cast<size_t>(limit / 2 + 1), 'x')));
  std::vector<UI1> folder = Z((work / "in").string() + "/");
  // S_FALSE here means that not everything was stored, not that nothing was: a.txt is in the
  // database afterwards.
  EXPECT_EQ(files_->UploadSaveGameDir(folder.data(), static_cast<I4>(folder.size()), saved), S_FALSE);
  EXPECT_EQ(SavedFile("a.txt"), "a") << "the other files are still stored";
  std::vector<UI1> missing = Z((work / "no-such-folder").string() + "/");
  EXPECT_EQ(files_->UploadSaveGameDir(missing.data(), static_cast<I4>(missing.size()), saved), S_FALSE);
}

TEST_F(FileTest, RestoringASavedGameRenamesItsGameOnly) {
  // The section and key are written in lower case with spaces around the equals sign, and must
  // still be recognised. That one line is rewritten as "Identifier=" and the new GUID; the
  // remaining lines keep their bytes, including the Identifier under [Tail], which belongs to
  // another section.
  const std::string ini = "[Описание]\r\nНазвание=Игра\r\n\r\n[guid]\r\nidentifier = 80301a8d-4c5e-4f60-8b12-d3e4f5a6b7c8\r\n"
                          "Other=1\r\n[Tail]\r\nIdentifier=stay\r\n";
  // Line-end bytes, a zero and 0x1A would show any text conversion on the way; the length of 5
  // keeps the leading zero from ending the string.
  const std::string data("\x00\r\n\x1a\xff", 5);
  LinkSaved(Store("game.ini", ini));
  LinkSaved(Store("data.bin", data));
  LinkSaved(Store("GAME.INI", ini));  // not the description: left as stored
  // Not created here, so the call has to make the folder itself.
  const fs::path out = work / "new";
  std::vector<UI1> folder = Z(out.string());
  GUID oldGuid = kSaved, newGuid = kNewGame;
  ASSERT_EQ(files_->GetSaveGameFiles(&oldGuid, &newGuid, 0, folder.data()), S_OK);
  EXPECT_EQ(ReadFile(out / "data.bin"), data);
  EXPECT_EQ(ReadFile(out / "GAME.INI"), ini);
  EXPECT_EQ(ReadFile(out / "game.ini"),
            "[Описание]\r\nНазвание=Игра\r\n\r\n[guid]\r\nIdentifier=a2523caf-6e70-4182-ad34-f5a6b7c8d9ea\r\n"
            "Other=1\r\n[Tail]\r\nIdentifier=stay\r\n");

  // A description without the value gets it at the end of a new section.
  fs::remove_all(out);
  Exec("UPDATE sim_files_storage SET File = 'x=1' WHERE File_Name = 'game.ini'");
  ASSERT_EQ(files_->GetSaveGameFiles(&oldGuid, &newGuid, 0, folder.data()), S_OK);
  // The stored text 'x=1' has no line end, so one is added before the new section; otherwise the
  // header would run into the value.
  EXPECT_EQ(ReadFile(out / "game.ini"), "x=1\r\n[GUID]\r\nIdentifier=a2523caf-6e70-4182-ad34-f5a6b7c8d9ea\r\n");
}

TEST_F(FileTest, StoredNamesThatAreNoPlainFileNamesAreRefused) {
  const fs::path out = work / "new";
  // The absolute one points into the work folder, so that a slip stays there.
  const std::vector<std::string> bad = {"../x", "..", ".", "a/b", "a\\b", (work / "abs").string(), ""};
  // Planted by SQL, so the names reach the restore exactly as written here.
  for (const std::string& name : bad) LinkSaved(Store(name, "evil"));
  LinkSaved(Store("good.txt", "good"));
  std::vector<UI1> folder = Z(out.string());
  GUID oldGuid = kSaved, newGuid = kNewGame;
  // A refused name is skipped without failing the call: the result is still S_OK and good.txt is
  // written.
  ASSERT_EQ(files_->GetSaveGameFiles(&oldGuid, &newGuid, 0, folder.data()), S_OK);
  EXPECT_EQ(ReadFile(out / "good.txt"), "good");
  // This is where "../x" would land when joined to the output folder.
  EXPECT_EQ(ReadFile(work / "x"), "<missing>");
  size_t entries = 0;
  // Counts files in the whole work folder, so a file written beside the output folder, such as
  // "abs", is noticed too.
  for (auto it = fs::recursive_directory_iterator(work); it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_directory()) ++entries;
  EXPECT_EQ(entries, 1u) << "only good.txt may be written";
}

TEST_F(FileTest, AGameFolderIsFilledFromLessonPolygonAndCommonFiles) {
  // Code 1: lesson and common -> the lesson's. Code 2: polygon (two files)
  // and common -> all, the common file last. Code 3: two common files -> the
  // newer. Code 4: not asked for.
  Link("sim_lesson_content", "LessID", lesson, 1, Store("lesson1.txt", "L1"));
  Common(1, Store("common1.txt", "C1"));
  Link("sim_polygon_content", "Polygon_ID", polygon, 2, Store("st_a.txt", "PA"));
  Link("sim_polygon_content", "Polygon_ID", polygon, 2, Store("shared.txt", "polygon"));
  // Has the same name as a polygon file on purpose: the common file is written last, so its
  // content must be the one left on disk.
  Common(2, Store("shared.txt", "common"));
  Common(3, Store("old3.txt", "old"));
  // Inserted after old3.txt, which makes it the newer of the two files with code 3.
  Common(3, Store("new3.txt", "new"));
  Link("sim_polygon_content", "Polygon_ID", polygon, 4, Store("four.txt", "4"));

  const fs::path out = work / "game";
  fs::create_directories(out);
  std::vector<UI1> folder = Z(out.string());
  GUID poly = kPolygon, less = kLesson, unknown = kUnknown;
  // The call gets the number of codes separately, so the 3 passed below must match this array.
  I4 codes[] = {1, 2, 3};
  ASSERT_EQ(files_->GetGameFiles(&poly, &less, 3, codes, 0, folder.data()), S_OK);
  EXPECT_EQ(ReadFile(out / "lesson1.txt"), "L1");
  EXPECT_EQ(ReadFile(out / "common1.txt"), "<missing>");
  EXPECT_EQ(ReadFile(out / "st_a.txt"), "PA");
  EXPECT_EQ(ReadFile(out / "shared.txt"), "common");
  EXPECT_EQ(ReadFile(out / "new3.txt"), "new");
  EXPECT_EQ(ReadFile(out / "old3.txt"), "<missing>");
  EXPECT_EQ(ReadFile(out / "four.txt"), "<missing>");

  // No codes, an unknown lesson and an unknown polygon are each refused, although the other
  // arguments are the ones that just worked.
  EXPECT_EQ(files_->GetGameFiles(&poly, &less, 0, codes, 0, folder.data()), S_FALSE);
  EXPECT_EQ(files_->GetGameFiles(&poly, &unknown, 3, codes, 0, folder.data()), S_FALSE);
  EXPECT_EQ(files_->GetGameFiles(&unknown, &less, 3, codes, 0, folder.data()), S_FALSE);
  // One polygon file with code 0 makes the same request fail, even though code 0 is not among the
  // codes asked for.
  Link("sim_polygon_content", "Polygon_ID", polygon, 0, Store("zero.txt", "0"));
  EXPECT_EQ(files_->GetGameFiles(&poly, &less, 3, codes, 0, folder.data()), S_FALSE);
}

TEST_F(FileTest, ReferenceDataFilesOfTheCurrentGamesPolygon) {
  const fs::path out = work / "nsi";
  fs::create_directories(out);
  std::vector<UI1> folder = Z(out.string());
  // GetNSIFiles takes no polygon; it uses the one of the game chosen here.
  ASSERT_EQ(games_->SetGameID(game), S_OK);
  Link("sim_polygon_content", "Polygon_ID", polygon, 7, Store("other.txt", "o"));
  // The polygon has a file, but under code 7, so there is nothing to deliver: S_FALSE, and the
  // folder stays empty.
  EXPECT_EQ(files_->GetNSIFiles(0, folder.data()), S_FALSE);
  EXPECT_TRUE(fs::is_empty(out));

  // Codes 35 and 36 are the ones this call delivers; with them present it succeeds, and the file
  // with code 7 is still left out.
  Link("sim_polygon_content", "Polygon_ID", polygon, 35, Store("nsi_descr.txt", "d"));
  Link("sim_polygon_content", "Polygon_ID", polygon, 36, Store("nsi_concrete.txt", "c"));
  ASSERT_EQ(files_->GetNSIFiles(0, folder.data()), S_OK);
  EXPECT_EQ(ReadFile(out / "nsi_descr.txt"), "d");
  EXPECT_EQ(ReadFile(out / "nsi_concrete.txt"), "c");
  EXPECT_EQ(ReadFile(out / "other.txt"), "<missing>");
}

}  // namespace
}  // namespace tallyhold_test
