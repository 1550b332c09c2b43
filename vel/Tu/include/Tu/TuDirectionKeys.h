#pragma once
// The switch-direction telesignal keys that go with commands on signals.
// A command's key comes from its first key object when that is a signal
// (OBJTYPE 7) owned in SLAVE_SET: the station (the signal's station byte),
// whether the owner is a track approach, and the signal's own direction
// value. A key whose approach flag equals the direction value selects
// direction A ("TSTNCH" and its pulse object), one whose flag and value
// differ selects direction B ("TSTCH" and its pulse object). The key counts
// only while the station's telesignal lamp is lit.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Tu/TuSystem.h"

struct TuSignalKey {
  bool valid = false;
  int station = 0;        // the station byte of the signal's name
  int flag = 0;           // 1 when the signal's owner is a track approach
  int16_t direction = 0;  // the signal's direction value (0 or 1 in use)
};

// Two keys are equal when station and direction agree and the second
// key's flag is clear.
bool TuSignalKeysEqual(const TuSignalKey& a, const TuSignalKey& b);

// One step given to the telesignal input: an object (base name and the
// station byte) and its value.
struct TuTelesignalStep {
  std::string name;  // the full name with the station byte
  int value;
  bool operator==(const TuTelesignalStep&) const = default;
};

// The key of a record (its first key object), from the element model.
TuSignalKey MakeSignalKey(uint32_t object);

// The steps of the pulse and of the setting of a record's direction keys,
// with the keys of records given by `keyOf`: when the record's key has its
// flag set, its sub-commands run after it and the first one (found in its
// station's table) has an equal key, both directions (A then B); otherwise
// the record's own direction. A pulse is the value 1, then 0; setting is 1.
using TuKeyOf = std::function<TuSignalKey(const TuCommand&)>;
std::vector<TuTelesignalStep> TuDirectionPulseSteps(const TuSystem& system, const TuCommand& record,
                                                    const TuKeyOf& keyOf);
std::vector<TuTelesignalStep> TuDirectionSetSteps(const TuSystem& system, const TuCommand& record,
                                                  const TuKeyOf& keyOf);

// The program's: the steps above, with the keys of the element model, given
// to the objects' state bytes.
void PulseTuDirectionKeys(const TuSystem& system, const TuCommand& record);
void SetTuDirectionKeys(const TuSystem& system, const TuCommand& record);

// The operator's keys of the current station: telecontrol of the station
// off and on (its lamp shows 1 while it is off), and the station's
// telesignal keys (its lamp lit or darkened). False when the station has no
// such lamp.
bool ToggleStationTu(TuSystem& system);
bool ToggleStationTs(TuSystem& system);
