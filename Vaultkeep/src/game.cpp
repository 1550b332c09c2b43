/*
 * Answers for one simulator game from a single GameRecord, record_, which Init or SetGameInfo has
 * to fill first; calls that work on it directly answer E_FAIL before that. Setters change the
 * record and the game's ini file, or a file in its folder. The calls that take a save path and an
 * `as` flag meet in Store, which writes into the folder or uploads through the database manager
 * passed in. SaveMostFiles uploads the whole folder and sets the savedGameId those later uploads
 * go to. The folder is deleted with the object only when the record came through SetGameInfo.
 */
#include "game.h"

#include "ini_file.h"
#include "mapped_block.h"
#include "role_template.h"
#include "roles_text.h"

#include "platform/files.h"

#include <cstring>

namespace fs = std::filesystem;

namespace vaultkeep {
namespace {

// Counts the terminating zero, so BoundedText cuts a written name to 99 bytes, the same length
// GetParticipantName cuts to when reading.
constexpr size_t kParticipantNameRoom = 100;  // 99 bytes are read back

// The callers that name a file let only 0 to 9 through, which keeps the extension at three digits:
// 7 gives db_mns.007.
std::string DbFileName(int32_t num) { return "db_mns.00" + std::to_string(num); }


template <class I>
com::ComPtr<I> Ask(IUnknown* from) {
  // A null source or a refused interface leaves the pointer empty, so callers test the result
  // instead of an HRESULT.
  com::ComPtr<I> out;
  if (from) from->QueryInterface(I::iid, out.PutVoid());
  return out;
}

// The game's name (or description) as the game manager gives it; the other
// text of the answer is freed.
HRESULT SavedGameText(IDBGameManager* games, GUID* guid, bool name, uint8_t** out, int32_t* len) {
  // Both texts start as null because the manager may fail without setting them; CoTaskMemFree
  // accepts null.
  UI1 *nameText = nullptr, *descrText = nullptr;
  I4 nameLen = 0, descrLen = 0;
  const HRESULT hr = games->GetGameDescrByGUID(guid, &nameText, &nameLen, &descrText, &descrLen);
  // The caller takes only one of the two buffers, so the other has to be freed here or it would
  // leak.
  CoTaskMemFree(name ? descrText : nameText);
  *out = name ? nameText : descrText;
  *len = name ? nameLen : descrLen;
  // Every result other than S_OK, errors included, is reported as S_FALSE.
  return hr == S_OK ? S_OK : S_FALSE;
}

// A CoTaskMemAlloc copy of a list that is not empty, with its count.
template <class T>
bool HandOutList(const std::vector<T>& list, T** out, int32_t* count) {
  // The elements are copied into raw memory that the receiver releases with CoTaskMemFree, so T
  // has to be a plain type without a destructor of its own. When the allocation fails, the
  // out-parameters keep the null and 0 the callers have already put there.
  auto* array = static_cast<T*>(CoTaskMemAlloc(sizeof(T) * list.size()));
  if (!array) return false;
  std::copy(list.begin(), list.end(), array);
  *out = array;
  *count = static_cast<int32_t>(list.size());
  return true;
}

}  // namespace

SimulatorGame::~SimulatorGame() {
  // An object that was never filled has no folder to care for. Whether anything is deleted is
  // decided in CleanUp by ownsFolder_.
  if (record_) CleanUp();
}

// The result is a void pointer, so the cast to ISimulatorGame decides which vtable the caller
// gets; the three identifiers share that one pointer. Other identifiers go straight to ComObject.
void* SimulatorGame::FindInterface(const IID& riid) {
  if (riid == IIdentificedInform::iid || riid == ISimulatorPolygon::iid || riid == ISimulatorGame::iid)
    return static_cast<ISimulatorGame*>(this);
  return ComObject::FindInterface(riid);
}

// Dereferences record_ without a test, so callers check it first.
std::string SimulatorGame::ParticipantsFile() const { return BoundedPathJoin(record_->folder, "Participants.ini"); }

// ---- identity --------------------------------------------------------------

HRESULT SimulatorGame::GetName(uint8_t** pName, int32_t* pLen, IUnknown** ppDM) {
  if (!pName || !pLen) return E_POINTER;
  *pName = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  // Without a manager container the answer is S_FALSE with a null text, even though the record has
  // a name. The record's own name is used only when a container is given but does not offer
  // IDBGameManager.
  if (!ppDM || !*ppDM) return S_FALSE;
  auto games = Ask<IDBGameManager>(*ppDM);
  if (!games) return CopyName(record_->name, pName, pLen, E_FAIL);
  return SavedGameText(games.Get(), &record_->guid, true, pName, pLen);
}

HRESULT SimulatorGame::GetDescription(uint8_t** pDescr, int32_t* pLen, IUnknown** ppDM) {
  if (!pDescr || !pLen) return E_POINTER;
  *pDescr = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  // Follows the same three ways as GetName: S_FALSE without a container, the record's text when
  // the container has no game manager, otherwise the manager's text.
  if (!ppDM || !*ppDM) return S_FALSE;
  auto games = Ask<IDBGameManager>(*ppDM);
  if (!games) return CopyDescription(record_->description, pDescr, pLen) ? S_OK : E_FAIL;
  return SavedGameText(games.Get(), &record_->guid, false, pDescr, pLen);
}

// ---- polygon part ----------------------------------------------------------

HRESULT SimulatorGame::Init(GUID* polyID, IUnknown**) {
  // An object is opened once: a record from an earlier Init or from SetGameInfo is not replaced
  // here.
  if (record_) return E_UNEXPECTED;
  if (!polyID) return E_POINTER;
  record_ = std::make_unique<GameRecord>();
  LoadIdentifiedRecord(*record_, *polyID, "game.ini");
  LoadGameDetails(*record_);
  // A null GUID is reported only after the record exists, so a further Init on the same object
  // gives E_UNEXPECTED.
  return IsNullGuid(*polyID) ? E_FAIL : S_OK;
}

// Lists the roles still free, and with a nonzero only_DSP just those of type 2. A game without
// roles gives E_FAIL, while a game whose roles are all taken or filtered out gives S_OK with a
// null list and count 0.
HRESULT SimulatorGame::GetAllRoles(tagGameRole** ppGr, int32_t* pCount, int32_t only_DSP) {
  if (!ppGr || !pCount) return E_POINTER;
  *ppGr = nullptr;
  *pCount = 0;
  if (!record_ || record_->roles.empty()) return E_FAIL;
  std::vector<tagGameRole> chosen;
  for (const PolygonRole& r : record_->roles)
    if (!r.used && (only_DSP == 0 || r.type == 2)) chosen.push_back(ToGameRole(r));
  if (chosen.empty()) return S_OK;
  return HandOutList(chosen, ppGr, pCount) ? S_OK : E_FAIL;
}

HRESULT SimulatorGame::GetCountOfStations(int32_t* pCount) {
  if (!pCount) return E_POINTER;
  *pCount = 0;
  if (!record_) return E_FAIL;
  *pCount = static_cast<int32_t>(record_->stations.size());
  // A count of zero is a failure for the caller, although *pCount is validly set to 0.
  return *pCount != 0 ? S_OK : E_FAIL;
}

// ---- the game's own values -------------------------------------------------

HRESULT SimulatorGame::SetName(uint8_t* name, int32_t len) {
  if (!record_) return E_FAIL;
  SetRecordName(*record_, name, len);
  return S_OK;
}

HRESULT SimulatorGame::SetDescription(uint8_t* descr, int32_t len) {
  if (!record_) return E_FAIL;
  SetRecordDescription(*record_, descr, len);
  return S_OK;
}

HRESULT SimulatorGame::GetSpeedUp(int32_t* pSpeed) {
  if (!record_) return E_FAIL;
  if (!pSpeed) return E_POINTER;
  *pSpeed = record_->speedUp;
  return S_OK;
}

HRESULT SimulatorGame::SetSpeedUp(int32_t speed) {
  if (!record_) return E_FAIL;
  // The same section and key are read by LoadGameFixedDetails, so both places have to change
  // together.
  IniWrite(record_->descriptionFile, "Описание", "Ускорение", std::to_string(speed));
  record_->speedUp = speed;
  return S_OK;
}

HRESULT SimulatorGame::GetCurrentPolygonGuid(GUID* pID) {
  if (!record_) return E_FAIL;
  if (!pID) return E_POINTER;
  *pID = record_->polygonGuid;
  // The null GUID is still written to *pID; E_FAIL tells the caller that no polygon was found for
  // the game.
  return IsNullGuid(*pID) ? E_FAIL : S_OK;
}

HRESULT SimulatorGame::GetCurrentLessonGuid(GUID* pID) {
  if (!record_) return E_FAIL;
  if (!pID) return E_POINTER;
  *pID = record_->lessonGuid;
  return IsNullGuid(*pID) ? E_FAIL : S_OK;
}

HRESULT SimulatorGame::SetParticipantName(const uint8_t part[4], uint8_t* name, int32_t len) {
  if (!record_) return E_FAIL;
  // The name comes from a workstation: only what its given length covers.
  IniWrite(ParticipantsFile(), kParticipantsSection, DottedAddress(ParticipantValue(part)),
           BoundedText(name, len, kParticipantNameRoom));
  return S_OK;
}

HRESULT SimulatorGame::GetParticipantName(const uint8_t part[4], uint8_t** pName, int32_t* pLen) {
  if (!pName || !pLen) return E_POINTER;
  *pName = nullptr;
  *pLen = 0;
  if (!record_) return E_FAIL;
  std::string name = IniRead(ParticipantsFile(), kParticipantsSection, DottedAddress(ParticipantValue(part)));
  // The ini file may hold a longer value than SetParticipantName writes, so the limit is applied
  // again on reading.
  if (name.size() > kParticipantNameRoom - 1) name.resize(kParticipantNameRoom - 1);
  return CopyName(name, pName, pLen, E_FAIL);
}

// ---- files -----------------------------------------------------------------
// (the lesson's files come from LessonFiles; these are the game's own)

HRESULT SimulatorGame::GetHEMGraphic(IMemoryBlock** b) { return FileBlock("worksave.hem", b); }
HRESULT SimulatorGame::GetSaveData(IMemoryBlock** b) { return FileBlock("game.sav", b); }

HRESULT SimulatorGame::GetWindowFolding(const uint8_t ip[4], IMemoryBlock** b) {
  // The temporary string lives until the whole call has returned, so the pointer from c_str() is
  // valid throughout FileBlock.
  return FileBlock(WindowStateFileName(ParticipantValue(ip)).c_str(), b);
}

namespace {
// Makes only the last level of the path, so a missing parent folder ends in false. The outcome is
// judged by IsFolder and not by create_directory, which also returns false for a folder that
// already exists.
bool EnsureFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directory(DiskPath(folder), ec);
  return IsFolder(folder);
}
}  // namespace

