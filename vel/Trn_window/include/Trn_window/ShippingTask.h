#pragma once
// The shunting task of a siding (`TShippingTask`, window kind 1): two check
// trees, the wagons of the exhibit track that can be delivered (grouped by
// wagon kind) and the wagons on the cargo fronts that can be collected
// (grouped by front), within the places the fronts have; the counts chosen
// and the time the work takes; leave to the station, start the work. While
// the work runs the same command opens the shunting work window
// (`TShippingWork`), which pauses the work while it is open and shows its
// progress front by front; interrupting it (`TShippingEscWork`) cancels the
// work and reopens the task. Every change of the model goes through the
// model's procedures (the command road). GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Trn_window/ShippingJournal.h"
#include "Trn_window/ShippingQueries.h"
#include "Trn_window/UserBox.h"
#include "TrnYards/PnpRecords.h"
#include "wl/rpcdialog.h"
#include "wl/treewindow.h"

class TDescrShipYard;
class ShippingTree;
namespace wl {
class TButton;
class TEdit;
class TListBox;
class TStatic;
}  // namespace wl

// The check states of the trees' nodes.
enum TaskNodeState : int { kNodeChecked = 0, kNodePartly = 1, kNodeUnchecked = 2, kNodeDisabled = 3 };
// The kinds of the nodes.
enum TaskNodeKind : int { kNodeWagon = 0, kNodeWagonKind = 1, kNodeFront = 2 };

struct ShippingTreeNode {
  ShippingTree* tree = nullptr;
  ShippingTreeNode* parent = nullptr;
  wl::HTREEITEM item = 0;
  std::vector<std::unique_ptr<ShippingTreeNode>> children;
  bool repaint = false;
  int kind = kNodeWagon;
  std::string name;        // a wagon's number
  std::string secondName;  // the wagon kind's abbreviation
  int32_t loaded = 0, empty = 0;
  bool emptyFlag = false;
  PnpWagon wagon;
  bool available = false;
  int state = kNodeUnchecked;

  // The state from the children's (a group's rules); unchanged for a node
  // without children or a mix the rules do not name.
  void RecomputeState();
  ShippingTreeNode* Root() { return parent ? parent : this; }
  // A wagon child appended: counted as loaded or empty.
  ShippingTreeNode* AddChild(std::unique_ptr<ShippingTreeNode> child);
};

// A tree-view control of the task window with its state pictures and its
// root nodes.
class ShippingTree : public wl::TTreeWindow {
 public:
  ShippingTree(wl::TWindow* parent, int id, const wl::TRect& place);

  ShippingTreeNode* AddRoot(const std::string& name, const std::string& secondName, int kind);
  ShippingTreeNode* FindRoot(const std::string& name) const;
  ShippingTreeNode* NodeOf(wl::HTREEITEM item) const;
  // Every node into the control, depth first, with its state's picture.
  void InsertAll();
  // The node and its descendants show their states' pictures again.
  void SetPictures(ShippingTreeNode& node);
  void MarkRepaint();
  // The checked wagons' record addresses, root by root.
  std::vector<int32_t> CheckedWagons() const;

  std::vector<std::unique_ptr<ShippingTreeNode>> roots;

 private:
  wl::TImageList images_;
};

struct FrontPlaceCounter {
  std::string name;
  int32_t capacity = 0;
  int32_t free = 0;  // 0 <= free <= capacity
  int32_t record = 0;  // the front's pseudo-consist
};

class TShippingTask : public TRpcDialog, public TShipping {
 public:
  static constexpr int kLeave = 679, kStart = 678, kClose = 680, kConsist = 674, kState = 675;
  static constexpr int kDeliveryText = 681, kCollectionText = 682, kSummary = 101, kLocomotive = 671;
  static constexpr int kDeliveryPlace = 102, kCollectionPlace = 103;

  // Made with new (OpenShippingTask); shown at the mouse cursor, it
  // deletes itself when closed.
  TShippingTask(TDescrShipYard* yard, int32_t stationNumber);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  wl::TWindow& Window() override { return *this; }
  void SidingEvent(const SidingMessage& message) override;
  void RightsChanged() override;

  // The checked wagons, those of the delivery tree first.
  std::vector<int32_t> ShippingTaskSelection() const;
  // A node changes its check (nothing for a disabled one), then the
  // capacity rule, the summaries and the buttons.
  void Toggle(ShippingTreeNode& node);
  // Refreshes the collection tree from the fronts.
  void RefreshCollection();

