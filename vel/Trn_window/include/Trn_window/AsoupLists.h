#pragma once
// What the ASOUP message windows show of a train's stored messages: the
// operation names by ASOUP operation code, the message list's rows (storing
// time, station, composition) and their order by a clicked column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AsoupMessage;

// The name of an ASOUP operation code 0..19 ("ПРИБ", "ОТПР", ...; codes
// 4 and 11 share "ПРОС"; 0, 9, 14, 15 and 19 are "null"); "null" for any
// other code.
const char* AsoupOperationName(int32_t code);

// One row of the message list.
struct AsoupListRow {
  int32_t time = 0;           // game second of storing
  int32_t stationCode = 0;    // field 4 as a decimal number
  bool stationKnown = false;
  std::string stationName;    // display name, or "-- %04d --" with the code
  int32_t phraseCount = 0;
  std::string composition;    // "ЮС", then ", " and each phrase's field name
};

// The row of a stored message (storing time `time`).
AsoupListRow AsoupListRowOf(const AsoupMessage& message, int32_t time);

// The rows' indices in the order of `column` (0 time, 1 station, 2
// composition; any other keeps the given order) and `direction` (+1
// ascending, -1 descending). The order is total: by station, known
// stations by name come before unknown ones by code; by composition, the
// phrase count, then the text. Rows that compare equal keep their order, so
// a second sort in the other direction reverses every distinct row.
std::vector<size_t> AsoupListOrder(const std::vector<AsoupListRow>& rows, int column, int direction);
