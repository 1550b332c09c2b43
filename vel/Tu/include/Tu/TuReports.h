#pragma once
// The telecontrol's refusals: a command that cannot be given stops the
// telesignal poll and says why in a warning box. With the cyclic poll on
// ([управление] "Опрос_ТС_цикл") they do nothing at all, so the poll goes
// on unattended.
#include "Tu/TuSystem.h"

// A refused command; with `byChannel` the channel did not take it (the
// tool-bar indicator falls back to image 0).
void ReportTuRefused(TuSystem& system, bool byChannel);
// The current station's telecontrol is switched off.
void ReportTuStationOff(TuSystem& system);
