#pragma once
// The model memory: one state byte per station element, addressed by the
// element's state index (its HARD_POS). Each station owns a contiguous slice
// of indices; index 0 is never used by an element.
//
// State byte: bits 0..6 the state code (bits 0 and 1 only for switch
// elements), 0x20 fetch again from the source, 0x40 redraw mark, 0x80 blink.
// Whether a state changed is decided under kStateCompareMask.
//
// No lock of its own: the GUI thread, or a thread inside CNetFuncSync,
// holds the model lock whenever it touches the memory.
#include <cstdint>
#include <vector>

#include "qzlib/GameSlots.h"

inline constexpr uint8_t kStateFetchAgain = 0x20;
inline constexpr uint8_t kStateRedrawMark = 0x40;
inline constexpr uint8_t kStateBlink = 0x80;
inline constexpr uint8_t kStateCompareMask = 0xBF;

class ModelMemory {
 public:
  // The arrays a view may be bound to.
  enum class Array : uint8_t { Processed, Live, Painted, Display, Tracking };

  static ModelMemory& Instance();

  // Number of state indices (N); every array has exactly N entries.
  uint32_t Count() const { return count_; }
  // Grows every array to hold index `index` (taken as unsigned 16-bit);
  // nothing when it is below the count. New entries are 0.
  void GrowToHold(uint32_t index);
  // Every array gets exactly `n` entries (taken as unsigned 16-bit plus
  // one: at most 65536); the blink list stays as it is.
  void SetCount(uint32_t n);
  // Back to the empty memory of the start (views on their arrays).
  void Clear();

  bool Contains(int64_t index) const { return index >= 0 && index < static_cast<int64_t>(count_); }

  std::vector<uint8_t>& Processed() { return processed_; }
  std::vector<uint8_t>& Live() { return live_; }
  std::vector<uint8_t>& Painted() { return painted_; }
  std::vector<uint8_t>& Display() { return display_; }
  std::vector<uint8_t>& BitCounts() { return bits_; }
  std::vector<uint8_t>& Tracking() { return tracking_; }
  // The element addresses and the repeaters' masters by index. The
  // writable access counts as a change of either (see LinkVersion).
  std::vector<uint32_t>& RecordAddresses() { return ++linkVersion_, addresses_; }
  std::vector<uint32_t>& Repeaters() { return ++linkVersion_, repeaters_; }
  const std::vector<uint32_t>& RecordAddresses() const { return addresses_; }
  const std::vector<uint32_t>& Repeaters() const { return repeaters_; }
  // The master a repeater at `index` repeats (its alias index); 0 for an
  // element that repeats none and for an index beyond the table.
  uint32_t RepeaterMaster(int32_t index) const {
    return index > 0 && static_cast<size_t>(index) < repeaters_.size() ? repeaters_[static_cast<size_t>(index)] : 0;
  }
  // Changes whenever the addresses or the repeaters may have changed: what
  // is worked out from them may be kept while it stays the same.
  uint64_t LinkVersion() const { return linkVersion_; }
  std::vector<uint8_t>& ExportFlags() { return export_; }
  std::vector<uint8_t>& ArrayOf(Array a);

  // The three views: through the state view all other code reads states
  // (normally the processed states), the live view (live states) and the
  // paint view (painted states).
  uint8_t StateOf(uint32_t index) { return index < count_ ? ArrayOf(stateView_)[index] : 0; }
  std::vector<uint8_t>& StateView() { return ArrayOf(stateView_); }
  std::vector<uint8_t>& LiveView() { return ArrayOf(liveView_); }
  std::vector<uint8_t>& PaintView() { return ArrayOf(paintView_); }
  void BindViews(Array state, Array live, Array paint);
  void RestoreViews() { BindViews(Array::Processed, Array::Live, Array::Painted); }

  // The state write path of a state that comes from outside the program's
  // own model (a peer, a command): an index outside the memory is logged
  // and refused (false), never written.
  bool WriteLiveState(int64_t index, uint8_t state);
  // The live states copied into the processed, painted and display states.
  void CopyLiveToOthers();

  // The master of an index: the end of its repeater chain (an entry above 0
  // and below the count moves on).
  uint32_t MasterOf(uint32_t index) const;

  // Blink list.
  void SetBlink(uint16_t index, bool on);
  void FollowBlink(uint16_t index, uint16_t master);
  bool IsBlinking(uint16_t index) const;
  const std::vector<uint16_t>& BlinkList() const { return blink_; }

 private:
  void Resize(uint32_t n);

  uint32_t count_ = 0;
  std::vector<uint8_t> processed_, live_, painted_, display_, bits_, tracking_, export_;
  std::vector<uint32_t> addresses_, repeaters_;
  uint64_t linkVersion_ = 0;
  std::vector<uint16_t> blink_;
  Array stateView_ = Array::Processed, liveView_ = Array::Live, paintView_ = Array::Painted;
};

// The model memory of the game in hand: *kModelMemorySlot.
inline constinit const GameSlot<ModelMemory> kModelMemorySlot("model memory");
