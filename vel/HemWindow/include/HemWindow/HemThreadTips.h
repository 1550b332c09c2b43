#pragma once
// The tool tip of a thread of the train graph: the parts P1..P8 filled by
// the kind of thread (a train's or normative thread, a context note, a
// station state mark, a station pseudo thread), joined into one text; and
// the one-line text of an event being dragged.
//
// Pack texts used as formats are taken only when their conversions are
// those expected; outside texts (comments, station names, ASOUP places) go
// in as data, never as formats.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "Hem/HemRecords.h"

class THemGlobal;

// The tip's background while it describes a thread under a speed warning
// (a COLORREF: RGB(252, 226, 4)).
inline constexpr uint32_t kHemWarnedTipColour = 0x0004E2FC;

using HemTipParts = std::array<std::string, 8>;

struct HemThreadTip {
  std::string text;
  bool warned = false;  // the tip takes kHemWarnedTipColour
  HemTipParts parts;
};

// The tip of thread `thId` (vReal, then vNorm, then vASOUP); false when
// there is none or it is of no kind that has a tip.
bool ComposeThreadTip(const THemGlobal& g, uint16_t thId, HemThreadTip& out);

// The parts of a train's or normative thread.
void RealThreadTipText(const THemGlobal& g, const HemThread& t, HemTipParts& p, bool& warned);
// The last ASOUP station operation of the thread's fact events: P3 its
// text, station and moment; P4 its places when it names a second one.
void AsoupStationLine(const HemThread& t, std::string& p3, std::string& p4);
// A context note: P1 the title of its reason, P4 its comment; a note
// without a title shows its comment first.
void ContextNoteTipText(const THemGlobal& g, const HemThread& t, std::string& p1, std::string& p4);
// A speed-warning or possession mark: P1 title, P2 speeds, P3 place, P4
// and P5 track, part and period, the comment after them; `oneLine` joins
// the lines with blanks (the graph's labels of marks).
void WarningMarkText(const HemThread& t, HemTipParts& p, bool oneLine);
void StationStateTipText(const HemThread& t, std::string& p1, std::string& p2);
void StationPseudoTipText(const HemThread& t, std::string& p1);
// The widest of the three parts by `measure`.
int32_t FitTipWidth(const std::string& p1, const std::string& p2, const std::string& p3,
                    const std::function<int32_t(const std::string&)>& measure);
// The accounting text of the thread (nothing for a normative thread):
// included, excluded, or of an accounting category; true when any.
bool AccountingText(const THemGlobal& g, const HemThread& t, std::string& text);

// The one-line text of event `e` dragged, against the reference event `r`
// (kind 0: none): written into `buffer` with its terminator only when it
// fits into `length` bytes; else the buffer holds an empty text.
void DragTipText(const HemEvent& e, const HemEvent& r, char* buffer, size_t length);

// Pack text `id` when its conversions are exactly `expected` (one letter
// each, "%%" aside), else `fallback`.
std::string HemPackFormat(uint32_t id, std::string_view expected, const char* fallback);
