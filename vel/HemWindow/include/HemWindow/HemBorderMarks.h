#pragma once
// Threads that cross into a peer's stations: the border mark (event Ops
// kTeCrossesBorder) of a thread end on a span between a station of a peer
// (the link's peer stations) and one that is not, its clearing an hour after
// the event, and the join of a head thread and its tail that a peer reports
// as one train.
//
// NX_THESAME_THREAD: the 22-byte header, +22 i32 graph kind, +26 u16 the
// sender's head ThId, +28 u32 the sender's tail ThId in its upper 16 bits,
// 4 spare bytes (36 in all).
//
// GUI thread.
#include <cstdint>
#include <vector>

class HemThread;

// Marks the first or last fact event of `t` as crossing the border; 1 when
// marked.
int HemMarkBorderEvent(HemThread& t, int32_t index);
// Clears the marks of the ends older than an hour; whether an end is still
// marked.
bool HemClearOldBorderMarks(HemThread& t);
// The received signal NX_THESAME_THREAD (its length checked).
void HemNetOnSameThread(std::vector<uint8_t>& signal);
