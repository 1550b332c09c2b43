#pragma once
// The logic-fault database synchroniser: a thread that owns the database
// client (com/LogicFaultDb.h), registers this workstation, sends a start
// record, then every queued event as it arrives, and a stop record at the
// end; and the periodic clearing of old records.
//
// What the thread would read of the settings (the connection-parameters
// path, the module name, the station list) is read by Start on the GUI
// thread, and the KTS controller and the event queue are made there too,
// before the thread runs: no reader of the game's slots meets them half
// made. The settings table and the queue are ended by StopLgkSynchroniser
// after the thread has been joined, never under their users.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class LgkEventQueue;

class LogicFaultDBSynhronizer {
 public:
  LogicFaultDBSynhronizer() = default;
  ~LogicFaultDBSynhronizer();
  LogicFaultDBSynhronizer(const LogicFaultDBSynhronizer&) = delete;
  LogicFaultDBSynhronizer& operator=(const LogicFaultDBSynhronizer&) = delete;

  // Reads what the thread needs, makes the controller and the queue and
  // starts the thread.
  void Start();
  // Asks the thread to end; it leaves its loop at once, sends the stop
  // record and ends. Then waits for it.
  void TerminateAndJoin();
  // The id the client's registration gave; 0 before it or without a client.
  int32_t ClientId() const { return clientId_.load(); }
  // 1 when the thread ended through its stop record, 0 when the client
  // could not be created; -1 while it runs or before it started.
  int32_t Result() const { return result_.load(); }

 private:
  void Run();

  std::string connectionPath_;  // 1251
  std::string compositionPath_;
  std::string moduleName_;
  std::string stationList_;
  LgkEventQueue* queue_ = nullptr;  // the game's; it outlives the thread
  std::thread thread_;
  std::atomic<bool> terminate_{false};
  std::atomic<int32_t> clientId_{0};
  std::atomic<int32_t> result_{-1};
};

// The game's synchroniser: StartLgkSynchroniser makes and starts it (the
// start-up, with [dbLGK] "connect" on, after the settings table);
// StopLgkSynchroniser ends it, then the settings table and the queue.
void StartLgkSynchroniser();
void StopLgkSynchroniser();
LogicFaultDBSynhronizer* LgkSynchroniserOfGame();
// The start-up of the logic-fault control: the stations' KTS states for
// every run; with [dbLGK] "connect" on, the settings table loaded and the
// synchroniser started.
void StartLogicFaultControl(bool connect);
// The client id of the game's registration (0 without one).
int32_t LgkClientId();

// The periodic clearing: a client of its own connects and removes the
// records older than `hours`; the result of the creation when it fails,
// else that of the release.
int32_t LgkDatabaseClear(int32_t hours);
