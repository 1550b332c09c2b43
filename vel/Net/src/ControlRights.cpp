#include "Net/ControlRights.h"

#include <algorithm>
#include <cstddef>

#include "Net/ClientRights.h"
#include "Net/NetModel.h"
#include "Net/PeerExchange.h"
#include "qzlib/Exchange.h"

namespace {

// Direct control (0x02 of 0x12) or dispatcher control (0x04 of 0x14).
constexpr uint8_t kControlMask = kRightDirect | kRightDispatcher;

struct PostRow {
  int32_t maskA, maskB;
  bool mode2, mode3;
};
// Rows are tried in order; a row applies when both masks meet the role
// flags, and the first applying row that allows the mode decides.
constexpr PostRow kPostRows[] = {
    {0x02, 0x02, true, false}, {0x02, 0x01, false, false}, {0x02, 0x203, true, false},
    {0x01, 0x02, false, false}, {0x01, 0x01, false, true},  {0x01, 0x203, false, true},
};

bool RowControls(const ClientTable& table, size_t row, int32_t number) {
  return (EffectiveRights(table.RightsAt(row, static_cast<size_t>(number - 1))) & kControlMask) != 0;
}

}  // namespace

bool RoleFlagsFitControlMode(int32_t roleFlags, int32_t controlMode) {
  if (controlMode != 2 && controlMode != 3) return false;
  for (const PostRow& row : kPostRows) {
    if ((roleFlags & row.maskA) == 0 || (roleFlags & row.maskB) == 0) continue;
    if (controlMode == 2 ? row.mode2 : row.mode3) return true;
  }
  return false;
}

bool HasControlRights(int32_t stationNumber) {
  NetModel& model = TheNetModel();
  if (stationNumber < 1 || stationNumber > model.StationCount()) return false;
  const ClientTable& table = ClientTable::Instance();
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Pupil && table.Count() > 0) return RowControls(table, 0, stationNumber);
  if (mode == Exchange::Server) {
    // Rights rows follow the records; a row past the records holds none.
    const size_t rows = std::min(table.Count(), table.RightsRows());
    for (size_t row = 1; row < rows; ++row)
      if (RowControls(table, row, stationNumber)) return false;
  }
  const NetStation station = model.Station(stationNumber);
  return RoleFlagsFitControlMode(station.flags, station.controlMode);
}
