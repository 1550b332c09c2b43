#pragma once
// A report list view of the program's window layer, read by its handle:
// from the program itself or from a component library that carries its own
// copy of the layer (both copies show their windows in the one toolkit, so
// the library finds the program's list there by the program's handle tag).
// Read only; texts come in the interface code page, cut to the buffer.
#include <memory>

#include "wl/types.h"

namespace wl {

class TProgramListView {
 public:
  // Not attached when no list view of the program has this handle.
  explicit TProgramListView(THandle handle);
  ~TProgramListView();
  TProgramListView(const TProgramListView&) = delete;
  TProgramListView& operator=(const TProgramListView&) = delete;

  bool IsAttached() const;
  int GetColumnCount() const;
  int GetItemCount() const;
  // Copy at most size - 1 characters and a terminating NUL into `buffer`
  // (nothing when size < 1) and answer the count copied; a column or item
  // the list does not have gives the empty text.
  int GetColumnHeader(int column, char* buffer, int size) const;
  int GetItemText(int item, int column, char* buffer, int size) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wl
