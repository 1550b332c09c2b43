#pragma once
// The link to a layout driver process over a local socket: a thread that
// connects (and reconnects after a loss, every half second), reads the
// driver's lines through the bounded reader, applies each report to the
// registry and queues its timed commands, and sends the game second and the
// lines given to Send. A lost link is logged; the model goes on, and units
// frozen for the layout wait for their time-out.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class LayoutRegistry;
class TimedCommandQueue;
class GameClock;

class LayoutLink {
 public:
  LayoutLink(std::string socketPath, LayoutRegistry& registry, TimedCommandQueue& queue, GameClock& clock);
  ~LayoutLink();
  LayoutLink(const LayoutLink&) = delete;
  LayoutLink& operator=(const LayoutLink&) = delete;

  void Send(const std::string& line);
  bool Connected() const { return fd_.load() >= 0; }

 private:
  void Run();
  void Line(const std::string& line);

  const std::string path_;
  LayoutRegistry& registry_;
  TimedCommandQueue& queue_;
  GameClock& clock_;
  std::atomic<bool> stop_{false};
  std::atomic<int> fd_{-1};
  std::mutex writeLock_;
  std::thread thread_;
};

// Handles the bytes of one line from a driver: a report applied to the
// registry and queued, due at `due` (the game clock's second when the
// report came; below 0: the simulated second now), anything else logged and
// dropped.
void HandleLayoutLine(const std::string& line, LayoutRegistry& registry, TimedCommandQueue& queue, int32_t due);
