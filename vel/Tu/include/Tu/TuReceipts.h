#pragma once
// The receipts of telecontrol commands that field equipment confirms or
// rejects: the tool-bar indicator shows the result, the command's signal
// lamp follows it, and a rejection is told in a warning box.
#include <cstdint>

struct TuSystem;

// A receipt: result 0..11 (others are ignored), the equipment's error code,
// the station's code, the command's two code bytes (high byte first) and an
// extra number shown beside the error (0 none). Nothing for an unknown
// station, nor for one that no channel serves.
void ShowTuReceipt(TuSystem& system, int result, int32_t error, int32_t stationCode, const uint8_t (&code)[2],
                   int32_t extra);

// The receipt of a Trakt command (status 0..11, the equipment's result code,
// the sender's address, the command word, the receiver's address): for the
// station whose controlled-point address is the sender, shown as above with
// the low 16 bits of the command word as its code and the receiver as the
// extra number. Unknown senders and statuses outside 0..11 are ignored.
void TuTraktReceipt(TuSystem& system, int status, int32_t result, uint16_t sender, uint32_t word, uint16_t receiver);
