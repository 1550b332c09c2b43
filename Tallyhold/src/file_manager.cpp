// IDBFileManager: whole files kept as blobs in "sim_files_storage", linked to
// saved games, polygons, lessons and the common files, and written back into
// folders.
//
// Paths come from the program as 1251 texts and may be written with '\'.
// Names read from the database are used only when they are plain file names
// (no separator, not "..").
#include "ReportsDBManager.h"
#include "sql_text.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/IniText.h"

#include <cstdio>
#include <set>
#include <system_error>
#include <vector>

namespace tallyhold {

namespace fs = std::filesystem;

namespace {

std::string Narrow(const UI1* text) { return text ? std::string(reinterpret_cast<const char*>(text)) : std::string(); }

fs::path LocalPath(const std::string& narrow) { return plat::NormalizePath(plat::ToUtf8(narrow)); }

// Sets [GUID] "Identifier" of a game's description file in place, every
// other byte kept; the file is replaced atomically. Line breaks are refused,
// as a private-profile write of one value refuses them.
bool WriteGameIdentifier(const fs::path& file, const GUID& guid) {
  qz_ini::IniRules rules = qz_ini::kStoredFileRules;
  rules.control = qz_ini::ControlText::RefuseLineBreaks;
  return qz_ini::WriteIniValue(file, "GUID", "Identifier", GuidText(guid), rules);
}

// Reference-data files of a polygon.
constexpr int kFileNsiDescr = 35;
constexpr int kFileNsiConcrete = 36;

// Room for the statement's own text around a file's blob literal.
constexpr uint64_t kStatementOverhead = 1024;

}  // namespace

uint64_t ReportsDBManager::MaxStatementBytes() {
  mysqlpp::Query q = NewQuery();
  q << "SELECT @@max_allowed_packet AS max_packet";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return 0;
  return static_cast<uint64_t>(Int(rows[0], "max_packet"));
}

bool ReportsDBManager::FitsOneStatement(const std::string& name, uint64_t size) {
  const uint64_t limit = MaxStatementBytes();
  // A file travels as one statement twice its size; the server holds it as
  // one value no larger than a statement either, so it cannot be sent in
  // pieces. A file that does not fit is refused and nothing stored changes.
  if (limit == 0 || 2 * size + 2 * name.size() + kStatementOverhead <= limit) return true;
  std::fprintf(stderr, "Tallyhold: file \"%s\" of %llu bytes is too large for the database (at most %llu bytes)\n",
               plat::ToUtf8(name).c_str(), static_cast<unsigned long long>(size),
               static_cast<unsigned long long>((limit - kStatementOverhead) / 2));
  return false;
}

bool ReportsDBManager::WriteStoredFile(const fs::path& folder, int64_t file_id, std::string* name) {
  mysqlpp::Query q = NewQuery();
  q << "SELECT File_Name, File FROM sim_files_storage WHERE File_ID = " << file_id;
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return false;
  const std::string stored = Text(rows[0], "File_Name");
  if (name) *name = stored;
  if (!plat::IsPlainName(stored)) return false;
  return plat::WriteFileAtomic(folder / plat::ToUtf8(stored), Text(rows[0], "File"));
}

HRESULT ReportsDBManager::UploadSaveGameFile(UI1* name, I4 /*len*/, I4 save_game_iden) {
  if (!name) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  return UploadSaveGameFileLocked(Narrow(name), save_game_iden);
}

bool ReportsDBManager::InsertStoredFile(const std::string& name, const std::string& bytes, uint64_t* id) {
  mysqlpp::Query file = NewQuery();
  file << "INSERT INTO sim_files_storage (File_Name, File) VALUES (" << mysqlpp::quote << name << ", "
       << BlobLiteral(bytes) << ")";
  return Insert(file, id);
}

HRESULT ReportsDBManager::UploadSaveGameFileLocked(const std::string& path, I4 save_game_iden) {
  if (save_game_iden == 0) return S_FALSE;
  const std::string stored = StoredFileName(path);
  if (stored.empty() || stored.size() > kMaxStoredName) return S_FALSE;
  std::string bytes;
  if (!plat::ReadWholeFile(LocalPath(path), bytes)) return S_FALSE;
  if (!FitsOneStatement(stored, bytes.size())) return S_FALSE;

  // The saved game's files of the same name (compared byte for byte).
  mysqlpp::Query same = NewQuery();
  same << "SELECT sim_files_storage.File_ID AS File_ID, sim_files_storage.File_Name AS File_Name"
          " FROM sim_files_storage, sim_saved_games_files WHERE sim_saved_games_files.SavedGame_ID = "
       << save_game_iden << " AND sim_files_storage.File_ID = sim_saved_games_files.File_ID";
  mysqlpp::StoreQueryResult rows;
  if (!Store(same, rows)) return S_FALSE;
  std::vector<int64_t> replaced;
  for (const mysqlpp::Row& row : rows)
    if (Text(row, "File_Name") == stored) replaced.push_back(Int(row, "File_ID"));

  // The new file is stored and linked before the old one goes, all in one
  // transaction: a failure leaves the old file as it was.
  if (!Statement("START TRANSACTION")) return S_FALSE;
  uint64_t fileId = 0;
  bool ok = InsertStoredFile(stored, bytes, &fileId);
  if (ok) {
    mysqlpp::Query link = NewQuery();
    link << "INSERT INTO sim_saved_games_files (SavedGame_ID, File_ID) VALUES (" << save_game_iden << ", " << fileId
         << ")";
    ok = Execute(link);
  }
  for (size_t i = 0; ok && i < replaced.size(); ++i) {
    mysqlpp::Query drop = NewQuery();
    drop << "DELETE FROM sim_files_storage WHERE File_ID = " << replaced[i];
    ok = Execute(drop);
  }
  if (!ok || !Statement("COMMIT")) {
    Statement("ROLLBACK");
    return S_FALSE;
  }
  return S_OK;
}

HRESULT ReportsDBManager::UploadSaveGameDir(UI1* name, I4 /*len*/, I4 save_game_iden) {
  if (!name) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  if (save_game_iden == 0) return S_FALSE;
  const std::string folder = Narrow(name);
  // Every file is tried; the answer is S_OK only when all of them were
  // stored, since the storage deletes the game's folder (or the old saved
  // game) on that answer and a refused file would be lost.
  bool all = true;
  std::error_code ec;
  for (fs::directory_iterator it(LocalPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    // The entry's path as the program writes it: the folder as given and
    // the entry's name in 1251.
    if (UploadSaveGameFileLocked(folder + plat::FromUtf8(it->path().filename().string()), save_game_iden) != S_OK)
      all = false;
  }
  if (ec) all = false;
  return all ? S_OK : S_FALSE;
}

HRESULT ReportsDBManager::GetGameFiles(GUID* polyID, GUID* lesID, I4 num_files, I4* file_codes, I4 /*dir_len*/,
                                       UI1* dir_name) {
  if (!polyID || !lesID || !dir_name || (num_files > 0 && !file_codes)) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  if (num_files <= 0) return S_FALSE;
  std::set<int64_t> wanted(file_codes, file_codes + num_files);
  const fs::path folder = LocalPath(Narrow(dir_name));

  // The rows of one source: false when a row has File_Code 0 (or the
  // statement failed).
  auto source = [&](mysqlpp::Query& q, bool removeWritten) {
    mysqlpp::StoreQueryResult rows;
    if (!Store(q, rows)) return false;
    for (const mysqlpp::Row& row : rows) {
      const int64_t code = Int(row, "File_Code");
      if (code == 0) return false;
      if (!wanted.count(code)) continue;
      if (removeWritten) {
        // The first file of a code wins; one that is not stored leaves the
        // code to the next row.
        mysqlpp::Query exists = NewQuery();
        exists << "SELECT File_ID FROM sim_files_storage WHERE File_ID = " << Int(row, "File_ID");
        mysqlpp::StoreQueryResult found;
        if (!Store(exists, found) || found.num_rows() == 0) continue;
        wanted.erase(code);
      }
      WriteStoredFile(folder, Int(row, "File_ID"));
    }
    return true;
  };

  I4 lesson = 0;
  if (LessonIdLocked(*lesID, &lesson) != S_OK || lesson == 0) return S_FALSE;
  mysqlpp::Query lessonFiles = NewQuery();
  lessonFiles << "SELECT File_Code, File_ID FROM sim_lesson_content WHERE LessID = " << lesson;
  if (!source(lessonFiles, true)) return S_FALSE;

  I4 polygon = 0;
  if (PolygonIdLocked(*polyID, &polygon) != S_OK || polygon == 0) return S_FALSE;
  // A polygon links several files of one code (its station files).
  mysqlpp::Query polygonFiles = NewQuery();
  polygonFiles << "SELECT File_Code, File_ID FROM sim_polygon_content WHERE Polygon_ID = " << polygon;
  if (!source(polygonFiles, false)) return S_FALSE;

  // Only the newest common file of a code.
  mysqlpp::Query commonFiles = NewQuery();
  commonFiles << "SELECT File_Code, File_ID FROM sim_common_files ORDER BY Comfile_ID DESC";
  if (!source(commonFiles, true)) return S_FALSE;
  return S_OK;
}

HRESULT ReportsDBManager::GetSaveGameFiles(GUID* old_gameGUID, GUID* new_gameGUID, I4 /*dir_len*/, UI1* dir_name) {
  if (!old_gameGUID || !new_gameGUID || !dir_name) return E_POINTER;
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const fs::path folder = LocalPath(Narrow(dir_name));
  std::error_code ec;
  fs::create_directories(folder, ec);

  mysqlpp::Query q = NewQuery();
  q << "SELECT sim_saved_games_files.File_ID AS File_ID FROM sim_saved_games, sim_common_game, sim_saved_games_files"
       " WHERE sim_saved_games.GUID = "
    << mysqlpp::quote << GuidText(*old_gameGUID)
    << " AND sim_saved_games.Game_ID = sim_common_game.Game_ID"
       " AND sim_saved_games_files.SavedGame_ID = sim_saved_games.SavedGame_ID";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows)) return S_FALSE;
  for (const mysqlpp::Row& row : rows) {
    std::string name;
    if (!WriteStoredFile(folder, Int(row, "File_ID"), &name)) continue;
    // The restored game is a new game: its description names it.
    if (name == "game.ini") WriteGameIdentifier(folder / "game.ini", *new_gameGUID);
  }
  return S_OK;
}

HRESULT ReportsDBManager::GetNSIFiles(I4 /*dir_len*/, UI1* dir_name) {
  if (!dir_name) return E_POINTER;
  I4 game = 0;
  GetGameID(&game);
  Lock lock(mutex_);
  if (HRESULT hr = Ready(); hr != S_OK) return hr;
  const fs::path folder = LocalPath(Narrow(dir_name));
  mysqlpp::Query q = NewQuery();
  q << "SELECT sim_polygon_content.File_ID AS File_ID FROM sim_common_game, sim_polygon_content"
       " WHERE sim_common_game.Game_ID = "
    << game << " AND sim_polygon_content.Polygon_ID = sim_common_game.Polygon_ID AND (sim_polygon_content.File_Code = "
    << kFileNsiDescr << " OR sim_polygon_content.File_Code = " << kFileNsiConcrete << ")";
  mysqlpp::StoreQueryResult rows;
  if (!Store(q, rows) || rows.num_rows() == 0) return S_FALSE;
  for (const mysqlpp::Row& row : rows) WriteStoredFile(folder, Int(row, "File_ID"));
  return S_OK;
}

}  // namespace tallyhold
