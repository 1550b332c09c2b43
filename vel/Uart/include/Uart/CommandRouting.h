#pragma once
// The roads by which the rest of the program sends to a station's
// equipment and by which code words that arrive from the channels become
// telecontrol commands: the send to the channel that serves a station, the
// station poll by its poll codes, the intake of received code words, the
// external-trainer step (the workstation plays the field side of its
// channels) and the swap of the channel layer's object-state image.
// GUI thread (the model's) only.
#include <cstdint>

#include "Uart/IoManager.h"

struct UART_ChannelRecord;

// Sends a block to the first channel, in description order, that serves
// the station, through that channel's converter (its own protocol kind);
// 0 when no channel serves it or the converter refuses it.
uint8_t UartSendToChannel(int station, const uint8_t* data, int size);
// Polls the station by each of its poll codes (subscriber code - 1); 0 in
// black-box replay, without a channel, or at the first refused request.
int UartPollStation(int station);
// A telecontrol code word received from a channel: counted, decoded and
// executed; a word that yields no command is logged with the decoder's
// text. `channel`: the index of the channel it came on (-1 unknown), named
// in the log line of every executed command. Always 1.
int UartExecutePcCommand(uint32_t word, int channel = -1);
// A Neva frame from an outside trainer: its code word executed as above;
// 0 for a frame shorter than a word.
int UartNevaCommandIntake(const IO_tstamp_buffer& message);
// The code words taken so far (from 1).
uint32_t UartPcCommandCount();
// The redraw pass's step in external-trainer mode: every channel's
// field-side step; 1 when it ran.
int UartExternalTrainerStep();
// One channel's field-side step by its converter's kind: Neva and Chdc
// send their telesignal image; tk, skps, TS_don and Dialog have no field
// side (logged once per channel and skipped).
void UartCaspStep(UART_ChannelRecord& record, uint32_t nowMs);
// Copies bytes first .. last between the channel layer's object-state image
// and `buffer`: direction 1 moves them into the image and clears them in
// the buffer, any other copies the image into the buffer. Nothing when
// first is 0 or the range lies outside either.
void UartStateImageSwap(uint32_t first, uint8_t* buffer, uint32_t last, int direction, uint32_t bufferSize);
// The channel layer's object-state image (one byte per model index).
uint8_t* UartStateImage(uint32_t& size);
// Back to the start (counters, logged-once marks, the image).
void UartCommandRoutingReset();
