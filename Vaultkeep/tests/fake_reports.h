/*
 * Answers the storage from public fields that a test can fill before the calls and read after
 * them. A saved game starts in SetSavedGame, which makes the row and its id; the two upload
 * methods put file bytes under that id, and GetSaveGameFiles writes them out to a folder again.
 * CompleteRemoveSavedGameByID drops the row together with its files. The fields have no lock, so
 * calls that change them must not overlap. Methods answering E_NOTIMPL neither touch their outputs
 * nor leave a trace in `calls`.
 */
#pragma once
// A stand-in for the results database's reports object: the interfaces the
// storage calls (polygons, games, stored files), over a few tables in
// memory. Every call is written to `calls`, so a test can tell whether the
// storage touched the database at all.
#include "ini_file.h"
#include "storage_paths.h"

#include "com/Tallyhold.h"
#include "platform/codepage.h"
#include "platform/files.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vaultkeep_test {

// One object carries all three interfaces, so a row made through the game manager is the same one
// the file manager uploads into.
class FakeReports final : public com::ComObject<IDBPolygonManager, IDBGameManager, IDBFileManager> {
 public:
  // GetStationByID searches all sections and takes the first match, so station ids must be unique
  // across sections, not just within one.
  struct Station {
    I4 id, esr, type;
    std::string name;  // 1251
  };
  struct Section {
    I4 id, esr;
    std::string name;
    std::vector<Station> stations;
  };
  // `files` maps a bare file name in 1251 to the whole contents; uploading the same name again
  // replaces the earlier bytes.
  struct Saved {
    GUID guid{};
    std::string name, descr;  // 1251, as the game manager takes them
    I4 gameId = 0;
    std::map<std::string, std::string> files;
  };

  // ---- tables --------------------------------------------------------------
  GUID polygon{}, lesson{};
  // These texts are held in UTF-8 and go out unconverted, unlike the saved games' texts, which
  // stay in 1251.
  std::string polygonName = plat::ToUtf8("Полигон"), polygonDescr = plat::ToUtf8("Описание полигона");
  std::string lessonName = plat::ToUtf8("Урок"), lessonDescr = plat::ToUtf8("Описание урока");
  std::vector<GUID> lessons;
  std::vector<Section> sections;
  std::map<std::string, std::string> lessonFiles;  // what GetGameFiles writes
  // Keyed by id and therefore walked in ascending id order, which decides what the searches below
  // find when names repeat.
  std::map<I4, Saved> saved;
  // Starts at 1 and only grows, so 0 can mean "no such game" and the id of a removed game is not
  // handed out again.
  I4 nextSavedId = 1;
  I4 currentGame = 7;
  // Read only by UploadSaveGameDir; single uploads through UploadSaveGameFile still succeed when
  // it is set.
  bool failUploads = false;  // an upload that stops after the first file
  // When false, GetLessonDescription answers S_FALSE even for the right GUID, while
  // GetLessonIDByGuid still gives an id.
  bool knowsLesson = true;

  // ---- what the storage asked for ------------------------------------------
  std::vector<std::string> calls;
  // Codes of the latest GetGameFiles call only; each call replaces the list.
  std::vector<I4> fileCodes;
  std::string gameFilesFolder;
  tagCommonGameTable common{};
  // At each removal of a saved game: whether the newest other saved game of
  // the same name held every file then.
  std::vector<bool> newerWholeAtRemoval;

