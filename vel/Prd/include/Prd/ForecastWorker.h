#pragma once
// The forecast's worker thread: `StartForecastRun` hands fresh copies of
// the graph's threads to the one `TForecastThread` and wakes it; the run
// works on the copies alone and tells the GUI thread (message 1313 to the
// MDI client), whose `ForecastApplyResults` writes the results into the
// live graph (vel/Prd/README.md, "The worker").
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "platform/sync.h"

class THemGlobal;

#pragma pack(push, 1)
// One train's result. `events` is the handle of its event list in the
// thread object's store (1-based; 0 none): never an address.
struct ForecastResult {
  uint32_t events;
  int32_t threadValue;
  uint16_t binding;
  uint16_t ThId;
  int32_t number;  // -999999 none; negative: a normative train without a thread
  int32_t planKind;
  uint8_t flag;
  char index[14];
};
#pragma pack(pop)
static_assert(sizeof(ForecastResult) == 35);
constexpr int32_t kNoResultNumber = -999999;

// What a run did, for the trace line of its application.
struct ForecastRunSummary {
  int32_t start = 0;
  int32_t trains = 0;
  int32_t swaps = 0;
};

class TForecastThread {
 public:
  explicit TForecastThread(THemGlobal& g);
  // Stops the worker and joins it (bounded by its 100 ms wait).
  ~TForecastThread();
  TForecastThread(const TForecastThread&) = delete;
  TForecastThread& operator=(const TForecastThread&) = delete;

  // The result lists and their event lists (ForecastResult::events - 1).
  std::vector<ForecastResult> results;
  std::vector<ForecastResult> planned;
  std::vector<std::vector<HemEvent>> eventLists;
  uint32_t StoreEvents(std::vector<HemEvent> events);
  std::vector<HemEvent>* EventsOf(const ForecastResult& r);

  std::vector<uint16_t> removal;
  int32_t firstAdded = -1;
  std::vector<int32_t> candidates;
  std::vector<int32_t> asoupCandidates;
  ForecastRunSummary summary;

  // The working copies.
  Vect_thread ForecastRealThreads;
  Vect_thread ForecastAsoupThreads;
  int32_t start = 0;

  // Under the forecast lock.
  bool idle = true;
  std::atomic<bool> restartRequested{false};
  // Runs handed over and runs finished by the worker (for the tests'
  // waits and the progress).
  int32_t handedOver = 0;
  int32_t finished = 0;
  // The number of the run that the copies belong to; a result of another
  // number is stale.
  int32_t runNumber = 0;

  std::mutex lock;  // the forecast lock
  std::condition_variable finishedChanged;
  // Waits (up to `ms`) until `finished` reaches `count`.
  bool WaitFinished(int32_t count, int ms);

  // Hands a run over (the caller holds nothing).
  void HandOver(THemGlobal& g);
  // The progress: the run's items and the highest position reached.
  std::atomic<int32_t> itemCount{0};
  std::atomic<int32_t> highestPosition{0};

 private:
  void Run();
  THemGlobal& graph_;
  plat::Semaphore semaphore_{0, 1};
  std::atomic<bool> terminate_{false};
  std::thread worker_;
};

// How the worker reaches the rest of the program, set once by the start-up
// (vel/frame): the post of message 1313 to the MDI client, and the
// exchange's graph leader (a workstation that is not the leader forwards
// the request with a peer message of kind 23 instead).
struct ForecastLinks {
  bool (*postDone)(TForecastThread* thread) = nullptr;
  // True when another workstation leads the graph; then `leaderAddress`
  // says whether its address is known, and fills it.
  bool (*otherLeads)() = nullptr;
  bool (*leaderAddress)(uint32_t& address, uint16_t& port) = nullptr;
  void (*signalPeer)(uint32_t address, uint16_t port, int signal) = nullptr;
};
void SetForecastLinks(const ForecastLinks& links);
constexpr int kForecastRequestSignal = 23;

// The one entry of a forecast: forwards it to the leader, or hands a run to
// the game's worker (made on first use) when the graph's PREDICT option is
// on. GUI thread.
void StartForecastRun();
// The game's worker, or none before the first local start.
TForecastThread* ForecastThreadInstance();
bool ForecastWorkerIdle();
// Stops and joins the game's worker (the end of the game does it too).
void ForecastShutDown();
// GUI thread, on message 1313: writes a run's results into the live graph,
// or starts the run that was asked for meanwhile. A thread object that is
// not the game's worker is logged and ignored; answers whether results were
// written.
bool ForecastApplyResults(TForecastThread* thread);
// The run's last step (worker): the results of every forecast train.
void ForecastBuildResults(TForecastThread& thread);
// Takes the dispatcher's planned events of a real path off it before the
// run forecasts it (worker, on the copy).
void ForecastPrepareThread(TForecastThread& thread, HemThread& path);
