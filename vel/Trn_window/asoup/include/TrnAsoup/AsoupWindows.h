#pragma once
// The modeless windows that show the stored ASOUP messages of one train,
// known by its train index (the first 14 characters select the messages):
// the message list `ASOUPlist` (template 114) and the operation list
// `CASOUP_TrainOperationList` (template 69). One window of each kind per
// train index: asking again refreshes the open one. Each keeps its own copy
// of the train's messages, taken at each refresh. GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Operator/UnitDialogBase.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

class AsoupMessage;
namespace wl {
class TListWindowEx;
}

// A window's copy of one stored message.
struct AsoupSnapshotEntry {
  int32_t time = 0;
  std::shared_ptr<AsoupMessage> message;
};

class ASOUPlist : public TRpcDialog, public TRegPosSaveWindow, public TrainInfoWnd {
 public:
  ASOUPlist(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber);
  ~ASOUPlist() override;

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  // The refresh: a new copy of the train's messages, the rows sorted by the
  // class-wide column and direction.
  void ShowThread(uint16_t threadId) override;

  // The sort shared by every message list; not reset when one opens.
  static int SortColumn();
  static int SortDirection();

  const std::vector<AsoupSnapshotEntry>& Snapshot() const { return snapshot_; }

  DECLARE_RESPONSE_TABLE(ASOUPlist)
 public:
  void CmClose();
  void CmPrint();

 private:
  void ColumnClicked(int column);
  void FillRows();
  void ShowContent();

  std::string numberText_;
  std::vector<AsoupSnapshotEntry> snapshot_;
  wl::TListWindowEx* list_;
  wl::TListWindowEx* content_;
  bool deletePosted_ = false;
};

class CASOUP_TrainOperationList : public TRpcDialog, public TRegPosSaveWindow, public TrainInfoWnd {
 public:
  CASOUP_TrainOperationList(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void ShowThread(uint16_t threadId) override;

  const std::vector<AsoupSnapshotEntry>& Snapshot() const { return snapshot_; }

  DECLARE_RESPONSE_TABLE(CASOUP_TrainOperationList)

 private:
  int32_t trainNumber_;
  std::vector<AsoupSnapshotEntry> snapshot_;
  wl::TListWindowEx* list_;
  bool deletePosted_ = false;
};

// The train's characteristics gathered from all its messages (template
// 125), with buttons 111 and 110 that open the message list and the
// operation list of the train and 161 that refreshes it; its refresh also
// refreshes the open lists of the same train.
class CASOUP_TrainInfoDlg : public TRpcDialog, public TRegPosSaveWindow, public TrainInfoWnd {
 public:
  CASOUP_TrainInfoDlg(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void ShowThread(uint16_t threadId) override;

  DECLARE_RESPONSE_TABLE(CASOUP_TrainInfoDlg)
 public:
  void CmRefresh() { ShowThread(0); }
  void CmMessages();
  void CmOperations();

 private:
  void ShowRecord();

  int32_t trainNumber_;
  bool deletePosted_ = false;
};

// The train's copy of the run's stored messages, oldest first.
std::vector<AsoupSnapshotEntry> AsoupTrainSnapshot(const std::string& trainIndex);

// Refreshes the open window of the train index and kind
// (TrainInfoWnd::kAsoupTrainInfo, kAsoupList or kAsoupOperations), or, with
// a parent, opens one; the window when there is one.
TrainInfoWnd* OpenAsoupWindow(wl::TWindow* parent, const std::string& trainIndex, int32_t trainNumber, int32_t kind);