HRESULT SimulatorGame::SetWindowFolding(const uint8_t ip[4], IMemoryBlock* pMemBlock) {
  // DB_MNS lies inside the game folder, so this also fails when the game folder itself is missing.
  // The state file is then written to the game folder, not to DB_MNS.
  if (!record_ || !EnsureFolder(record_->dbMnsFolder)) return E_FAIL;
  return WriteMemoryBlockToFile(BoundedPathJoin(record_->folder, WindowStateFileName(ParticipantValue(ip))), pMemBlock)
             ? S_OK
             : E_FAIL;
}

// A nonzero `as` writes the block into the game folder under fileName, and ppDM and path are not
// used. With `as` equal to 0 the block and fileName are not used; the file named by path is
// uploaded to the saved game in savedGameId.
HRESULT SimulatorGame::Store(const std::string& fileName, IMemoryBlock* block, IUnknown** ppDM, uint8_t* path,
                             int32_t len, int32_t as) {
  if (!record_) return E_FAIL;
  if (as != 0) {
    if (!EnsureFolder(record_->dbMnsFolder)) return E_FAIL;
    // Written to a temporary name and renamed: an auto-save cut short leaves
    // the file before it whole.
    return WriteMemoryBlockToFile(BoundedPathJoin(record_->folder, fileName), block) ? S_OK : E_FAIL;
  }
  if (!ppDM || !*ppDM) return S_FALSE;
  if (auto files = Ask<IDBFileManager>(*ppDM)) {
    // A local copy gives the upload a writable, zero-terminated buffer; the length passed on
    // counts that zero.
    std::string text = BoundedText(path, len, kMaxPath);
    files->UploadSaveGameFile(reinterpret_cast<UI1*>(text.data()), static_cast<I4>(text.size() + 1),
                              record_->savedGameId);
  }
  // The result of the upload is not passed on: S_OK is also the answer when the container offers
  // no file manager.
  return S_OK;
}