  ShippingTree& Delivery() { return *delivery_; }
  ShippingTree& Collection() { return *collection_; }
  const std::vector<std::unique_ptr<FrontPlaceCounter>>& Counters() const { return counters_; }
  // The minutes of the last summaries.
  int32_t DeliveryMinutes() const { return deliveryMinutes_; }
  int32_t CollectionMinutes() const { return collectionMinutes_; }

  DECLARE_RESPONSE_TABLE(TShippingTask)
 public:
  wl::LRESULT EvSidingNotify(wl::WPARAM, wl::LPARAM lParam);
  wl::LRESULT EvNotify(wl::WPARAM, wl::LPARAM lParam);
  void CmLeave();
  void CmStart();
  void CmClose();
  void CmState();
  void CmConsist();

 private:
  void BuildDelivery();
  void BuildCollection();
  void ApplyCapacityRule();
  int32_t Summarize(ShippingTree& tree, wl::TEdit& text, bool delivery, int32_t& loaded, int32_t& empty);
  void RefreshSummaries();
  void SetButtons();
  FrontPlaceCounter* CounterOf(const std::string& name);

  ShippingTree* delivery_ = nullptr;
  ShippingTree* collection_ = nullptr;
  std::vector<std::unique_ptr<FrontPlaceCounter>> counters_;
  wl::TButton* leave_;
  wl::TButton* start_;
  wl::TEdit* deliveryText_;
  wl::TEdit* collectionText_;
  wl::TListBox* summary_;
  wl::TStatic* locomotive_;
  int32_t deliveryMinutes_ = 0, collectionMinutes_ = 0;
  bool locomotiveInYard_ = false;
  bool deletePosted_ = false;
};

// "Подтверждаете " + the action + "?" asked of the task or work window,
// which stays disabled while the question is open. Yes closes the parent
// and the box.
class TShippingTaskConfirm : public TShippingQuery {
 public:
  TShippingTaskConfirm(TDescrShipYard* yard, const std::string& action, wl::TWindow* parent);
  ~TShippingTaskConfirm() override;
  void OnYes() override;
  void Destroy(int retVal = 0) override;

 protected:
  void CloseParentAndSelf();
  // The asking window while it exists (its handle is kept, not the object,
  // which may go first).
  wl::TWindow* Parent() const;

 private:
  wl::THandle parent_;
  bool parentEnabled_ = false;
};

// Starts the work with the task window's selection.
class TShippingManevrValid : public TShippingTaskConfirm {
 public:
  TShippingManevrValid(TDescrShipYard* yard, wl::TWindow* parent);
  void OnYes() override;
};

// Lets the yard's locomotive leave for the station.
class TShippingOutValid : public TShippingTaskConfirm {
 public:
  TShippingOutValid(TDescrShipYard* yard, wl::TWindow* parent);
  void OnYes() override;
};

// Cancels the work under way.
class TShippingEscWork : public TShippingTaskConfirm {
 public:
  TShippingEscWork(TDescrShipYard* yard, wl::TWindow* parent);
  void OnYes() override;
};

class TShippingWork : public TUserBox, public TShipping {
 public:
  static constexpr int kInterrupt = 638, kContinue = 113, kProgress = 101;
  enum CloseAction { kContinueOnClose = 0, kTaskOnClose = 1, kNothingOnClose = 2 };

  // Pauses the work and creates itself; a yard whose fronts differ from
  // the model's raises the error "Различное описание ПНП" (no window).
  TShippingWork(TDescrShipYard* yard, int32_t stationNumber);
  ~TShippingWork() override;

  void SetupWindow() override;
  wl::TWindow& Window() override { return *this; }
  void SidingEvent(const SidingMessage&) override {}
  void RightsChanged() override;
  const std::string& Progress() const { return progress_; }
  CloseAction Action() const { return action_; }

  DECLARE_RESPONSE_TABLE(TShippingWork)
 public:
  void CmInterrupt();
  void CmContinue();

 private:
  TDescrShipYard* yard_;
  int32_t stationNumber_;
  std::string progress_;
  CloseAction action_ = kContinueOnClose;
  wl::TEdit* progressText_;
};

// The consist sheet of a unit (the start-up sets it once: the sheet's
// dialog lives above this folder); the task window's command 674 shows the
// sheet of the siding's arrival track.
void SetSidingConsistSheet(void (*open)(wl::TWindow* parent, uint32_t unit));

// The task window of the siding, created, or none.
TShippingTask* OpenShippingTask(TDescrShipYard* yard, int32_t stationNumber);

// The progress text of a paused work: for fronts 1 … n their times as the
// model answers them (−1 served, seconds still to go, 0 not in the work)
// and their names.
std::string ShippingWorkProgress(const std::vector<int32_t>& times, const std::vector<std::string>& names);
