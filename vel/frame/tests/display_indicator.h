#pragma once
// A lock key's indicator lit on the X display that DISPLAY names, as the
// keyboard extension lets a client light one: the connection that lit it
// stays open while the object lives (a virtual display that loses its last
// client starts afresh with every indicator off), and the indicator goes
// out again with it.
#include <string>

namespace ft {

class LitDisplayIndicator {
 public:
  explicit LitDisplayIndicator(const std::string& name);
  ~LitDisplayIndicator();
  LitDisplayIndicator(const LitDisplayIndicator&) = delete;
  LitDisplayIndicator& operator=(const LitDisplayIndicator&) = delete;
  // Whether the display was reached and took the request.
  bool Lit() const { return lit_; }

 private:
  void* display_ = nullptr;
  unsigned long atom_ = 0;
  bool lit_ = false;
};

}  // namespace ft
