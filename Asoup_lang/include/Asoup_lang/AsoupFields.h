#pragma once
// The names of the values an ASOUP message can carry and their codes. The
// table is fixed in the program: a template file may use the names but not
// add to them. Code 0 is no field (literal text of a message); 114 and 115
// head the message type and the phrases of a flattened message.
#include <cstdint>
#include <string_view>

// Field codes the program itself asks for.
namespace asoup_code {
constexpr int32_t kStation = 4;
constexpr int32_t kTrainNumber = 5;
constexpr int32_t kTrainIndex = 6;
constexpr int32_t kOperation = 10;
constexpr int32_t kDirection = 11;
constexpr int32_t kArrivalDirection = 12;
constexpr int32_t kDepartureDirection = 13;
constexpr int32_t kOperationTime = 14;
constexpr int32_t kDay = 15;
constexpr int32_t kMonth = 16;
constexpr int32_t kHours = 17;
constexpr int32_t kMinutes = 18;
constexpr int32_t kPark = 20;
constexpr int32_t kTrack = 21;
constexpr int32_t kPartU1 = 31;
constexpr int32_t kHeavyMark = 35;
constexpr int32_t kLongMark = 36;
constexpr int32_t kOutOfGauge = 39;
constexpr int32_t kRollingStockCode = 56;
constexpr int32_t kWagonCount = 57;
constexpr int32_t kLocoNumber = 61;
constexpr int32_t kCancelledType = 74;
constexpr int32_t kMessageType = 114;
constexpr int32_t kPhrases = 115;
}  // namespace asoup_code

// 115.
int32_t AsoupFieldCount();
// The code of the entry whose name equals `name` byte for byte (1251); 0 for
// null or a name the table lacks.
int32_t AsoupFieldCode(const char* name);
int32_t AsoupFieldCode(std::string_view name);
// The name of `code`; null for a code of 0 or less or above the table.
const char* AsoupFieldName(int32_t code);
