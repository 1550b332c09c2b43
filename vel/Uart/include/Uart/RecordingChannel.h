#pragma once
// The recording channel: the blocks that the program sends to a station
// that no field channel serves (UartSendToChannel) go to one local socket,
// where a small process (tools/fakechannel) records them and from where it
// can send code words back as a field channel does. The
// socket's path is the environment's VEL_RECORDING_CHANNEL; without it no
// station has a channel.
//
// A frame, both ways: uint16 n (4 to 64), then n bytes: int32 station
// number, then the block (a telecontrol code word is 4 bytes, little-endian).
// GUI thread only.
#include <cstdint>
#include <string>

struct ReceivedCodeWord {
  int32_t station = 0;
  uint32_t word = 0;
  std::string channel;  // the channel's name for the log
};

// Sends a block as one frame; 0 without the socket or when it fails.
uint8_t RecordingChannelSend(int station, const uint8_t* block, int length);

// The next code word that the channel sent; false when none is waiting.
// A damaged frame closes the connection (logged).
bool UartReceiveCodeWord(ReceivedCodeWord& received);

// Takes the first whole frame off the bytes received so far: a code word
// (its station and word), another block (its station; dropped), a damaged
// length (nothing taken), or more bytes needed.
enum class RecordingFrame { NeedMore, CodeWord, NotCodeWord, Damaged };
RecordingFrame TakeRecordingFrame(std::string& pending, int32_t& station, uint32_t& word);

// The frame of a block; empty when the block does not fit in one.
std::string RecordingChannelFrame(int32_t station, const uint8_t* block, int length);
