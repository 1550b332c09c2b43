/*
 * Keeps a list of the open train windows, which the constructor joins and the destructor leaves,
 * so that a request for a train and kind can reuse its window. The list holds plain pointers and
 * owns none of them.
 */
#include "Operator/TrainInfoWnd.h"

#include <algorithm>

namespace {

// The open windows, in the order they were made.
std::vector<TrainInfoWnd*>& TrainInfoWindows() {
  static std::vector<TrainInfoWnd*> windows;
  return windows;
}

}  // namespace

TrainInfoWnd::TrainInfoWnd(const std::string& trainText, int32_t kind) : trainText_(trainText), kind_(kind) {
  TrainInfoWindows().push_back(this);
}

TrainInfoWnd::~TrainInfoWnd() {
  std::vector<TrainInfoWnd*>& windows = TrainInfoWindows();
  if (auto it = std::find(windows.begin(), windows.end(), this); it != windows.end()) windows.erase(it);
}

const std::vector<TrainInfoWnd*>& TrainInfoWnd::Windows() { return TrainInfoWindows(); }

TrainInfoWnd* TrainInfoWnd::Find(const std::string& trainText, int32_t kind) {
  for (TrainInfoWnd* w : TrainInfoWindows())
    if (w->kind_ == kind && w->trainText_ == trainText) return w;
  return nullptr;
}

bool TrainInfoWnd::ShowInOpenWindow(const std::string& trainText, int32_t kind, uint16_t threadId) {
  // With several windows for the same text and kind, the one made first is used; false tells the
  // caller that none is open.
  TrainInfoWnd* open = Find(trainText, kind);
  if (!open) return false;
  open->ShowThread(threadId);
  return true;
}
