// The duty file of the duty-shift component.
#include "Dutyroll/DutyShiftData.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dutyroll::CDutyShiftData duty;
  duty.stations.push_back(dutyroll::CDutyStation{1000, "held", {}});
  qz::ByteReader in(data, size);
  duty.Serialize(in, (size & 1) != 0);
  // Whatever was taken writes and reads back as the same data.
  qz::ByteWriter out;
  duty.Serialize(out);
  dutyroll::CDutyShiftData again;
  qz::ByteReader back(out.Out());
  again.Serialize(back, true);
  FUZZ_CHECK(back.AtEnd());
  FUZZ_CHECK(again.dispatchers.Entries() == duty.dispatchers.Entries());
  FUZZ_CHECK(again.stations.size() == duty.stations.size());
  for (size_t i = 0; i < duty.stations.size(); ++i) {
    FUZZ_CHECK(again.stations[i].esr == duty.stations[i].esr && again.stations[i].name == duty.stations[i].name);
    FUZZ_CHECK(again.stations[i].officers.Entries() == duty.stations[i].officers.Entries());
  }
  return 0;
}
