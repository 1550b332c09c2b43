#pragma once
// Red caps: the switches that must not be thrown by their buttons, listed
// per station with a version of each station's list.
//
// The lists live where the model runs (the server or a stand-alone
// workstation) and change there only through rpcsetRedCap (procedure 57
// of the model interface, Net/ModelInterface.h, with 58 to 61 beside it).
// A pupil's workstation keeps a copy that it refreshes by version
// (SyncStation). Station windows draw every red cap as a translucent red
// box with a red frame over its switch (DrawRedCap).
//
// A switch named N (its last character is the station character, whose
// value is the station number) is drawn by the station objects +N, -N and
// !N; the red cap is keyed by N. Everything here runs with the model lock
// held (the server routines through their frame, the GUI thread owns it).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Simulate/TimedCommandQueue.h"
#include "recstore/schema.h"
#include "wl/types.h"

namespace wl {
class TDC;
}

#pragma pack(push, 1)
// One red cap: the switch name (at most 12 characters and the end zero)
// and the mark used while a received list is merged, cleared once the item
// was drawn.
struct RedCapItem {
  char Name[13];
  int32_t Mark;
};
#pragma pack(pop)
static_assert(sizeof(RedCapItem) == 17);

// The longest switch name a red cap can carry.
inline constexpr size_t kRedCapNameMax = sizeof(RedCapItem::Name) - 1;
// The buffer with which a station's list is fetched first, and the largest
// one a fetch grows to.
inline constexpr int32_t kRedCapListBuffer = 512;
inline constexpr int32_t kRedCapListBufferMax = 1 << 20;

class RedCapList {
 public:
  // The process-wide list, empty with every version 0 until changed.
  static RedCapList& Instance();

  // The items of station 1..count in insertion order; none for any other
  // number.
  std::vector<RedCapItem>* Items(int station);
  // The station's version; 0 for a number outside 1..count.
  int32_t Version(int station) const;
  // Whether the station's list holds exactly the name (byte comparison).
  bool Holds(int station, const std::string& name) const;
  // Appends (mark 1) or erases the name; false when it was there already
  // (append), was not there (erase) or cannot be a red cap of the station.
  // Neither changes the version.
  bool Append(int station, const std::string& name);
  // Whether Append would take the name, changing nothing.
  bool HasRoomFor(int station, const std::string& name) const;
  bool Erase(int station, const std::string& name);
  // Raises the station's version by one.
  void RaiseVersion(int station);

  // The station's names one after the other, each with its end zero, as
  // many whole names as fit in `size` bytes; the bytes written.
  size_t CopyNames(int station, char* buffer, size_t size) const;
  // Makes the station's list exactly the received names (split at every
  // zero byte), keeping the order of the names that stay and appending the
  // new ones in received order; the rectangle of every red cap that goes or
  // comes is invalidated in the station's window.
  void Merge(int station, const char* bytes, size_t size);

  // A pupil's copy: when the version differs from the stored one, fetch
  // the station's list from the model and merge it, then store the version.
  // A list that may not have fitted the buffer is fetched again with a
  // larger one. A failed remote call keeps the old list and version, so the
  // next slice tries again.
  void SyncStation(int station, int32_t version);
  // SyncStation with the model's version for every station this
  // workstation shows.
  void SyncAllStations();

  // Forgets every red cap and version (with the station-element globals).
  void Clear();

 private:
  struct StationCaps {
    std::vector<RedCapItem> items;
    int32_t version = 0;
  };
  StationCaps* Slot(int station);
  const StationCaps* Slot(int station) const;

  // Index = station number; grown to the station count and one spare.
  std::vector<StationCaps> stations_;
};

// The rectangle of switch N in its station's logical units: over the
// positions of +N, -N and !N, 8 x the smallest x and y to 8 x the largest
// x + 9 and y + 8. Empty when +N or -N is missing, or !N is missing at a
// station of route-button mode 0.
wl::TRect SwitchRectangle(const std::string& name);

// Invalidates (with erase) the rectangle in logical units of the station's
// window, when the station has a window with a handle.
void InvalidateStationRect(int station, const wl::TRect& rect);

// Draws the station's red caps whose rectangles meet the paint rectangle
// (logical units of the station's drawing mapping, set on the context).
void DrawRedCap(wl::TDC& dc, int station, const wl::TRect& paint);

// The operator's commands on the switch named N: procedure 57 with action
// 0 or 1 (the local routine or the stub), then the text event to the fault
// journal; true when the red cap was set or removed. A failed remote call
// throws rpc::CallError, as the stubs do.
bool SetRedCapOnSwitch(const std::string& name);
bool RemoveRedCapFromSwitch(const std::string& name);

// The model's side of the commands, each with a dry run that changes
// nothing and answers as the command would (the command road's enablers):
// - procedure 57's routine: action 0 sets, 1 removes the red cap of the
//   switch named N; 1 when it did (or would);
int32_t RedCapChange(const char* name, int32_t action, int32_t* station, bool dryRun);
// - the mark (or unmark) of a switch (record address), a local one and a
//   pupil's alike: a mark needs a switch neither marked nor busy, an unmark
//   a marked one that no rolling unit stands on, and neither is done on a
//   switch trailed through; it queues the mark's timed command (45, 46)
//   for a minute later. 1 when it did (or would).
int32_t SwitchMarkChange(recstore::DbAddr sw, bool unmark, bool dryRun);
// Whether a throw (34..39) or a mark (45, 46) of the switch is queued.
bool SwitchBusy(recstore::DbAddr sw);
// Whether a queued timed command of the kind keeps its switch busy so.
bool KeepsSwitchBusy(TimedCommandKind kind);
