// The request of a waiting unit's departure note.
#include <cstring>
#include <exception>

#include "Net/ModelInterface.h"
#include "Se/o_base.h"
#include "movement/Waiting.h"
#include "qzlib/error.h"

void RequestDepartureNote(const WaitingRecord& record) {
  if (record.section == 0) return;
  const o_base object(static_cast<uint32_t>(record.section));
  if (object.Address() == 0) return;
  // Procedure 88 sizes its bytes by its code: code 21, the 21-byte record.
  static_assert(sizeof(WaitingRecord) == 21);
  char request[sizeof(WaitingRecord)];
  std::memcpy(request, &record, sizeof request);
  try {
    model::rpcresetObjectRecord(static_cast<int32_t>(sizeof request), request);
  } catch (const std::exception& e) {
    LogError("Записка об отправлении единицы %d: %s", static_cast<int>(record.unit), e.what());
  }
}