HRESULT SimulatorGame::SetHEMGraphic(IMemoryBlock* block, IUnknown** ppDM, uint8_t* path, int32_t len, int32_t as) {
  return Store("worksave.hem", block, ppDM, path, len, as);
}

HRESULT SimulatorGame::SetSaveData(IMemoryBlock* block, IUnknown** ppDM, uint8_t* path, int32_t len, int32_t as) {
  return Store("game.sav", block, ppDM, path, len, as);
}

HRESULT SimulatorGame::GetDBFile(int32_t num, IMemoryBlock** b) {
  if (!b) return E_POINTER;
  *b = nullptr;
  // The range is tested after the out-pointer is cleared, so a bad number leaves the caller with
  // null and not with an old pointer.
  if (num < 0 || num > 9) return E_FAIL;
  return FileBlock(DbFileName(num).c_str(), b);
}

HRESULT SimulatorGame::AddDBFile(int32_t num, IMemoryBlock* block, IUnknown** ppDM, uint8_t* path, int32_t len,
                                 int32_t as) {
  if (!record_) return E_FAIL;
  // The number only forms a local file name, so it is checked only for a local write. For an
  // upload the path decides and an empty name is passed.
  if (as != 0 && (num < 0 || num > 9)) return E_FAIL;
  return Store(as != 0 ? DbFileName(num) : std::string(), block, ppDM, path, len, as);
}

