// Stand-in of the freight work's siding event records: until the freight
// work is built its records stay zero.
#include "FreightRecords.h"

void ShipYardEventInit(FreightEventRecord& record, int32_t, int32_t, int32_t) { record.fill(0); }
void ShipYardEventFromMember(FreightEventRecord& record, recstore::DbAddr, int32_t, int32_t, recstore::DbAddr) {
  record.fill(0);
}
