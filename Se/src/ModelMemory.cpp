/*
 * Holds the model's state as parallel arrays with one entry per element index, resized together so
 * that an index below the count is valid in each. Callers reach the states through views, which
 * BindViews points at particular arrays. A repeater table links an index to the one it repeats,
 * and a separate list names the blinking indexes.
 */
#include "Se/ModelMemory.h"

#include <algorithm>

#include "qzlib/error.h"

ModelMemory& ModelMemory::Instance() { return *kModelMemorySlot; }

void ModelMemory::Resize(uint32_t n) {
  for (std::vector<uint8_t>* a : {&processed_, &live_, &painted_, &display_, &bits_, &tracking_, &export_}) a->resize(n, 0);
  addresses_.resize(n, 0);
  repeaters_.resize(n, 0);
  count_ = n;
  ++linkVersion_;
}

void ModelMemory::GrowToHold(uint32_t index) {
  // The index is cut to 16 bits, so 0x10005 counts as 5 and the arrays never grow beyond 0x10000
  // entries here.
  index &= 0xFFFF;
  if (index < count_) return;
  Resize(index + 1);
}

void ModelMemory::SetCount(uint32_t n) { Resize(std::min<uint32_t>(n, 0x10000)); }

void ModelMemory::Clear() {
  Resize(0);
  blink_.clear();
  RestoreViews();
}

std::vector<uint8_t>& ModelMemory::ArrayOf(Array a) {
  switch (a) {
    case Array::Processed: return processed_;
    case Array::Live: return live_;
    case Array::Painted: return painted_;
    case Array::Display: return display_;
    case Array::Tracking: return tracking_;
  }
  return processed_;
}

void ModelMemory::BindViews(Array state, Array live, Array paint) {
  stateView_ = state;
  liveView_ = live;
  paintView_ = paint;
}

bool ModelMemory::WriteLiveState(int64_t index, uint8_t state) {
  // The signed 64-bit parameter lets a negative index be refused instead of wrapping round to a
  // large valid-looking one.
  if (index <= 0 || index >= static_cast<int64_t>(count_)) {
    LogError("Состояние объекта [%lld] вне памяти модели (%u) отклонено", static_cast<long long>(index), count_);
    return false;
  }
  LiveView()[static_cast<size_t>(index)] = state;
  return true;
}

void ModelMemory::CopyLiveToOthers() {
  processed_ = live_;
  painted_ = live_;
  display_ = live_;
}

uint32_t ModelMemory::MasterOf(uint32_t index) const {
  // The load refuses chains longer than one step; the bound only guards a
  // table that a restored game brought in.
  for (uint32_t steps = 0; index < count_ && steps <= count_; ++steps) {
    // With repeaters_[7] = 3 and repeaters_[3] = 0, index 7 leads to 3 and stops there.
    const uint32_t next = repeaters_[index];
    if (next == 0 || next >= count_) break;
    index = next;
  }
  return index;
}

void ModelMemory::SetBlink(uint16_t index, bool on) {
  auto it = std::find(blink_.begin(), blink_.end(), index);
  // An index is added only when absent, so erasing one entry is enough to stop its blinking.
  if (on && it == blink_.end()) blink_.push_back(index);
  if (!on && it != blink_.end()) blink_.erase(it);
}

void ModelMemory::FollowBlink(uint16_t index, uint16_t master) { SetBlink(index, IsBlinking(master)); }

bool ModelMemory::IsBlinking(uint16_t index) const {
  return std::find(blink_.begin(), blink_.end(), index) != blink_.end();
}
