#pragma once
// Received Trakt frames: telesignal images of the remote points, command
// receipts and configuration reports in the normal modes; with an outside
// trainer every frame is a telecontrol command for one of this
// workstation's stations. Both roads pass a repeat filter, as the same
// frame can arrive over two channels or be sent twice. GUI thread only.
#include <cstdint>

#include "Uart/IoManager.h"
#include "Uart/Telesignals.h"

inline constexpr uint16_t kTraktImageType = 1281;
inline constexpr uint16_t kTraktReceiptType = 1282;
inline constexpr uint16_t kTraktRelayReportType = 1284;
inline constexpr uint16_t kTraktMappedImageType = 1297;
inline constexpr uint16_t kTraktPartialImageType = 1298;
inline constexpr uint16_t kTraktConfigReportType = 1299;
inline constexpr uint16_t kTraktValuesType = 1300;
// No partial-image offset, or a lookup field not given.
inline constexpr uint16_t kTraktNoOffset = 0xFFFF;

// Whether the frame repeats one seen shortly before (same type and
// receiver, direction 0, or sender, direction 1; an id at most one ahead;
// less than 3 s later). The frame is kept in the history.
bool TraktRepeatFilter(int direction, const uint8_t* frame);
// The entries the history holds.
size_t TraktRepeatHistorySize();

// A command from an outside trainer: 1 when taken, 0 for an unknown
// receiver.
int TraktCMD(const IO_tstamp_buffer& message);
// A receipt (type 1282): 1 when handed on or repeated, 0 for a result code
// that names no status.
int TraktReceipt(const IO_tstamp_buffer& message);
// The receipt status of a result code, -1 when it has none.
int TraktReceiptStatus(int32_t result);
// Any other received Trakt frame, by its type.
int TraktFrameHandler(const IO_tstamp_buffer& message, UartImage image);

// The telesignal decoders of the frame kinds: data = the frame's bytes
// from offset 14 (length - 16 of them).
void TraktApplyValues(int subscriber, const uint8_t* data, int length, UartImage image);
void TraktApplyImage(int subscriber, int32_t station, const uint8_t* data, int length, UartImage image);
void TraktApplyPartialImage(int subscriber, int32_t station, int offset, const uint8_t* data, int length,
                            UartImage image);
void TraktApplyMappedImage(int subscriber, int32_t station, const uint8_t* data, int length, UartImage image);

// The Trakt address table: the line points of [Тракт] "Адрес_ЛП_<n>"; line
// point n is subscriber index n - 1 of the station of its second number,
// its "Extra+k" the byte offset of a partial image. Looked up by whichever
// of subscriber index and address is given (0xFFFF: not given).
bool TraktAddressLookup(int32_t& subscriberIndex, uint16_t& address, int32_t& station, uint16_t& offset);
// The station whose "адресКП_<n>" equals the address, or `defaultStation`.
int32_t TraktStationByAddress(int32_t address, int32_t defaultStation);

// The commands taken so far.
uint32_t TraktCommandCount();
// Back to the start: the history, the counters and the debug flag.
void TraktFramesReset();
