#pragma once
// The windows that show one train's information (the ASOUP windows, the
// thread history): each kind opens once per train, and a second request
// for that train goes to the open window.
#include <cstdint>
#include <string>
#include <vector>

class TrainInfoWnd {
 public:
  // Kinds of window.
  enum : int32_t { kAsoupTrainInfo = 0, kAsoupList = 1, kAsoupOperations = 2, kThreadHistory = 3 };

  // `trainText`: the identification text of the train-graph thread (empty
  // for none).
  TrainInfoWnd(const std::string& trainText, int32_t kind);
  virtual ~TrainInfoWnd();
  TrainInfoWnd(const TrainInfoWnd&) = delete;
  TrainInfoWnd& operator=(const TrainInfoWnd&) = delete;

  // Shows the thread (0: the one the window was opened for).
  virtual void ShowThread(uint16_t threadId) = 0;

  const std::string& TrainText() const { return trainText_; }
  int32_t Kind() const { return kind_; }

  // The windows in the order they were made.
  static const std::vector<TrainInfoWnd*>& Windows();
  // The first window of that train and kind, or none.
  static TrainInfoWnd* Find(const std::string& trainText, int32_t kind);
  // Hands the request to the open window of that train and kind (its
  // ShowThread with `threadId`): true when one took it, false when the
  // caller opens a new one.
  static bool ShowInOpenWindow(const std::string& trainText, int32_t kind, uint16_t threadId);

 private:
  std::string trainText_;
  int32_t kind_;
};
