#pragma once
// The layout binding of one model-memory index: the layout elements bound
// to a station object's state byte.
#include <cstdint>

class LayoutBinding {
 public:
  explicit LayoutBinding(int32_t index) : index_(index) {}
  // One of the bound layout elements throws its element (a switch) itself.
  bool ThrowsItself() const;
  // The value goes to the bound elements' throw operation when one throws
  // its element itself, else to their value operation.
  void SetValue(int32_t value) const;
  int32_t Index() const { return index_; }

 private:
  int32_t index_;
};
