// The station window beside an open print preview.
#include "frame/StationPopup.h"

#include "frame/Printers.h"
#include "wl/mdi.h"

using namespace wl;

void StationMinMaxDuringPreview(LPARAM l) {
  auto* info = reinterpret_cast<TMinMaxInfo*>(l);
  if (!info || OpenPreviewCount() <= 0) return;
  info->maxSize = TPoint(32000, 32000);
  info->maxTrackSize = TPoint(32000, 32000);
}
