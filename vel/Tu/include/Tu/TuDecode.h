#pragma once
// Received code words turned into the commands of the station tables: a
// Neva code word (station mask, group mask, one or two pulses) or a 16-bit
// two-byte code. Failures come back as fixed texts for the caller's log.
#include <cstdint>
#include <string>
#include <vector>

#include "Tu/TuSystem.h"

// What a Neva code word says, before any table is searched.
struct TuDecodedWord {
  const char* message = nullptr;  // none: decoded
  uint8_t key[8] = {};            // station index, group index, pulse 1, pulse 2
  int compared = 8;               // key bytes a record's code must equal
  int kind = 10;
};

// Decodes a code word by the layout of the mode flags.
TuDecodedWord DecodeTuCodeWord(uint32_t word, uint32_t modeFlags);

// The records that a code word selects, with their station numbers and the
// command kind; at most `capacity` records. The count; 0 with `message` set
// on failure. `station` 0 searches all stations (standard layout), another
// number that station only and with its layout. A record without a first
// key object is counted with station 0 and the message "Найдена пустая
// команда".
size_t DecodeTuCommand(const TuSystem& system, uint32_t word, size_t capacity, const char*& message,
                       std::vector<TuCommand>& records, std::vector<int32_t>& stations, int& kind, int32_t station);

// The same for a two-byte code (in the low 16 bits).
size_t FindTuCommandByCode(const TuSystem& system, uint32_t code, size_t capacity, const char*& message,
                           std::vector<TuCommand>& records, std::vector<int32_t>& stations, int& kind,
                           int32_t station);

// The name of a key object as the record store holds it: a station
// object's or a button's (the last byte is its station's number); empty
// for 0 or a record of another kind.
std::string TuKeyObjectName(uint32_t address);

// The station number of a command: the last byte of its first key
// object's name; 0 without one.
int32_t TuCommandStation(const TuCommand& record);
