#pragma once
// The automatic joining (склейка): threads of the executed graph that end on
// a span (their unit was lost to tracking) are combined with threads that
// begin on the same span a little later and reach the next station.
//
// `StartAnalizeTrainInfo` (GUI thread) copies vReal into the analysis's own
// copy and starts a worker, which cuts every thread of the copy into
// passages of stations and spans, numbers them into groups between the
// complete passages of each place and direction, and pairs the lost and
// found passages of a group. The worker then posts message 1315 with the
// object to the main window (the poster below) and waits; the handler,
// `ApplyTrainAnalysis`, runs `CAnalizeTrainInfo::ApplyJoins` on the GUI
// thread, which combines each pair whose two threads still hold, in the
// live graph, the events the copy held (the threads are found again by
// ThId), and lets the worker end.
//
// The worker reads nothing but its copy. The GUI waits at most 5 s for the
// worker's end; a worker that does not end by then is left detached (it
// owns a share of its object) and logged.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Hem/Idtf.h"
#include "Hem/VectThread.h"

class THemGlobal;

inline constexpr uint32_t kMsgTrainAnalysisDone = 1315;

// Passage codes.
enum : int32_t {
  kPassageComplete = 1,  // station events at both ends
  kPassageFound = 2,     // begins on the span, ends at a station
  kPassageLost = 4,      // begins at a station, ends on the span
};

struct CAnalizePassage {
  int32_t group = 0;
  int32_t thread = -1;  // index in the analysis copy
  int32_t first = -1, last = -1;
  int32_t code = 0;
  int32_t partner = -1;  // index of the matched passage in the same list
};

struct CAnalizePlace {
  int32_t a = 0, b = 0;
  int32_t kind = 0;  // 0 a stay at station a (a = b), 1 a run over the span a-b
  std::vector<CAnalizePassage> lists[2];  // a->b, b->a
  int32_t groups[2] = {0, 0};
};

class CAnalizeTrainInfo : public std::enable_shared_from_this<CAnalizeTrainInfo> {
 public:
  CAnalizeTrainInfo();
  virtual ~CAnalizeTrainInfo();
  CAnalizeTrainInfo(const CAnalizeTrainInfo&) = delete;
  CAnalizeTrainInfo& operator=(const CAnalizeTrainInfo&) = delete;

  // The worker's body: collect, number, match, then hand over to the GUI.
  virtual void Run();
  // GUI thread: combines the pairs whose threads did not change since the
  // copy, then lets the worker end and ends the analysis.
  void ApplyJoins(THemGlobal& g);

  // The steps of Run, each over the copy and the place list.
  void Collect();
  void NumberGroups();
  void Match();

  // The moment of a passage: its entry (first event) for complete and lost
  // passages, its arrival (last event) for found ones.
  int32_t Moment(const CAnalizePassage& p);

  Idtf_t copyIds;
  Vect_thread copy{copyIds};
  std::vector<CAnalizePlace> places;  // sorted by (a, b) after Collect

  // What the application did.
  int32_t lost = 0, found = 0, combined = 0;

  // Worker side of the hand-over.
  void StartWorker();
  // Lets the worker go on past its wait and waits at most `ms` for its end;
  // false (the worker left detached) when it did not end.
  bool FinishWorker(int ms);
  // The worker ended without handing over (the post failed).
  bool Abandoned();

 private:
  void WorkerBody();
  std::thread worker_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool waitForClose_ = false;  // the event "ATI_wait_for_close"
  bool ended_ = false;
  bool posted_ = false;
};

// Starts an analysis unless one runs or vReal has no threads (GUI thread).
void StartAnalizeTrainInfo();
// The handler of message 1315: an object that is not the running analysis
// is logged and ignored; true when it was applied.
bool ApplyTrainAnalysis(CAnalizeTrainInfo* info);
// The running analysis of the game in hand (null when none).
CAnalizeTrainInfo* RunningTrainAnalysis();

// The post of message 1315 to the main window, installed once by the
// start-up; false when the message could not be posted.
void SetTrainAnalysisPoster(bool (*post)(CAnalizeTrainInfo* info));
bool TrainAnalysisPosterInstalled();

// The analyses of the game in hand: runs applied, lost and found passages
// seen and pairs combined (the summary of an unattended run).
struct HemJoiningTotals {
  int32_t runs = 0, lost = 0, found = 0, combined = 0;
};
HemJoiningTotals HemJoiningCounts();
// The totals as one trace line "Automatic joining: ...".
void TraceJoiningTotals();