  // The cast picks one base among the three interfaces, because a direct conversion to IUnknown
  // would be ambiguous. No reference is added here, so the caller gets a borrowed pointer.
  IUnknown* Unknown() { return static_cast<IDBPolygonManager*>(this); }
  // Matches the whole method name. The section and station lookups by id and the two "current
  // GUID" getters add no entry, so for them the count stays 0 even after a call.
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  // The buffer comes from CoTaskMemAlloc and passes to the caller, who frees it with
  // CoTaskMemFree. The length counts the ending zero: lessonName takes 8 bytes in UTF-8, so *len
  // becomes 9.
  static UI1* Text(const std::string& s, I4* len) {
    auto* p = static_cast<UI1*>(CoTaskMemAlloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    *len = static_cast<I4>(s.size() + 1);
    return p;
  }

  // ---- IDBPolygonManager ---------------------------------------------------
  HRESULT GetPolygonIDByGuid(GUID*, I4* id) override {
    calls.push_back("GetPolygonIDByGuid");
    *id = 11;
    return S_OK;
  }
  HRESULT GetSectionsByPolyID(I4, I4*, tagSectionTable**) override { return E_NOTIMPL; }
  HRESULT GetStationsBySectID(I4, I4*, tagStationTable**) override { return E_NOTIMPL; }
  HRESULT GetStatIdByPolyIdEsr(I4, I4, I4*) override { return E_NOTIMPL; }
  HRESULT GetSectIdByPolyIdEsr(I4, I4, I4*) override { return E_NOTIMPL; }
  HRESULT GetStatIdByGameIdEsr(I4, I4*) override { return E_NOTIMPL; }
  HRESULT GetStationById(I4, tagStationTable*) override { return E_NOTIMPL; }
  HRESULT GetSectionById(I4, tagSectionTable*) override { return E_NOTIMPL; }
  HRESULT GetPolyIDByGameID(I4, I4*) override { return E_NOTIMPL; }
  // Any GUID gets 22, as any polygon GUID gets 11; the differing values let a test tell the two
  // ids apart.
  HRESULT GetLessonIDByGuid(GUID*, I4* num) override {
    calls.push_back("GetLessonIDByGuid");
    *num = 22;
    return S_OK;
  }
  HRESULT GetLessonIDByGameID(I4, I4*) override { return E_NOTIMPL; }
  HRESULT GetAllPolygon(GUID**, I4*) override { return E_NOTIMPL; }
  HRESULT GetPolygonID(GUID*, I4*) override { return E_NOTIMPL; }
  HRESULT GetPolygonDescription(GUID* id, UI1** name, I4* nlen, UI1** descr, I4* dlen) override {
    calls.push_back("GetPolygonDescription");
    *name = *descr = nullptr;
    *nlen = *dlen = 0;
    // The outputs are already null and zero here, so a caller may free them whatever the result.
    if (!(*id == polygon)) return S_FALSE;
    *name = Text(polygonName, nlen);
    *descr = Text(polygonDescr, dlen);
    return S_OK;
  }
  HRESULT GetPolygonLessons(GUID* id, GUID** out, I4* count) override {
    calls.push_back("GetPolygonLessons");
    *out = nullptr;
    *count = 0;
    if (!(*id == polygon) || lessons.empty()) return S_FALSE;
    *out = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * lessons.size()));
    std::copy(lessons.begin(), lessons.end(), *out);
    *count = static_cast<I4>(lessons.size());
    return S_OK;
  }
  // The GUID is not compared: any polygon gets every section, and without sections the count is 0
  // with S_OK.
  HRESULT GetSectionsIDByPolyGuid(GUID*, I4** ids, I4* count) override {
    calls.push_back("GetSectionsIDByPolyGuid");
    *ids = static_cast<I4*>(CoTaskMemAlloc(sizeof(I4) * sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) (*ids)[i] = sections[i].id;
    *count = static_cast<I4>(sections.size());
    return S_OK;
  }
  // For an unknown id the outputs stay untouched, so the result must be checked before they are
  // read.
  HRESULT GetSectionByID(I4 id, I4* esr, UI1** name, I4* len) override {
    for (const Section& s : sections)
      if (s.id == id) {
        *esr = s.esr;
        *name = Text(s.name, len);
        return S_OK;
      }
    return S_FALSE;
  }
  // An unknown section gives S_OK with a null list and a count of 0. The extra element in the
  // allocation keeps its size above zero for a section without stations.
  HRESULT GetStationsIDBySectID(I4 id, I4** ids, I4* count) override {
    *ids = nullptr;
    *count = 0;
    for (const Section& s : sections)
      if (s.id == id) {
        *ids = static_cast<I4*>(CoTaskMemAlloc(sizeof(I4) * (s.stations.size() + 1)));
        for (size_t i = 0; i < s.stations.size(); ++i) (*ids)[i] = s.stations[i].id;
        *count = static_cast<I4>(s.stations.size());
      }
    return S_OK;
  }
  HRESULT GetStationByID(I4 id, I4* esr, I4* type, UI1** name, I4* len) override {
    for (const Section& s : sections)
      for (const Station& st : s.stations)
        if (st.id == id) {
          *esr = st.esr;
          *type = st.type;
          *name = Text(st.name, len);
          return S_OK;
        }
    return S_FALSE;
  }
  HRESULT GetLessonDescription(GUID* id, I4* num, UI1** name, I4* nlen, UI1** descr, I4* dlen) override {
    calls.push_back("GetLessonDescription");
    *name = *descr = nullptr;
    *nlen = *dlen = 0;
    if (!knowsLesson || !(*id == lesson)) return S_FALSE;
    *num = 1;
    *name = Text(lessonName, nlen);
    *descr = Text(lessonDescr, dlen);
    return S_OK;
  }
  HRESULT GetLessonID(GUID*, I4*) override { return E_NOTIMPL; }
  HRESULT GetPolyLessGUIDs(GUID* poly, GUID* les, GUID*) override {
    calls.push_back("GetPolyLessGUIDs");
    *poly = polygon;
    *les = lesson;
    return S_OK;
  }
  HRESULT GetCurrentPolygonGUID(GUID* g) override {
    *g = polygon;
    return S_OK;
  }
  HRESULT GetCurrentLessonGUID(GUID* g) override {
    *g = lesson;
    return S_OK;
  }

  // ---- IDBGameManager ------------------------------------------------------
  HRESULT GetGameID(I4* id) override {
    calls.push_back("GetGameID");
    *id = currentGame;
    return S_OK;
  }
  HRESULT GetGameInfo(tagCommonGameTable*) override { return E_NOTIMPL; }
  HRESULT GetAllGames(GUID**, I4*, I4) override { return E_NOTIMPL; }
  HRESULT GetGameDescrByGUID(GUID* g, UI1** name, I4* nlen, UI1** descr, I4* dlen) override {
    calls.push_back("GetGameDescrByGUID");
    *name = *descr = nullptr;
    *nlen = *dlen = 0;
    for (auto& [id, s] : saved)
      if (s.guid == *g) {
        *name = Text(s.name, nlen);
        *descr = Text(s.descr, dlen);
        return S_OK;
      }
    return S_FALSE;
  }
  HRESULT GetSavedGameIDByName(UI1** name, I4* len, I4* id) override {
    calls.push_back("GetSavedGameIDByName");
    *id = 0;
    // strnlen stops at the first zero or at the given length, so the ending zero that callers
    // count is not part of the comparison.
    const std::string wanted(reinterpret_cast<char*>(*name), strnlen(reinterpret_cast<char*>(*name), *len));
    // With two games of one name, ids 1 and 2, the lower id 1 is returned.
    for (auto& [sid, s] : saved)
      if (s.name == wanted) {
        *id = sid;
        return S_OK;
      }
    return S_FALSE;
  }
  HRESULT GameNameExists(UI1* name, I4 len, I4* exist) override {
    calls.push_back("GameNameExists");
    const std::string wanted(reinterpret_cast<char*>(name), strnlen(reinterpret_cast<char*>(name), len));
    *exist = 0;
    // The bitwise OR keeps the answer at 1 however many games share the name.
    for (auto& [sid, s] : saved) *exist |= s.name == wanted;
    return S_OK;
  }
  HRESULT SetGameID(I4 id) override {
    calls.push_back("SetGameID");
    currentGame = id;
    return S_OK;
  }
  HRESULT PreInitializeCommonGame(tagCommonGameTable* t, I4) override {
    calls.push_back("PreInitializeCommonGame");
    common = *t;
    return S_OK;
  }
  HRESULT PostInitializeBeginTime(I8) override { return E_NOTIMPL; }
  HRESULT PostInitializeEndTime(I8) override { return E_NOTIMPL; }
  // S_FALSE is the answer although the row is stored, so a caller must not take it for a failure.
  // The new row has no files until the uploads fill it.
  HRESULT SetSavedGame(GUID* g, UI1* name, I4 nlen, UI1* descr, I4 dlen, I4* id, I4 gameId) override {
    calls.push_back("SetSavedGame");
    Saved s;
    s.guid = *g;
    s.name.assign(reinterpret_cast<char*>(name), strnlen(reinterpret_cast<char*>(name), nlen));
    s.descr.assign(reinterpret_cast<char*>(descr), strnlen(reinterpret_cast<char*>(descr), dlen));
    s.gameId = gameId;
    *id = nextSavedId++;
    saved[*id] = s;
    return S_FALSE;
  }
  HRESULT AddEvent(tagEventsTable*) override { return E_NOTIMPL; }
  HRESULT SetCurrentTime(I8) override { return E_NOTIMPL; }
  // The id is both input and output: 7 becomes 107. No row is made and currentGame keeps its
  // value.
  HRESULT DuplicateGame(I4* id) override {
    calls.push_back("DuplicateGame");
    *id += 100;
    return S_OK;
  }
  HRESULT AddStationMode(I4, I4, I8) override { return E_NOTIMPL; }
  HRESULT SaveMaket(I4, UI1*, I4) override { return E_NOTIMPL; }
  HRESULT MakeLog(I4) override {
    calls.push_back("MakeLog");
    return S_OK;
  }
  // Only recorded: `saved` is unchanged, so a test checks this removal through `calls`.
  HRESULT CompleteRemoveGameByGUID(GUID*) override {
    calls.push_back("CompleteRemoveGameByGUID");
    return S_OK;
  }
  HRESULT CleanUpGameByID(I4) override {
    calls.push_back("CleanUpGameByID");
    return S_OK;
  }
  HRESULT CompleteRemoveSavedGameByID(I4 id) override {
    calls.push_back("CompleteRemoveSavedGameByID");
    auto it = saved.find(id);
    // Removing an unknown id succeeds and adds nothing to newerWholeAtRemoval.
    if (it == saved.end()) return S_OK;
    bool whole = false;
    // Each match overwrites `whole`, so the highest other id decides: with ids 1, 2 and 3 under
    // one name, removing 1 reports on 3. Without another game of that name it stays false.
    for (auto& [other, s] : saved)
      if (other != id && s.name == it->second.name)
        whole = s.files.count("worksave.hem") && s.files.count("game.sav") && s.files.count("game.ini");
    newerWholeAtRemoval.push_back(whole);
    saved.erase(it);
    return S_OK;
  }

  // ---- IDBFileManager ------------------------------------------------------
  static std::string PathOf(UI1* text, I4 len) {
    return std::string(reinterpret_cast<char*>(text), strnlen(reinterpret_cast<char*>(text), len));
  }
  HRESULT UploadSaveGameFile(UI1* name, I4 len, I4 id) override {
    calls.push_back("UploadSaveGameFile");
    const std::filesystem::path p = vaultkeep::DiskPath(PathOf(name, len));
    std::string bytes;
    // The row must be checked first, since saved[id] below would otherwise create one for an
    // unknown id.
    if (!saved.count(id) || !plat::ReadWholeFile(p, bytes)) return S_FALSE;
    // The folder part is dropped and the name turned back to 1251, the form in which `files` is
    // searched.
    saved[id].files[plat::FromUtf8(p.filename().string())] = bytes;
    return S_OK;
  }
  HRESULT UploadSaveGameDir(UI1* name, I4 len, I4 id) override {
    calls.push_back("UploadSaveGameDir");
    if (!saved.count(id)) return S_FALSE;
    std::error_code ec;
    // A folder that cannot be opened sets `ec` and gives no entries, so the result is S_FALSE; an
    // existing empty folder gives S_OK.
    for (const auto& e : std::filesystem::directory_iterator(vaultkeep::DiskPath(PathOf(name, len)), ec)) {
      // Subfolders are skipped, not entered.
      if (!e.is_regular_file()) continue;
      std::string bytes;
      plat::ReadWholeFile(e.path(), bytes);
      saved[id].files[plat::FromUtf8(e.path().filename().string())] = bytes;
      if (failUploads) return S_FALSE;  // the link broke after one file
    }
    return ec ? S_FALSE : S_OK;
  }
  HRESULT GetGameFiles(GUID*, GUID*, I4 n, I4* codes, I4 dirLen, UI1* dir) override {
    calls.push_back("GetGameFiles");
    // Copied because the array belongs to the caller and may be gone when the test looks.
    fileCodes.assign(codes, codes + n);
    gameFilesFolder = PathOf(dir, dirLen);
    // Neither the GUIDs nor the codes filter anything: all of lessonFiles is written on each call.
    for (const auto& [name, bytes] : lessonFiles)
      plat::WriteFileAtomic(vaultkeep::DiskPath(vaultkeep::BoundedPathJoin(gameFilesFolder, name)), bytes);
    return S_OK;
  }
  HRESULT GetSaveGameFiles(GUID* old, GUID* fresh, I4 len, UI1* dir) override {
    calls.push_back("GetSaveGameFiles");
    const std::string folder = PathOf(dir, len);
    for (auto& [id, s] : saved)
      if (s.guid == *old) {
        for (const auto& [name, bytes] : s.files)
          plat::WriteFileAtomic(vaultkeep::DiskPath(vaultkeep::BoundedPathJoin(folder, name)), bytes);
        // Must follow the loop: a stored game.ini written afterwards would bring back the old
        // contents and lose the fresh GUID.
        vaultkeep::WriteIdentifier(vaultkeep::BoundedPathJoin(folder, "game.ini"), *fresh);
        return S_OK;
      }
    return S_FALSE;
  }
  HRESULT GetNSIFiles(I4, UI1*) override { return E_NOTIMPL; }
};

}  // namespace vaultkeep_test
