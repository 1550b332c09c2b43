// The approach order of the waiting units for the operator windows of any
// workstation (procedure 84 of the model interface).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Simulate/SimulationClock.h"
#include "movement/Waiting.h"
#include "qzlib/Qz_class.h"

// The 21-byte records of the approach order, after the recovery trains
// whose second has come went to the heads of their queues: count := their
// number, the buffer gets as many whole records as its bytes hold.
int32_t rpcgetApproachTrains(int32_t capacity, char* buffer, int32_t* count) {
  if (count == nullptr || buffer == nullptr) return 0;
  PromoteDueRecoveryTrains(SimSecond());
  const qz_VectorOf<WaitingRecord> waiting(&WaitingRecordsBlock());
  const int32_t have = static_cast<int32_t>(waiting.Count());
  *count = have;
  const int32_t fit = std::min(have, std::max(capacity, 0) / static_cast<int32_t>(sizeof(WaitingRecord)));
  for (int32_t i = 0; i < fit; ++i)
    std::memcpy(buffer + static_cast<size_t>(i) * sizeof(WaitingRecord), &waiting[static_cast<uint32_t>(i)],
                sizeof(WaitingRecord));
  return 1;
}
