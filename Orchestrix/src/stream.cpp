// IDataMaker of NSController: the game's files, kind by kind, per client.
#include "controller.h"
#include "records.h"

#include <cstring>

namespace orchestrix {

// Returns a shared pointer taken under the lock, so a caller can go on using its cursor while
// BeginPostedData replaces or erases the entry. The caller must not hold mutex_, which is not
// recursive.
std::shared_ptr<NSController::PostedDataCursor> NSController::CursorOf(uint32_t address) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cursors_.find(address);
  return it == cursors_.end() ? nullptr : it->second;
}

HRESULT NSController::BeginPostedData(const uint8_t ip[4], uint8_t* dirPath, int32_t) {
  if (!ip) return E_POINTER;
  const uint32_t address = AddressOf(ip);
  const bool local = address == kLocalParticipantAddress;
  std::string folder;
  if (dirPath) folder = reinterpret_cast<const char*>(dirPath);
  folder = ClientFolder(folder);
  std::lock_guard<std::mutex> lock(mutex_);
  // Besides the local participant, only addresses listed for the game may start a transfer.
  if (!local && std::find(gameAddresses_.begin(), gameAddresses_.end(), address) == gameAddresses_.end())
    return E_FAIL;
  if (!activeGame_) return E_FAIL;
  // A repeated call for the local participant keeps the cursor and its position. Any other client
  // starts again from a fresh cursor.
  if (local && cursors_.count(address)) return S_OK;
  if (!local) {
    // The old cursor goes first, so if there are no participants the client is left with none, and
    // GetPostedData fails for it.
    cursors_.erase(address);
    if (participants_.empty()) return E_FAIL;
  }
  auto cursor = std::make_shared<PostedDataCursor>();
  cursor->local = local;
  const auto kind = !local ? ClientIniComposer::Kind::Pupil
                    : isLocal_ != 0 ? ClientIniComposer::Kind::LocalTrainer
                                    : ClientIniComposer::Kind::Teacher;
  // The composer gets a callback instead of a copy of the participants. The callback holds a bare
  // `this`, so it must not be called once the controller is gone.
  cursor->composer = std::make_unique<ClientIniComposer>(
      ClientIniComposer::Context{activeGame_, folder, kind, address, [this] { return Participants(); }});
  cursors_[address] = std::move(cursor);
  return S_OK;
}

// Hands out the data of the cursor's current kind. Success does not move the cursor, so a repeated
// call gives the same kind until NextClientData is called; kinds without data are stepped over
// here.
HRESULT NSController::GetPostedData(const uint8_t ip[4], PostedDataEnum* dataID, IMemoryBlock** ppMemBlock) {
  if (!ip || !dataID || !ppMemBlock) return E_POINTER;
  *ppMemBlock = nullptr;
  *dataID = NO_DATA_;
  const uint32_t address = AddressOf(ip);
  auto cursor = CursorOf(address);
  auto game = ActiveGame();
  if (!cursor || !game) return E_FAIL;
  // Held through the calls into the game as well, so NextClientData cannot move this cursor while
  // its data is being fetched.
  std::lock_guard<std::mutex> hold(cursor->mutex);
  for (;;) {
    const PostedDataEnum kind = cursor->Current();
    *dataID = kind;
    HRESULT hr = E_FAIL;
    bool hasGetter = true;
    switch (kind) {
      case INIFILE: {
        const bool teacher = cursor->local;
        // A failure here ends the call at once without advancing, as it does for COMPOSITION; the
        // other kinds are skipped when they fail.
        if (!cursor->composer->MapClientIni(ppMemBlock)) return E_FAIL;
        if (teacher) {
          // mutex_ is taken while the cursor's mutex is held. Code that holds mutex_ must
          // therefore not lock a cursor, or the two could deadlock.
          std::lock_guard<std::mutex> lock(mutex_);
          if (isLocal_ == 0) sectionNames_ = cursor->composer->SectionNames();
        }
        return S_OK;
      }
      case COMPOSITION:
        return game->GetComposition(ppMemBlock);
      case TOPOLOGY: hr = game->GetTopology(ppMemBlock); break;
      case NORMGRA:
      case NORM_GU_GR:
      case NORM_GU_PR:
      case NORM_GU_PS: {
        const char* name = kind == NORMGRA      ? "norm.gra"
                           : kind == NORM_GU_GR ? "norm_gr.01"
                           : kind == NORM_GU_PR ? "norm_pr.01"
                                                : "norm_ps.01";
        hr = game->GetNormGraphic(reinterpret_cast<uint8_t*>(const_cast<char*>(name)),
                                  static_cast<int32_t>(std::strlen(name)), ppMemBlock);
        break;
      }
      case VVPVX: hr = game->GetPVX(ppMemBlock); break;
      case WNDFOLD: hr = game->GetWindowFolding(ip, ppMemBlock); break;
      case HILLINIT: hr = game->GetHillDef(ppMemBlock); break;
      case DEPOGDINIT: hr = game->GetDepoGd(ppMemBlock); break;
      case VVODNTXT: hr = game->GetVvodnTxt(ppMemBlock); break;
      case JETFAULT: hr = game->GetJetFault(ppMemBlock); break;
      case JETFAULTTEMPL: hr = game->GetJetFaultTemplate(ppMemBlock); break;
      case SPECIALMESSAGES: hr = game->GetSpecialMessages(ppMemBlock); break;
      case PEINIT: hr = game->GetInitPEState(ppMemBlock); break;
      case GAMESAV: hr = game->GetSaveData(ppMemBlock); break;
      case HEMGRA: hr = game->GetHEMGraphic(ppMemBlock); break;
      case ACTION: hr = game->GetAction(ppMemBlock); break;
      case SHIPYARDINIT: hr = game->GetShipYard(ppMemBlock); break;
      case TYPECARGO: hr = game->GetTypeCargo(ppMemBlock); break;
      case FILE_MODELINFO: hr = game->GetModelInfo(ppMemBlock); break;
      case FILE_MODELPULT: hr = game->GetModelPult(ppMemBlock); break;
      case MAKET_TRANSIT: hr = game->GetMaketTransit(ppMemBlock); break;
      case ESN_NAME: hr = game->GetEsnName(ppMemBlock); break;
      default:
        // The distance from DBMNS_0 is the index of the file asked for. A kind with no getter is
        // stepped over like one without data.
        if (kind >= DBMNS_0 && kind <= DBMNS_9) hr = game->GetDBFile(kind - DBMNS_0, ppMemBlock);
        else hasGetter = false;
        break;
    }
    if (hasGetter && SUCCEEDED(hr) && *ppMemBlock) return S_OK;
    // A block that came along with a failure is released before the next kind is tried; a success
    // without a block counts as no data.
    if (*ppMemBlock) (*ppMemBlock)->Release();
    *ppMemBlock = nullptr;
    // When no kind is left, the caller gets E_FAIL together with the kind on which the cursor came
    // to rest.
    if (!cursor->Advance()) {
      *dataID = cursor->Current();
      return E_FAIL;
    }
  }
}

HRESULT NSController::NextClientData(const uint8_t ip[4]) {
  if (!ip) return E_POINTER;
  auto cursor = CursorOf(AddressOf(ip));
  if (!cursor) return E_FAIL;
  std::lock_guard<std::mutex> hold(cursor->mutex);
  // S_FALSE tells that the cursor could not advance. It passes SUCCEEDED, so callers have to
  // compare with S_OK.
  return cursor->Advance() ? S_OK : S_FALSE;
}

}  // namespace orchestrix