HRESULT SimulatorGame::RemoveDBFile(int32_t num) {
  if (!record_ || num < 0 || num > 9 || record_->folder.empty()) return E_FAIL;
  std::error_code ec;
  // fs::remove gives false for a file that is not there, so removing a missing file is E_FAIL.
  return fs::remove(DiskPath(BoundedPathJoin(record_->folder, DbFileName(num))), ec) && !ec ? S_OK : E_FAIL;
}

// ---- roles -----------------------------------------------------------------

HRESULT SimulatorGame::MarkRoles(const tagGameRole* given, int32_t count, bool used) {
  // Sets or clears the used flag of the record's roles that agree with a given entry in both type
  // and station code. Flags are changed as matches are found and are not taken back: with two
  // entries and one match, that role stays marked and the answer is E_FAIL.
  if (!record_ || !given || count <= 0) return E_FAIL;
  int32_t matches = 0;
  for (PolygonRole& role : record_->roles) {
    for (int32_t i = 0; i < count; ++i)
      if (given[i].type == role.type && given[i].StationESR == role.stationEsr) {
        role.used = used;
        ++matches;
        // One record role counts at most once, however many given entries agree with it.
        break;
      }
    // Stops as soon as there are as many matches as entries; later roles with the same type and
    // station keep their flag.
    if (matches >= count) return S_OK;
  }
  return matches >= count ? S_OK : E_FAIL;
}

HRESULT SimulatorGame::AddUsedRoles(tagGameRole* pRoles, int32_t count) { return MarkRoles(pRoles, count, true); }
HRESULT SimulatorGame::FreeUsedRoles(tagGameRole* pRoles, int32_t count) { return MarkRoles(pRoles, count, false); }

