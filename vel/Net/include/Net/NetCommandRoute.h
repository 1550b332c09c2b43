#pragma once
// Operator commands between a pupil's workstation and the teacher's server.
// A command text holds at most 12 characters, the last of them the station
// number it is for. A pupil sends it (sub-kind 33) as a 20-byte head (the
// station's ESR code and flag word, the three values of the sink call) and
// the text without its station byte, zero-terminated, and one spare zero
// byte; the server runs it under the workstation number (role type) of the
// sender's client row, when that row may control the station.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kPupilCommandHead = 20;
inline constexpr size_t kCommandTextMax = 12;

struct PupilCommand {
  int32_t code = 0;
  int32_t flags = 0;
  int32_t value1 = 0, value2 = 0, value3 = 0;
  std::string text;  // without the station byte
};
std::vector<uint8_t> PackPupilCommand(const PupilCommand& command);
// False for a payload without its head, without a zero after the text
// within the payload, or with a text longer than 12 characters.
bool ReadPupilCommand(const uint8_t* data, size_t size, PupilCommand& out);

// The server runs a pupil's command; the result text, or why it was refused
// (empty when nothing was run and no text answers).
std::string ExecutePupilCommand(const uint8_t* data, size_t size, uint32_t address, uint16_t port);
// The handler of sub-kind 33 (server exchange mode only).
void NetCommandHandler(const uint8_t* data, size_t size, uint32_t address, uint16_t port);
