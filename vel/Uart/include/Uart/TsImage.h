#pragma once
// The telesignal image a Neva or Chdc channel sends to an outside trainer:
// the model's current telesignal bits of up to four subscribers, packed as
// the NetBIOS blocks carry them (40 groups of 20 bits per subscriber).
#include <cstdint>
#include <vector>

class DC_base;

inline constexpr int kTsImageSize = 480;
inline constexpr int kTsImageGroups = 40;

// One field of a subscriber's telesignal table: its bit, its variant (254
// and 255: none, applies to every variant) and the model's current value.
struct TsImageField {
  int32_t bit = 0;
  uint8_t variant = 255;
  uint8_t value = 0;
};

// What the image needs of the telesignal tables.
class TsImageTables {
 public:
  virtual ~TsImageTables() = default;
  // The number of bits of subscriber `subscriber`'s table (counted from 1)
  // and its fields with their current values; false without a table.
  virtual bool Fields(int subscriber, int32_t& bitCount, std::vector<TsImageField>& fields) = 0;
};

// Builds and queues one image on the converter (station 0, kind 4, 480
// bytes) once twice its pause has passed since the last (tick `now`). Each
// subscriber's variant counter steps to the next variant of its table on
// every image, wrapping to the lowest.
void UartTsImageSend(DC_base& converter, TsImageTables& tables, uint32_t now);
