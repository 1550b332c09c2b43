#include "Tu/TuCommand.h"

TuCommandRecord& NewTuCommandRecord(TuCommandRecord& record) {
  record.Last = 0;
  return record;
}
