#pragma once
// The views of one fault's protocol: `TListFaultEventView`, the list of
// its journal entries and calls (a sender row and a recipient row each),
// which reloads whenever the fault's protocol changes anywhere in the game;
// and the completed-fault view `CFaultCompletedViewDialog` that shows how a
// finished fault was repaired. They read the protocol only through the
// model interface's fault procedures, locally or from the server.
#include <cstdint>
#include <string>
#include <vector>

#include "Lgk/FaultRecords.h"
#include "Net/FaultListRenewal.h"
#include "wl/listview.h"

// An entry of the view: the event's record and its text (at most 500
// characters).
struct FaultEventEntry {
  FaultEventRecord record{};
  std::string text;
};

// The duty column of a row: "ДСП" when the name is the station duty
// officer's built-in name ([настройка] "ФамилияДСП", default "Дежурный",
// compared over 9 bytes) or "Преподаватель"; otherwise the duty's short
// name.
std::string EventDutyText(const DutyRecord& duty, const char* name, size_t nameSize);
// A game second as local time in the strftime format (at most 15 characters).
std::string GameTimeText(int32_t second, const char* format);

class TListFaultEventView : public wl::TListViewSpec, public TRenewListMess {
 public:
  // Takes over the dialog's control `resourceId`; its column widths are
  // kept under `registryName`.
  TListFaultEventView(int32_t faultKey, wl::TWindow* parent, int resourceId, const std::string& registryName);

  // Shows another fault: rows and entries are dropped.
  void SetFault(int32_t faultKey);
  // Reads the events added since the last reading (the whole protocol
  // again when it shrank), then rebuilds the rows; with `scroll` the last
  // row is made visible.
  void Refresh(bool scroll);
  // The fault's protocol changed: a view of that fault reloads.
  void Renewal(int32_t faultKey) override;

  const std::vector<FaultEventEntry>& Entries() const { return entries_; }
  int32_t EventsRead() const { return read_; }

 protected:
  void SetupWindow() override;

 private:
  void Load();
  void Clear();
  int32_t read_ = 0;
  std::vector<FaultEventEntry> entries_;
};

// The repair lines of a finished fault: every crew report (code B 8) as
// "%H:%M:%S <text>" with its event index, then, for a status of 6 or more,
// the outcome with index -1.
struct RepairLine {
  std::string text;
  int32_t eventIndex;
};
std::vector<RepairLine> FaultRepairLines(int32_t faultKey);

// The completed-fault view, modal; its result (935 closed, -1 not made).
// It closes at once unless the fault is finished (status above 6) or the
// protocol debug setting is on.
int RunFaultCompletedView(wl::TWindow* parent, int32_t faultKey);
