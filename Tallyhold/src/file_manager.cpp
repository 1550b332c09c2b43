// IDBFileManager: stored files. Not available in this build yet.
#include "ReportsDBManager.h"

namespace tallyhold {

HRESULT ReportsDBManager::UploadSaveGameFile(UI1*, I4, I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::UploadSaveGameDir(UI1*, I4, I4) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetGameFiles(GUID*, GUID*, I4, I4*, I4, UI1*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetSaveGameFiles(GUID*, GUID*, I4, UI1*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetNSIFiles(I4, UI1*) { return E_NOTIMPL; }

}  // namespace tallyhold
