#pragma once
// The graph's diagnostic printouts into text files ([отладка] switches):
// the thread listing of vReal and of vASOUP, the timetable of the trains by
// station, the coincidence lists and, at the shut-down, the table of trains
// begun and ended per station row and hour.
#include <cstdint>
#include <string>
#include <vector>

class THemGlobal;
struct HemThread;
class Vect_thread;

// Writes each printout whose switch is on into "hem_txt_<name>_<n>.dbg"
// (the first free n from 1) in `folder` (the current folder when empty).
// Nothing unless a switch is on and vReal holds a thread. Answers the
// files written.
int HemTextDump(THemGlobal& graph, const char* name, const std::string& folder = {});

// The fact events of `b` that are the same as a fact event of `a`, at the
// same moment (a station event without park or way also needs the same
// train number, a span event a span track): their indices in `b`, at most
// one for each event of `a`. With `mark`, events of `b` already matched
// (bit 31 of their flags) are passed over and each match gets the bit.
bool HemMatchEvents(const HemThread& a, HemThread& b, std::vector<int32_t>& out, bool mark);
