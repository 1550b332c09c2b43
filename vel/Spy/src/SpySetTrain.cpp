#include "Spy/SpySetTrain.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Spy/SpyOccupied.h"
#include "Spy/SpyUnit.h"
#include "recstore/MarkedText.h"

recstore::DbAddr SpySetTrainOnObject(recstore::DbAddr object, int32_t number, int32_t, const char* index,
                                     uint8_t marks, int32_t, int32_t) {
  if (object == 0 || number < 0) return 0;
  const recstore::DbAddr unit = SpyPlaceUnit(object, number, 0, index ? index : "", 0, 0);
  SpyUnitRecord u;
  if (unit == 0 || !u.Read(unit)) return unit;
  // A unit that stood there keeps its kind; it takes the train's number and
  // index. The marks replace the flag byte; the mark text stays.
  recstore::PeRec& r = u.Edit();
  r.NOMER_PE = number;
  std::memset(r.INDEX_PE, 0, sizeof r.INDEX_PE);
  if (index) std::memcpy(r.INDEX_PE, index, std::min(sizeof r.INDEX_PE, std::strlen(index)));
  recstore::PackMarkedText(r.LITER_PE, marks, recstore::UnpackMarkedText(r.LITER_PE));
  u.MarkChanged();
  u.WriteBack();
  return unit;
}
