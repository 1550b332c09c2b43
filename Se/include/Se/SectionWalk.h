#pragma once
// A walk along the section chain passes each section at most once in each
// direction: a chain that closes on itself (a ring of track, or a markup
// whose neighbours lead back) ends the walk with a line in the error log
// instead of running for ever.
#include <set>
#include <utility>

#include "qzlib/error.h"
#include "recstore/engine.h"

class SectionWalkGuard {
 public:
  explicit SectionWalkGuard(const char* walk) : walk_(walk) {}
  // False (and logged once) when the step from `from` into `to` was made
  // before in this walk.
  bool Enter(recstore::DbAddr from, recstore::DbAddr to) {
    if (steps_.insert({from, to}).second) return true;
    if (!logged_) LogError("%s: участок %u пройден повторно, обход прерван", walk_, static_cast<unsigned>(to));
    logged_ = true;
    return false;
  }

 private:
  const char* walk_;
  std::set<std::pair<recstore::DbAddr, recstore::DbAddr>> steps_;
  bool logged_ = false;
};
