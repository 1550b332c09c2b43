#pragma once
// For the test tools driven through their stdin (nx_peer, nx_pupil): the
// lines read on a thread of their own, taken by the tool's GUI loop between
// two pumps, so that a blocking read never holds the window messages up.
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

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

}  // namespace nxtool
