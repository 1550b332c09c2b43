// IDBFaultManager: faults of the current game. Not available in this build yet.
#include "ReportsDBManager.h"

namespace tallyhold {

HRESULT ReportsDBManager::GetFaultTypeByLessonIDName(tagFaultTypeTable*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetFaultIDByProgID(I4, I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetAllGameFaults(tagFaultsTable**, I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::GetFaultStatuses(I4, tagFaultStatusTable**, I4*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::AddTemplateToDB(tagFaultTypeTable*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::AddFaultToDB(tagFaultsTable*, I4, I8) { return E_NOTIMPL; }
HRESULT ReportsDBManager::AddFaultStatusToDB(tagFaultStatusTable*) { return E_NOTIMPL; }
HRESULT ReportsDBManager::SetFaultObject(I4, BSTR) { return E_NOTIMPL; }

}  // namespace tallyhold
