#pragma once
// A driver's securing question sent by the teacher's server to the
// workstations of the unit's station (network sub-kind 104): the unit's
// number, the mode (1 the consist that stays, 2 the consist before its
// start) and the movement event the negative answer asks for (-1 none).
//
// Packed form, little-endian: i32 unit, i32 mode, i32 event (12 bytes).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct SecuringNotice {
  int32_t unit = 0;
  int32_t mode = 0;
  int32_t event = -1;
};
inline constexpr size_t kSecuringNoticeSize = 12;

std::vector<uint8_t> PackSecuringNotice(const SecuringNotice& notice);
// None unless the bytes are exactly one notice.
std::optional<SecuringNotice> ReadSecuringNotice(const uint8_t* data, size_t size);

// What a workstation does with a notice that arrived (the operator's
// question, after the message's handling): set once by the start-up. A
// notice without a handler is written to the error log.
void SetSecuringNoticeHandler(void (*handler)(const SecuringNotice& notice));
void HandleSecuringNotice(const SecuringNotice& notice);
