#pragma once
// A pupil's road command on its way to the teacher's server (the payload of
// the model interface's procedure 143): the command's record address and
// source, then the command as a pupil's command message carries it (the
// station's identity, press, gate, extra value and the text without its
// station byte). The server puts its own number of the station back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/CommandRoad.h"

// A warning's command carries instead its record (Comment bytes 0) and the
// int32 length and bytes of its text, at most this long.
inline constexpr size_t kRoadWarningTextMax = 4096;

// The bytes of the command on this workstation; empty for a command whose
// station this workstation does not know or whose text is too long.
std::vector<uint8_t> PackRoadCommand(const OperatorCommand& command);
// The command of `kind` from a peer's bytes, named for the station of this
// workstation that the identity names. False for an unknown kind, a
// station this workstation lacks or bytes that are no such command.
bool ReadRoadCommand(int32_t kind, const uint8_t* data, size_t size, OperatorCommand& out);
