#pragma once
// The telecontrol input of the station windows: code keys (one to four
// objects clicked in a row choose a command of the current station's
// table), a click on a switch that asks for its plus or minus command, a
// click on a station cell that makes that station current, the command
// bound to a clicked object, and the confirmation that stands between a
// chosen command and its execution.
#include <cstdint>
#include <string>

#include "Tu/TuSystem.h"
#include "wl/types.h"

class CommandRoad;
namespace wl {
class TWindow;
}

// The cursors of the code-key input (0: the arrow).
inline constexpr int kTuCursorIncompleteMark = 24007;
inline constexpr int kTuCursorForward = 24004;
inline constexpr int kTuCursorBackward = 24003;
inline constexpr int kTuCursorOther = 24005;

// The keys clicked so far in one station window; all zero is idle.
struct TuCodeKeyState {
  int32_t count = 0;
  uint32_t keys[4] = {};
  void Clear() { *this = TuCodeKeyState{}; }
};

// What the telecontrol input needs of a station window.
class TuStationView {
 public:
  virtual ~TuStationView() = default;
  // The station of the window (1-based) and the cell under the mouse.
  virtual int TuStationNumber() const = 0;
  virtual wl::TPoint TuMouseCell() const = 0;
  // The mouse in screen co-ordinates (where confirmations open).
  virtual wl::TPoint TuMouseScreenPoint() const = 0;
  virtual CommandRoad& TuRoad() = 0;
  virtual TuCodeKeyState& TuKeys() = 0;
  // The window's cursor: a cursor id, 0 the arrow.
  virtual void TuSetCursor(int cursor) = 0;
  virtual void TuRefresh() = 0;
  virtual wl::TWindow* TuWindow() = 0;
};

// A click on the window's picture (click kind 0 a press, 1 a release):
// a station cell selects its station, another cell's object is the next
// code key. Only while telecontrol is ready and option 27 is on.
void TuStationClick(TuStationView& view, int clickKind);

// One step of the code-key input; object 0 resets the state.
void TuCodeKey(TuStationView& view, uint32_t object, int clickKind, bool flag);

// The operator's key names of a station picture (telecontrol off, the
// telesignal keys, the command windows); true when handled.
bool TuKeyCommand(TuStationView& view, int clickKind, const std::string& name);

// The confirmation a command wants: 0 the confirmation window, 1 the
// responsible-command window, 2 the Neva window, 3 the Don window, 4 other.
int TuConfirmKind(const TuSystem& system, const TuCommand& record, const char* name, uint32_t object);

// Asks for the confirmation a command wants: 0 nothing to do, 10 execute,
// 100 a responsible command released, another value the command kind
// chosen in the window.
int ConfirmTuCommand(wl::TWindow* parent, uint32_t object, wl::TPoint point, int32_t offset, int32_t station,
                     const TuCommand& record);

// The cursor for a first key object, 0 none.
int TuCursorForObject(uint32_t object);

// The text without its last character when that is 'd' or one of the
// marks 0x95, 0xB0, 0xB7; empty when it does not fit in `capacity` - 1.
std::string StripCommandMark(const std::string& text, size_t capacity);

// The station [подмена] puts in place of `n`, or `n`.
int32_t SubstituteStation(int32_t n);

// The command bound to a clicked object (or to a "tu_" lamp that stayed
// lit): run when the object's state is 1, after the confirmation when
// option 29 is on. `view` is the window it was clicked in, if any.
void ExecuteObjectTuCommand(CommandRoad& road, uint32_t object, TuStationView* view);

// Steps the current station of a window of the overview (code 701..798)
// to the next telecontrol station (or the previous one).
void SelectNextTuStation(int32_t windowStationCode, bool backwards);
