#pragma once
// Where operator commands go: the command sink that the exchange mode's
// selection (shell/ExchangeMode.h) installs once per start, and that every
// station window hands its commands to. It lives with the engine, below the
// windows and the shell, so that a window reaches it by name.
#include <cstdint>

// The command sink: (model memory, its size, command text, press flag, gate
// flag, extra value, source) -> result text or none.
using CommandSinkFn = const char* (*)(uint8_t* modelMemory, uint32_t size, const char* text, int press,
                                      int gate, int extra, int source);

// Empty: operator commands go nowhere (a display of field equipment).
CommandSinkFn CommandSink();
// Installs the sink and tells the model's context (SeGlobal) whether it is
// the model's own (local simulation, pupil client or server).
void SetCommandSink(CommandSinkFn sink);
