#pragma once
// The copy dialog of the black box (template 136): copies a time range of
// the running workstation's ring into a black-box file of its own, one
// block at a time in idle time, so that the workstation keeps running. The
// target is a valid black box after every block written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BlackBox/BlackBoxFile.h"
#include "wl/rpcdialog.h"

namespace wl {
class TDateTimePicker;
class TEdit;
class TShadeGauge;
class TStatic;
}  // namespace wl

class TCopyBBXDialog : public TRpcDialog {
 public:
  // `source` is the recorder copied from (the process-wide one by default).
  TCopyBBXDialog(wl::TWindow* parent, BlackBox* source = nullptr, wl::TModule* module = nullptr);
  ~TCopyBBXDialog() override;

  // The range as stamps and the target path (narrow form), for a copy
  // started without the operator.
  void SetRange(int32_t from, int32_t to, const std::string& target);
  // Called once a copy run by a hidden dialog ends, copied or not, with
  // the target path.
  void SetFinished(std::function<void(const std::string& target)> finished) { finished_ = std::move(finished); }

  void SetupWindow() override;
  bool IdleAction(long idleCount) override;
  void CmBrowse();
  void CmStart();
  void CmStop();

  // Copies the next block; false when none was copied.
  bool CopyOneBlock();
  bool Copying() const { return count_ > 0; }
  int32_t BlocksLeft() const { return count_; }
  int32_t BlocksInAll() const { return total_; }

  DECLARE_RESPONSE_TABLE(TCopyBBXDialog)

 private:
  bool Modal() const;
  int Ask(uint32_t text, unsigned type);
  void Refuse(uint32_t text, unsigned icon);
  bool SourceRange(int32_t& oldest, int32_t& newest);
  bool MakeTargetFolder(const std::string& path);
  void ShowProgress(int value, const std::string& caption);
  void EndProgress();
  void FinishHidden();

  BlackBox* source_;
  std::unique_ptr<BlackBox> target_;
  std::string targetPath_;
  wl::TDateTimePicker* from_;
  wl::TDateTimePicker* to_;
  wl::TStatic* oldestText_;
  wl::TStatic* newestText_;
  wl::TStatic* placeholder_;
  wl::TEdit* path_;
  wl::TShadeGauge* gauge_ = nullptr;
  bool rangeGiven_ = false;
  int32_t givenFrom_ = 0, givenTo_ = 0;
  std::string givenPath_;
  std::function<void(const std::string&)> finished_;
  bool handedOn_ = false;
  int32_t next_ = 0;   // source ring index of the next block to copy
  int32_t count_ = 0;  // blocks still to read
  int32_t total_ = 0;
};

// Runs the copy dialog modally over the process-wide recorder.
void RunCopyBBXDialog(wl::TWindow* parent);
// The heartbeat the watchdog reads, refreshed at each idle turn of a copy;
// wired in by the shell (unset: nothing).
void SetCopyBBXHeartbeat(void (*refresh)());
