/*
 * Builds the button name from the object's record, walks the equal keys of the name index and
 * makes the winning button current. Object and buttons are read through the store's one current
 * record, so the caller's own position is lost.
 */
#include "SharedSourceFiles/ButtonOfObject.h"

#include <cstring>
#include <string>

#include "recstore/engine.h"

recstore::DbAddr ButtonOfObject(recstore::DbAddr object) {
  recstore::ObjRec obj{};
  if (object == 0) return 0;
  if (recstore::SetCurrentRecord(object) != recstore::kOk || recstore::ReadRecord(obj) != recstore::kOk) return 0;
  const std::string objectName(obj.OBJNAME, strnlen(obj.OBJNAME, sizeof obj.OBJNAME));
  std::string name = objectName.starts_with('^') ? objectName : "=" + objectName;
  // Cut to the field's size, since a longer name could never equal a stored one in the comparison
  // below.
  name.resize(std::min(name.size(), sizeof recstore::ButtonRec::BUTTON_NAME));

  recstore::DbAddr kept = 0;
  int16_t keptX = 32767, keptY = 32767;
  for (int s = recstore::FindKey(recstore::BUTTON_NAME, name); s == recstore::kOk;
       s = recstore::NextKey(recstore::BUTTON_NAME)) {
    recstore::ButtonRec button{};
    recstore::DbAddr at = 0;
    if (recstore::ReadRecord(button) != recstore::kOk || recstore::GetCurrentRecord(&at) != recstore::kOk) break;
    if (std::string(button.BUTTON_NAME, strnlen(button.BUTTON_NAME, sizeof button.BUTTON_NAME)) != name) break;
    // Buttons at (40,10), (20,30) and (20,31) leave (20,30): a smaller X wins, and Y decides only
    // between equal X.
    if (button.BUTTON_X < keptX || (button.BUTTON_X == keptX && button.BUTTON_Y < keptY)) {
      kept = at;
      keptX = button.BUTTON_X;
      keptY = button.BUTTON_Y;
    }
  }
  // The walk has moved past the kept button, so it is made current again.
  if (kept) recstore::SetCurrentRecord(kept);
  return kept;
}
