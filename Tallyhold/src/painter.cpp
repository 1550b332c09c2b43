// IDBPainter: the players' actions report. Not available in this build yet.
#include "ReportsDBManager.h"

namespace tallyhold {

HRESULT ReportsDBManager::DrawReport() { return E_NOTIMPL; }
HRESULT ReportsDBManager::InitializeInformator() { return E_NOTIMPL; }

}  // namespace tallyhold
