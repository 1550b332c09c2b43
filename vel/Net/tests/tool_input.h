#pragma once
// For the test tools driven through their stdin (nx_peer, nx_pupil): the
// lines read on a thread of their own, taken by the tool's GUI loop between
// two pumps, so that a blocking read never holds the window messages up;
// and the connection notices posted to the tool's window.
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "Net/NxConn.h"
#include "wl/window.h"

namespace nxtool {

class StdinLines {
 public:
  // Starts the reader; it ends with the input.
  void Start() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(line);
      }
      std::lock_guard<std::mutex> guard(lock_);
      ended_ = true;
    }).detach();
  }
  // The lines read since the last call; `ended` once the input closed.
  std::deque<std::string> Take(bool& ended) {
    std::deque<std::string> out;
    std::lock_guard<std::mutex> guard(lock_);
    out.swap(lines_);
    ended = ended_;
    return out;
  }

 private:
  std::mutex lock_;
  std::deque<std::string> lines_;
  bool ended_ = false;
};

// Posts a copy of the notice to `window`; the copy goes with the message,
// and is freed when the message cannot be delivered. False when it was not
// posted.
inline bool PostNotice(wl::THandle window, uint32_t message, const NxConnNotice& notice) {
  auto* copy = new NxConnNotice(notice);
  auto undelivered = [](wl::LPARAM l) { delete reinterpret_cast<NxConnNotice*>(l); };
  if (wl::PostMessage(window, message, 0, reinterpret_cast<wl::LPARAM>(copy), undelivered)) return true;
  delete copy;
  return false;
}

}  // namespace nxtool
