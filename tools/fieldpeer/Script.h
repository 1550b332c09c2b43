#pragma once
// The steps of a fieldpeer script: one a line, bytes to send or a pause.
//
//   01 02 0A                      the bytes as they stand (hex)
//   wait MS                       a pause before the next step
//   trakt TYPE TO FROM TIME ID HEX...
//                                 a Trakt frame: its 14-byte head (length,
//                                 type, receiver, sender, time, id, 0), the
//                                 hex bytes after it and its CRC; the
//                                 numbers in C notation (0x514, 1300)
//   tk HEX...                     the bytes and their checksum
//   neman HEX...                  a Neman message with its CRC appended,
//                                 escaped and framed as on the line
//
// Blank lines and text from '#' are skipped.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct Step {
  std::vector<uint8_t> bytes;
  int waitMs = 0;
};

// False, with the failing line's number in `badLine`, when a line is not a
// step.
bool ParseScript(std::istream& in, std::vector<Step>& steps, int& badLine);