HRESULT SimulatorGame::SetRolesArray(tagGameRole* pRoles, int32_t count) {
  if (!record_) return E_FAIL;
  // The list is filled only once: roles read from the rights file, or set by an earlier call, win
  // and the new array is ignored with S_OK.
  if (!record_->roles.empty()) return S_OK;
  for (int32_t i = 0; pRoles && i < count; ++i) {
    const tagGameRole& g = pRoles[i];
    PolygonRole role;
    role.type = g.type;
    // The text fields are fixed arrays that may be full without a terminating zero; strnlen stops
    // at the end of the array.
    role.roleName = std::string(g.RoleName, strnlen(g.RoleName, sizeof g.RoleName));
    role.stationEsr = g.StationESR;
    role.stationName = std::string(g.StationName, strnlen(g.StationName, sizeof g.StationName));
    role.options = g.opt;
    // The array has no station number; 0 makes GetStationWithDSP fall back to the station code.
    role.stationNumber = 0;
    role.used = g.is_used != 0;
    record_->roles.push_back(std::move(role));
  }
  return record_->roles.empty() ? E_FAIL : S_OK;
}

HRESULT SimulatorGame::HaveUserRights() { return record_ && record_->rightsLoaded ? S_OK : E_FAIL; }

HRESULT SimulatorGame::ResetParticipantName(const uint8_t part[4]) {
  if (!record_) return E_FAIL;
  const std::string file = ParticipantsFile();
  const std::string dotted = DottedAddress(ParticipantValue(part));
  IniFile ini;
  // A file that cannot be loaded is not created, and the call still succeeds since there is
  // nothing to reset.
  if (ini.Load(file)) {
    ini.DeleteKey(kParticipantsSection, dotted);
    // Besides the name key, the participant can have a section of its own named by the address;
    // both go.
    ini.DeleteSection(dotted);
    ini.Save(file);
  }
  return S_OK;
}

HRESULT SimulatorGame::GetStationWithDSP(int32_t** ppSt, int32_t* pCount) {
  if (!ppSt || !pCount) return E_POINTER;
  *ppSt = nullptr;
  *pCount = 0;
  if (!record_) return E_FAIL;
  std::vector<int32_t> stations;
  // The opposite choice to GetAllRoles: here only roles already in use count, again of type 2. A
  // station with several such roles appears once for each.
  for (const PolygonRole& r : record_->roles)
    if (r.used && r.type == 2) stations.push_back(r.stationNumber != 0 ? r.stationNumber : r.stationEsr);
  if (stations.empty()) return S_OK;
  return HandOutList(stations, ppSt, pCount) ? S_OK : E_FAIL;
}

// ---- saving ----------------------------------------------------------------

HRESULT SimulatorGame::SaveMostFiles(IUnknown** ppDM, int32_t game_id) {
  // Stores the game as a new saved game and only then drops the one that had its name, so a
  // failure midway leaves the earlier save in place. The order is: look up the old id, create the
  // new entry, upload the folder, remove the old entry.
  if (!record_) return E_FAIL;
  if (!ppDM || !*ppDM) return S_FALSE;
  auto games = Ask<IDBGameManager>(*ppDM);
  auto files = Ask<IDBFileManager>(*ppDM);
  if (!games || !files) return S_OK;

  // Saved-game names and descriptions cross the game manager in the
  // storage's own code page, the form in which they are kept here: the name
  // is looked up and stored in the same bytes, and read back as they were.
  std::string name = record_->name;
  std::string descr = DescriptionText(*record_);
  // GetSavedGameIDByName gets the addresses of the pointer and length and may change them, so they
  // are separate variables; SetSavedGame below takes name.data() and its size afresh.
  UI1* namePtr = reinterpret_cast<UI1*>(name.data());
  I4 nameLen = static_cast<I4>(name.size() + 1);
  I4 oldId = 0;
  // A failed lookup counts as no earlier save, whatever was left in oldId.
  if (games->GetSavedGameIDByName(&namePtr, &nameLen, &oldId) != S_OK) oldId = 0;

  I4 savedId = 0;
  games->SetSavedGame(&record_->guid, reinterpret_cast<UI1*>(name.data()), static_cast<I4>(name.size() + 1),
                      reinterpret_cast<UI1*>(descr.data()), static_cast<I4>(descr.size() + 1), &savedId, game_id);
  record_->savedGameId = savedId;
  // Without a new saved game the old one stays untouched.
  if (savedId == 0) return E_FAIL;

  std::string folder = record_->folder;
  const HRESULT uploaded = files->UploadSaveGameDir(reinterpret_cast<UI1*>(folder.data()),
                                                    static_cast<I4>(folder.size() + 1), savedId);
  if (uploaded != S_OK) {
    // A saved game whose files did not all arrive is not left under the
    // name; the old one of that name stays whole.
    games->CompleteRemoveSavedGameByID(savedId);
    // The entry has just been removed, so the id is cleared to keep later uploads in Store from
    // pointing at it.
    record_->savedGameId = 0;
    return E_FAIL;
  }
  // The old saved game of this name goes only once the new one is stored.
  if (oldId != 0 && oldId != savedId) games->CompleteRemoveSavedGameByID(oldId);
  return S_OK;
}

