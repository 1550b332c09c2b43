/*
 * Hands out 16-bit thread ids that no registered enumerator reports as in use; 0 means that none
 * could be had. Next serves from a stock, either a free run counted upwards or a bitmap window
 * emptied from the top, and calls Refill once remaining_ has dropped to 0. Refill finds new stock
 * by bisecting the id space over what the enumerators report. The state is guarded by one registry
 * lock, which must be recursive because Next holds it while Refill takes it again.
 */
#include "Hem/Idtf.h"

#include <algorithm>
#include <mutex>

#include "qzlib/Qz_class.h"
#include "qzlib/error.h"

uint16_t Idtf_t::Next() {
  std::lock_guard<std::recursive_mutex> lock(qz_Vector::RegistryLock());
  if (remaining_ < 1 && !Refill()) return 0;
  // A nonzero next_ selects run mode. After id 0xFFFF it wraps to 0, but remaining_ reaches 0 in
  // the same call, so Refill runs before next_ is read again.
  if (next_ != 0) {
    const uint16_t id = next_;
    ++next_;
    --remaining_;
    return id;
  }
  // Bitmap mode: from the top of the window downwards.
  const int32_t k = remaining_ - 1;
  bitmap_.set(static_cast<size_t>(k));
  remaining_ = HighestClearBit() + 1;
  return static_cast<uint16_t>(windowBase_ + k);
}

int32_t Idtf_t::HighestClearBit() const {
  for (int32_t k = kWindow - 1; k >= 0; --k)
    if (!bitmap_.test(static_cast<size_t>(k))) return k;
  return -1;
}

bool Idtf_t::Refill() {
  std::lock_guard<std::recursive_mutex> lock(qz_Vector::RegistryLock());
  // The range under test is lo+1..hi.
  int32_t lo = 0, hi = 0xFFFF;
  bool firstPass = true;
  for (;;) {
    int32_t mid = (lo + hi) / 2;
    int32_t countLow = 0, countHigh = 0;
    std::bitset<kWindow> local;
    const bool bitmapMode = hi - lo <= kWindow;
    if (bitmapMode) {
      if (lo <= 0xFFFF - kWindow) {
        hi = lo + kWindow;
      } else {
        lo = 0xFFFF - kWindow;
        hi = 0xFFFF;
      }
      mid = (lo + hi) / 2;
    }
    for (ThreadIdEnumerator* e : enumerators_) {
      e->VisitIds(firstPass, [&](uint16_t f) {
        if (f == 0) return;
        if (f > mid && f <= hi) ++countHigh;
        if (f > lo && f <= mid) ++countLow;
        if (bitmapMode && f > lo && f <= hi) local.set(static_cast<size_t>(f - lo - 1));
      });
    }
    firstPass = false;
    if (bitmapMode) {
      int32_t i = 0;
      while (i < kWindow && local.test(static_cast<size_t>(i))) ++i;
      bitmap_.reset();
      if (i < kWindow) {
        for (int32_t j = 0; i + j < kWindow; ++j) bitmap_.set(static_cast<size_t>(j), local.test(static_cast<size_t>(i + j)));
        // Id hi and those above it are not handed out from this window.
        for (int32_t j = hi - lo - i - 1; j < kWindow; ++j) bitmap_.set(static_cast<size_t>(j));
        next_ = 0;
        windowBase_ = lo + i + 1;
        remaining_ = HighestClearBit() + 1;
      }
      if (i >= kWindow || remaining_ == 0) {
        // Every id of the last window is taken: the new thread is refused
        // and the program goes on without it.
        remaining_ = 0;
        next_ = 0;
        if (overflowReport_) LogError("%s", overflowReport_().c_str());
        LogError("Idtf_t = Overflow");
        return false;
      }
      return true;
    }
    int32_t count;
    // Ties keep the lower half: with no ids in use the first pass sets hi = 32767 and the stock is
    // 1..32767. With just id 5 in use it is 32768..65535.
    if (countLow > countHigh) {
      lo = mid;
      count = countHigh;
    } else {
      hi = mid;
      count = countLow;
    }
    if (count == 0) {
      remaining_ = hi - lo;
      next_ = static_cast<uint16_t>(lo + 1);
      return true;
    }
  }
}

// The pointer is kept, not owned: Refill calls through it until Unregister removes it. A second
// registration changes nothing.
void Idtf_t::Register(ThreadIdEnumerator* e) {
  std::lock_guard<std::recursive_mutex> lock(qz_Vector::RegistryLock());
  if (std::find(enumerators_.begin(), enumerators_.end(), e) == enumerators_.end())
    enumerators_.insert(enumerators_.begin(), e);
}

void Idtf_t::Unregister(ThreadIdEnumerator* e) {
  std::lock_guard<std::recursive_mutex> lock(qz_Vector::RegistryLock());
  auto it = std::find(enumerators_.begin(), enumerators_.end(), e);
  if (it != enumerators_.end()) enumerators_.erase(it);
}

void Idtf_t::ForgetRange() {
  std::lock_guard<std::recursive_mutex> lock(qz_Vector::RegistryLock());
  remaining_ = 0;
  next_ = 0;
}
