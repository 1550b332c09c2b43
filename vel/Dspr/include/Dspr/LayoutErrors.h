#pragma once
// The layout error log "tat.err" in the working folder: the span table's
// build writes every inconsistency of the track layout found on its walks
// there, one line each, and a build that wrote any line ends the program.
#include <cstdint>

inline constexpr const char* kLayoutErrorFile = "tat.err";

// Deletes "tat.err" when it exists.
void TatErrRemove();
// Appends one line formatted printf-style (no format: the newline alone)
// and sets the written flag. A file that cannot be opened loses the line,
// still sets the flag and is named in the error log.
void TatErrWrite(const char* format = nullptr, ...) __attribute__((format(printf, 1, 2)));
// Whether any line was written in this game.
bool TatErrWritten();

// The format of a layout message (13442 .. 13448) from the language pack
// when its conversions are the message's arguments in kind and order; a
// text that does not match is logged once and a fixed format with the same
// arguments stands in.
const char* LayoutMessageFormat(uint32_t id);