HRESULT SimulatorGame::GetGameID(int32_t* game_id) {
  if (!record_) return E_FAIL;
  if (!game_id) return E_POINTER;
  std::string text = IniRead(record_->descriptionFile, "Описание", "ИдентификаторИгры");
  if (text.size() > 99) text.resize(99);
  // A missing or empty key leaves *game_id as the caller set it, still with S_OK, so callers
  // should give it a starting value. Text that is not a number gives 0.
  if (!text.empty()) *game_id = std::atoi(text.c_str());
  return S_OK;
}

HRESULT SimulatorGame::SetGameID(int32_t game_id) {
  if (!record_) return E_FAIL;
  IniWrite(record_->descriptionFile, "Описание", "ИдентификаторИгры", std::to_string(game_id));
  return S_OK;
}

HRESULT SimulatorGame::CleanUp() {
  if (!record_) return E_FAIL;
  // A game opened by Init ends here with S_OK and its files untouched.
  if (!ownsFolder_) return S_OK;
  // Only the game's own folder, found at its place under SAVE or CURRENT.
  for (const std::string& folder : OwnedGameFolders(record_->guid))
    if (folder + "/" == record_->folder) {
      // The record's folder ends in a slash while OwnedGameFolders returns paths without one,
      // hence the slash added in the comparison. A second call, such as the one from the
      // destructor, finds no matching folder any more.
      DeleteStorageFolder(folder);
      break;
    }
  return S_OK;
}

HRESULT SimulatorGame::SetGameInfo(uint8_t* pGameInfo) {
  if (!pGameInfo) return E_POINTER;
  // The interface gives no length: the block is one GameInfoBlock.
  auto record = std::make_unique<GameRecord>();
  // Has to come first: it fills the folder and the description file that the next two loads read
  // from. The new record is built aside and replaces record_ only when complete.
  ReadInfoBlock(pGameInfo, sizeof(GameInfoBlock), *record);
  LoadRecordDescription(*record);
  LoadGameLists(*record);
  record_ = std::move(record);
  ownsFolder_ = true;
  return S_OK;
}

HRESULT SimulatorGame::GetGameInfo(uint8_t** pGI, int32_t* len) {
  if (!pGI || !len) return E_POINTER;
  *pGI = nullptr;
  *len = 0;
  if (!record_) return E_FAIL;
  // The block carries only the fixed values. Description, stations and roles are not in it;
  // SetGameInfo reads them again from the files.
  const GameInfoBlock block = ToInfoBlock(*record_);
  auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(sizeof block));
  if (!copy) return E_FAIL;
  std::memcpy(copy, &block, sizeof block);
  *pGI = copy;
  *len = static_cast<int32_t>(sizeof block);
  return S_OK;
}

}  // namespace vaultkeep
