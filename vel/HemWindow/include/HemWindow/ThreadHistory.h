#pragma once
// The thread history (template 2231): the timetable the train has run over
// all its threads within twelve hours of its last fact event, and on the
// second tab its stations and the spans between them with the normative
// and actual running times. Modeless; it follows the train (its index text
// and reference time), finds its threads by ThId at every rebuild and
// rebuilds every 10 s.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Operator/TrainInfoWnd.h"
#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TListView;
class TTabControl;
}  // namespace wl

inline constexpr unsigned kDialogThreadHistory = 2231;
inline constexpr unsigned kThreadHistoryTimer = 30;
inline constexpr unsigned kThreadHistoryPeriodMs = 10000;

class TThreadHistory : public TRpcDialog, public TrainInfoWnd {
 public:
  TThreadHistory(wl::TWindow* parent, THemGlobal& graph, uint16_t threadId, unsigned resId = kDialogThreadHistory,
                 wl::TModule* module = nullptr);
  ~TThreadHistory() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  // Another thread of the train: the caption, index text and reference time
  // from it, the lists rebuilt (a thread not in vReal or without fact
  // events changes nothing).
  void ShowThread(uint16_t threadId) override;
  // The lists from the train's threads found now; kept when none is found.
  void Rebuild();
  // Tab 0 the timetable, tab 1 the stations and spans.
  void ShowTab();
  void EvTimer(unsigned timerId) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void CmClose();
  // The timetable printed, titled by the history's name.
  void CmPrint();

  uint16_t ThreadId() const { return id_; }
  time_t Reference() const { return reference_; }
  int32_t Rebuilds() const { return rebuilds_; }
  // The lines last written to the debug trace.
  const std::string& TracedText() const { return traced_; }

  DECLARE_RESPONSE_TABLE(TThreadHistory)

 private:
  // A station row selected: the spans that end there; a span row: its two
  // stations.
  void CoupleStation(int row);
  void CoupleSpan(int row);

  THemGlobal& graph_;
  uint16_t id_;
  std::string index_;
  time_t reference_ = 0;
  wl::TTabControl* tabs_;
  wl::TListView* timetable_;
  wl::TListView* stations_;
  wl::TListView* spans_;
  struct SpanEntry {
    int32_t laterEsr, earlierEsr;
    int row;
    uint16_t threadId;
    uint32_t itemData;
  };
  std::vector<SpanEntry> spanEntries_;
  bool coupling_ = false;
  bool timer_ = false;
  int32_t rebuilds_ = 0;
  std::string traced_;  // the timetable as last written to the trace
};

// Opens the history of the train of vReal's thread `threadId`, or switches
// the history already open for that train to it; none for a thread not in
// vReal.
TThreadHistory* OpenThreadHistory(wl::TWindow* parent, THemGlobal& graph, uint16_t threadId);
