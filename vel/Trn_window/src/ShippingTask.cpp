/*
 * Lets the dispatcher plan shunting on a siding: which arrived wagons to deliver to the fronts and
 * which to collect from them, then start, watch or interrupt the work. TShippingTask builds two
 * check trees from the yard's records, and each toggle passes through the place counters, the
 * capacity rule, the summaries and the buttons. Wagon marks go to the model's records, so a
 * selection can be restored when the window opens again. The confirmation boxes disable their
 * parent, send the decision to the model and close both windows. TShippingWork shows the progress
 * of a started task and decides on closing what comes next.
 */
#include "Trn_window/ShippingTask.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Net/ModelInterface.h"
#include "Trn_window/ShippingYards.h"
#include "TrnFreight/CargoCatalogue.h"
#include "TrnYards/ShipYard.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "recstore/schema.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/uicp.h"

namespace {

// Where the trees stand over their places in the template.
constexpr int kTreeTopInset = 14, kTreeSideInset = 6, kTreeGapAboveText = 3;
constexpr int kStatePictureSide = 17;
// The seconds of a work step as minutes in the summaries.
constexpr int32_t kSecondsPerMinute = 60;

std::string Ui(const std::string& text1251) { return Cp1251ToUi(text1251); }

unsigned PictureOf(int state) {
  switch (state) {
    case kNodeChecked: return kTaskStateChecked;
    case kNodePartly: return kTaskStatePartly;
    case kNodeUnchecked: return kTaskStateUnchecked;
    // Any unlisted state gets the disabled picture, in agreement with ImageOf.
    default: return kTaskStateDisabled;
  }
}

// The image-list index of each state: the pictures are added in state
// order.
int ImageOf(int state) { return state >= kNodeChecked && state <= kNodeDisabled ? state : kNodeDisabled; }

// The number of the locomotive of the yard's arrival track, or 0.
int32_t ArrivalLocomotive(TDescrShipYard& yard) {
  TExhibitPath* track = yard.FindExhibitTrack(0);
  if (!track || track->record == 0) return 0;
  const PnpUnit unit(track->record);
  const std::vector<int32_t> locomotives = unit.Members(MemberKind::Locomotives);
  // Only the first locomotive is looked up. Each failure ends in 0, which the task window shows as
  // dashes.
  if (locomotives.empty()) return 0;
  recstore::LokRec lok{};
  try {
    if (model::rpcdbReadRecord(locomotives.front(), sizeof lok, reinterpret_cast<char*>(&lok)) == 0) return 0;
  } catch (const rpc::CallError&) {
    return 0;
  }
  return qz::Value(lok.NOMER_LOK);
}

// Writes a wagon's task mark through the model's record procedures: set
// only while its cargo operation is none or done, cleared always.
void WriteTaskMark(PnpWagon& wagon, int32_t mark) {
  if (wagon.address == 0) return;
  recstore::WagRec record{};
  try {
    // The record is read afresh and only its state byte changed, so an old copy in the window
    // doesn't overwrite fields that have since moved on.
    if (model::rpcdbReadRecord(wagon.address, sizeof record, reinterpret_cast<char*>(&record)) == 0) return;
    // The cast to unsigned matters: a negative char would otherwise pass the limit below.
    const auto byte = static_cast<uint8_t>(qz::Value(record.HREN_WAG));
    if (byte > 0x2F) return;  // no state the freight marks know
    const int32_t state = byte & 0x0F;
    if (mark != 0 && state != 0 && state != 3) return;
    // The mark goes into the high four bits and the state stays in the low four: mark 1 with state
    // 3 gives 0x13, and clearing it gives 0x03.
    record.HREN_WAG = static_cast<char>((mark << 4) | state);
    // The window's copy follows only after the model has accepted the write, so both stay equal on
    // failure.
    if (model::rpcdbWriteRecord(wagon.address, sizeof record, reinterpret_cast<const char*>(&record)) != 0)
      wagon.record = record;
  } catch (const rpc::CallError&) {
    // The server is gone: the mark stays as it was.
  }
}

int32_t PlanSeconds(const std::string& key, int32_t side, const std::vector<int32_t>& wagons) {
  try {
    // Side 2 is delivery and 1 is collection. An empty selection is sent too, as count 0 with a
    // null pointer; a lost server gives 0 seconds, and then no time is shown.
    return model::rpcshipSetFrontData(key.c_str(), side, static_cast<int32_t>(wagons.size()),
                                      wagons.empty() ? nullptr : wagons.data());
  } catch (const rpc::CallError&) {
    return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Nodes and trees

void ShippingTreeNode::RecomputeState() {
  // A node without children keeps the state it was given, so an empty front stays disabled.
  if (children.empty()) return;
  bool allChecked = true, allDisabled = true, anyChecked = false, anyUnchecked = false;
  for (const auto& child : children) {
    allChecked = allChecked && child->state == kNodeChecked;
    allDisabled = allDisabled && child->state == kNodeDisabled;
    anyChecked = anyChecked || child->state == kNodeChecked;
    anyUnchecked = anyUnchecked || child->state == kNodeUnchecked;
  }
  // The order of the tests decides mixed groups. Unchecked with disabled gives unchecked, checked
  // with either of the others gives partly, and disabled wins only when all children are.
  if (allChecked) state = kNodeChecked;
  else if (anyUnchecked && !anyChecked) state = kNodeUnchecked;
  else if (allDisabled) state = kNodeDisabled;
  else if (anyChecked) state = kNodePartly;
}

ShippingTreeNode* ShippingTreeNode::AddChild(std::unique_ptr<ShippingTreeNode> child) {
  child->parent = this;
  child->tree = tree;
  // emptyFlag must be set before the child is added, because it is counted here. The returned
  // pointer stays valid as the list grows, since the vector moves the owning pointers and not the
  // nodes.
  ++(child->emptyFlag ? empty : loaded);
  children.push_back(std::move(child));
  return children.back().get();
}

ShippingTree::ShippingTree(wl::TWindow* parent, int id, const wl::TRect& place)
    : wl::TTreeWindow(parent, id, place.left, place.top, place.Width(), place.Height()),
      images_(kStatePictureSide, kStatePictureSide, 10) {
  for (int state = kNodeChecked; state <= kNodeDisabled; ++state) images_.AddPicture(LanguageModule(), PictureOf(state));
}

ShippingTreeNode* ShippingTree::AddRoot(const std::string& name, const std::string& secondName, int kind) {
  auto node = std::make_unique<ShippingTreeNode>();
  node->tree = this;
  node->name = name;
  node->secondName = secondName;
  node->kind = kind;
  // A root starts disabled and gets its real state from RecomputeState once it has children.
  node->state = kNodeDisabled;
  roots.push_back(std::move(node));
  return roots.back().get();
}

ShippingTreeNode* ShippingTree::FindRoot(const std::string& name) const {
  for (const auto& root : roots)
    if (root->name == name) return root.get();
  return nullptr;
}

ShippingTreeNode* ShippingTree::NodeOf(wl::HTREEITEM item) const {
  if (item == 0) return nullptr;
  // Two levels are searched, which is the full depth of these trees.
  for (const auto& root : roots) {
    if (root->item == item) return root.get();
    for (const auto& child : root->children)
      if (child->item == item) return child.get();
  }
  return nullptr;
}

void ShippingTree::InsertAll() {
  SetImageList(&images_);
  // All items are made again, so every node gets a new handle. The nodes themselves stay, and each
  // item carries its node's raw pointer, so a node must outlive its item.
  DeleteAllItems();
  for (const auto& root : roots) {
    root->item = InsertItem(wl::TVI_ROOT, plat::ToUtf8(root->name), reinterpret_cast<intptr_t>(root.get()), ImageOf(root->state),
                            ImageOf(root->state));
    for (const auto& child : root->children)
      child->item = InsertItem(root->item, plat::ToUtf8(child->name), reinterpret_cast<intptr_t>(child.get()),
                               ImageOf(child->state), ImageOf(child->state));
    Expand(root->item, wl::TVE_EXPAND);
  }
}

void ShippingTree::SetPictures(ShippingTreeNode& node) {
  // Changes pictures in place, without the rebuilding and expanding that InsertAll does. A node
  // with no item is passed over but its children are still visited.
  if (node.item != 0) SetItemImage(node.item, ImageOf(node.state), ImageOf(node.state));
  node.repaint = false;
  for (const auto& child : node.children) SetPictures(*child);
}

void ShippingTree::MarkRepaint() {
  for (const auto& root : roots) {
    root->repaint = true;
    for (const auto& child : root->children) child->repaint = true;
  }
}

std::vector<int32_t> ShippingTree::CheckedWagons() const {
  std::vector<int32_t> checked;
  for (const auto& root : roots)
    for (const auto& child : root->children)
      if (child->kind == kNodeWagon && child->state == kNodeChecked) checked.push_back(child->wagon.address);
  return checked;
}

// ---------------------------------------------------------------------------
// The task window

DEFINE_RESPONSE_TABLE1(TShippingTask, TRpcDialog, wl::EvMessage(WM_SIDING_NOTIFY, &TShippingTask::EvSidingNotify),
                       wl::EvMessage(wl::WM_NOTIFY, &TShippingTask::EvNotify),
                       wl::EvCommand(TShippingTask::kLeave, &TShippingTask::CmLeave),
                       wl::EvCommand(TShippingTask::kStart, &TShippingTask::CmStart),
                       wl::EvCommand(TShippingTask::kClose, &TShippingTask::CmClose),
                       wl::EvCommand(TShippingTask::kState, &TShippingTask::CmState),
                       wl::EvCommand(TShippingTask::kConsist, &TShippingTask::CmConsist))

TShippingTask::TShippingTask(TDescrShipYard* yard, int32_t stationNumber)
    : TRpcDialog(nullptr, wl::TResId(kShippingTaskDialog)), TShipping(yard, 1, stationNumber) {
  leave_ = new wl::TButton(this, kLeave);
  start_ = new wl::TButton(this, kStart);
  deliveryText_ = new wl::TEdit(this, kDeliveryText);
  collectionText_ = new wl::TEdit(this, kCollectionText);
  summary_ = new wl::TListBox(this, kSummary);
  locomotive_ = new wl::TStatic(this, kLocomotive);
}

void TShippingTask::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaption(Ui("Задание на маневровую работу на ПНП " + Title()).c_str());
  TDescrShipYard* yard = Yard();
  // Done first, because the locomotive label and both trees are read from the yard's tracks.
  if (yard) yard->RefreshTracks();
  const int32_t locomotive = yard ? ArrivalLocomotive(*yard) : 0;
  char label[64] = "  ----";
  if (locomotive != 0) std::snprintf(label, sizeof label, "Локомотив №%d", locomotive);
  locomotive_->SetText(Ui(label).c_str());

  const auto within = [this](wl::TWindow& control) {
    // GetWindowRect gives screen coordinates, while a child window is placed in the dialog's
    // client coordinates; only the corner needs converting, as the size is the same.
    const wl::TRect screen = control.GetWindowRect();
    const wl::TPoint from = ScreenToClient(wl::TPoint(screen.left, screen.top));
    return wl::TRect(from.x, from.y, from.x + screen.Width(), from.y + screen.Height());
  };
  const auto place = [this, &within](int placeId, int textId) {
    wl::TWindow* over = GetDlgItem(placeId);
    wl::TWindow* below = GetDlgItem(textId);
    // The tree fills its frame down to just above the text field. A frame of (10, 10, 210, 300)
    // with the text at 200 gives (16, 24, 204, 197).
    wl::TRect r = over ? within(*over) : wl::TRect();
    if (below) r.bottom = within(*below).top - kTreeGapAboveText;
    r.top += kTreeTopInset;
    r.left += kTreeSideInset;
    r.right -= kTreeSideInset;
    return r;
  };
  // The offset of 1000 gives the tree an id different from that of the frame it stands over.
  delivery_ = new ShippingTree(this, kDeliveryPlace + 1000, place(kDeliveryPlace, kDeliveryText));
  collection_ = new ShippingTree(this, kCollectionPlace + 1000, place(kCollectionPlace, kCollectionText));
  delivery_->Create();
  collection_->Create();

  BuildDelivery();
  BuildCollection();
  // Free places: the capacity less the front's wagons that stay.
  for (size_t i = 0; i < counters_.size() && i < collection_->roots.size(); ++i) {
    // Counters and roots pair up by index because BuildCollection adds one of each per front. With
    // capacity 10 and six wagons, two of them checked to leave, four stay and six places are free.
    int32_t staying = 0;
    for (const auto& child : collection_->roots[i]->children)
      if (child->state != kNodeChecked) ++staying;
    counters_[i]->free = std::max(0, counters_[i]->capacity - staying);
  }
  // Needs the free places worked out above, and must come before InsertAll, which draws each node
  // with the state it has at that moment.
  ApplyCapacityRule();
  delivery_->InsertAll();
  collection_->InsertAll();
  // Kept in a member because SetButtons reads it on each later refresh.
  locomotiveInYard_ = yard && !yard->ShipYardWithoutLocomotive();
  leave_->EnableWindow(locomotiveInYard_);
  RefreshSummaries();
  SetButtons();
  PlaceAtCursor(this);
}

void TShippingTask::BuildDelivery() {
  TDescrShipYard* yard = Yard();
  TExhibitPath* track = yard ? yard->FindExhibitTrack(0) : nullptr;
  if (!track) return;
  track->Reload();
  // A copy is sorted, so the track keeps its own order.
  std::vector<PnpWagon> wagons = track->wagons;
  // Wagons of known types come first, then by position in the train. Roots are made as their first
  // wagon turns up, so this order also puts the group of unknown types last.
  std::stable_sort(wagons.begin(), wagons.end(), [](const PnpWagon& a, const PnpWagon& b) {
    const bool aKnown = WagonKindOfType(a.WagonType()) != nullptr, bKnown = WagonKindOfType(b.WagonType()) != nullptr;
    if (aKnown != bKnown) return aKnown;
    return qz::Value(a.record.NPP_WAG) < qz::Value(b.record.NPP_WAG);
  });
  for (const PnpWagon& wagon : wagons) {
    const WagonKind* kind = WagonKindOfType(wagon.WagonType());
    const std::string group = kind ? kind->plural : "Возврат";
    ShippingTreeNode* root = delivery_->FindRoot(group);
    if (!root) root = delivery_->AddRoot(group, kind ? kind->abbreviation : "возв.", kNodeWagonKind);
    auto node = std::make_unique<ShippingTreeNode>();
    char number[16] = {};
    // Pads to eight digits: 1234567 is shown as 01234567.
    std::snprintf(number, sizeof number, "%08d", qz::Value(wagon.record.NOMER_WAG));
    node->name = number;
    node->emptyFlag = qz::Value(wagon.record.NETTO_WAG) == 0;
    node->wagon = wagon;
    const std::vector<TShippingFront*> fronts = yard->FrontsForWagonType(wagon.WagonType());
    // Deliverable means that the first front for this wagon type exists and is not busy, and that
    // the wagon's freight work is not already done (state 3).
    node->available = !fronts.empty() && !fronts.front()->IsBusy() && wagon.State() != 3;
    // Mark 1 is what WriteTaskMark stored for a checked wagon, so an earlier choice comes back
    // here.
    node->state = !node->available ? kNodeDisabled : wagon.Mark() == 1 ? kNodeChecked : kNodeUnchecked;
    root->AddChild(std::move(node));
    root->RecomputeState();
  }
}

void TShippingTask::BuildCollection() {
  TDescrShipYard* yard = Yard();
  if (!yard) return;
  // Fronts are asked for by number from 1 until one is missing, so the numbers must run without
  // gaps.
  for (int32_t number = 1; TShippingFront* front = yard->FindFront(number); ++number) {
    front->Reload();
    const bool busy = front->IsBusy();
    const WagonKind* kind = front->kinds.empty() ? nullptr : WagonKindOfType(*front->kinds.begin());
    ShippingTreeNode* root = collection_->AddRoot(front->Title(), kind ? kind->abbreviation : "", kNodeFront);
    // Wagons on a busy front are shown but can't be chosen; RefreshCollection opens them once the
    // front is no longer busy.
    root->available = !busy;
    auto counter = std::make_unique<FrontPlaceCounter>();
    counter->name = front->Title();
    // free starts at full capacity and is lowered in SetupWindow after all the wagons are known.
    counter->capacity = counter->free = front->capacity;
    // RefreshCollection finds the front again by this record.
    counter->record = front->record;
    counters_.push_back(std::move(counter));
    for (const PnpWagon& wagon : front->wagons) {
      auto node = std::make_unique<ShippingTreeNode>();
      node->name = std::to_string(qz::Value(wagon.record.NOMER_WAG));
      node->emptyFlag = qz::Value(wagon.record.NETTO_WAG) == 0;
      node->wagon = wagon;
      node->available = !busy;
      node->state = busy ? kNodeDisabled : wagon.Mark() == 1 ? kNodeChecked : kNodeUnchecked;
      root->AddChild(std::move(node));
      root->RecomputeState();
    }
  }
}

FrontPlaceCounter* TShippingTask::CounterOf(const std::string& name) {
  for (const auto& counter : counters_)
    if (counter->name == name) return counter.get();
  return nullptr;
}

void TShippingTask::ApplyCapacityRule() {
  for (const auto& group : delivery_->roots) {
    // A delivery group meets its front by equal names: the wagon kind's plural against the front's
    // title.
    FrontPlaceCounter* counter = CounterOf(group->name);
    if (!counter) return;
    const int32_t places = counter->free;
    int32_t checked = 0;
    for (const auto& child : group->children)
      if (child->state == kNodeChecked) ++checked;
    // Room is left, so wagons that were shut out for lack of places can be chosen again. The
    // available flag tells them from wagons that can't be delivered at all.
    if (checked < places) {
      for (auto it = group->children.rbegin(); it != group->children.rend(); ++it)
        if ((*it)->available && (*it)->state != kNodeChecked) (*it)->state = kNodeUnchecked;
    } else {
      // The front is full or overfull. Unchecked wagons are shut, and surplus choices are dropped
      // from the end: with two places and A, B and C checked, C is disabled and A and B stay. When
      // the count equals the places, no choice is lost.
      for (auto it = group->children.rbegin(); it != group->children.rend(); ++it) {
        ShippingTreeNode& child = **it;
        if (child.state != kNodeChecked) {
          child.state = kNodeDisabled;
        } else if (checked > places) {
          child.state = kNodeDisabled;
          --checked;
        }
      }
    }
    // Children may have changed without a click on them, so the root must be worked out again.
    group->RecomputeState();
  }
}

int32_t TShippingTask::Summarize(ShippingTree& tree, wl::TEdit& text, bool delivery, int32_t& loaded, int32_t& empty) {
  std::string list;
  bool first = true;
  for (const auto& root : tree.roots) {
    int32_t l = 0, j = 0;
    for (const auto& child : root->children)
      if (child->kind == kNodeWagon && child->state == kNodeChecked) ++(child->emptyFlag ? j : l);
    // Added to the caller's totals rather than assigned, so that the delivery and collection calls
    // sum up in the same two variables.
    loaded += l;
    empty += j;
    // Groups with nothing chosen are left out of the text.
    if (l + j == 0) continue;
    list += (first ? " " : ", ") + std::to_string(l) + "/" + std::to_string(j) + " " + root->secondName;
    first = false;
  }
  std::string shown;
  if (!list.empty()) shown = std::string(delivery ? "К подаче: " : "К уборке: ") + list + ".";
  const int32_t seconds = PlanSeconds(Key(), delivery ? 2 : 1, tree.CheckedWagons());
  // Whole minutes, rounded down: 119 seconds give 1. Less than a minute gives 0, and the time line
  // is omitted.
  const int32_t minutes = seconds / kSecondsPerMinute;
  if (minutes != 0)
    shown += std::string(delivery ? "\r\nВремя на подачу: " : "\r\nВремя на уборку: ") + std::to_string(minutes) + " мин";
  text.SetText("");
  text.SetText(Ui(shown).c_str());
  return minutes;
}

void TShippingTask::RefreshSummaries() {
  int32_t loaded = 0, empty = 0;
  deliveryMinutes_ = Summarize(*delivery_, *deliveryText_, true, loaded, empty);
  collectionMinutes_ = Summarize(*collection_, *collectionText_, false, loaded, empty);
  summary_->ClearList();
  // With no wagon chosen the list stays empty; the two text fields have already been updated by
  // then.
  if (loaded == 0 && empty == 0) return;
  char line[96] = {};
  std::snprintf(line, sizeof line, "вагонов для обработки %d/%d", loaded, empty);
  summary_->AddString(Ui(line).c_str());
  std::snprintf(line, sizeof line, "время маневровой работы %d мин", deliveryMinutes_ + collectionMinutes_);
  summary_->AddString(Ui(line).c_str());
}

// Starting needs both a locomotive in the yard and at least one checked wagon in either tree.
void TShippingTask::SetButtons() { start_->EnableWindow(locomotiveInYard_ && !ShippingTaskSelection().empty()); }

std::vector<int32_t> TShippingTask::ShippingTaskSelection() const {
  // Delivery wagons come first, then those for collection. The trees are made in SetupWindow, so
  // before that the result is empty.
  std::vector<int32_t> selection = delivery_ ? delivery_->CheckedWagons() : std::vector<int32_t>();
  if (collection_) {
    const std::vector<int32_t> collected = collection_->CheckedWagons();
    selection.insert(selection.end(), collected.begin(), collected.end());
  }
  return selection;
}

void TShippingTask::Toggle(ShippingTreeNode& node) {
  if (node.state == kNodeDisabled) return;
  // Only an unchecked node becomes checked; a partly checked root is cleared by the first toggle
  // and filled by the next.
  const int next = node.state == kNodeUnchecked ? kNodeChecked : kNodeUnchecked;
  const bool collection = node.tree == collection_;
  FrontPlaceCounter* counter = nullptr;
  if (collection) counter = CounterOf(node.Root()->name);
  const auto change = [&](ShippingTreeNode& wagon) {
    if (wagon.state == next) return;
    wagon.state = next;
    // Places are counted for collection wagons alone. The root passes through here as well but
    // takes up no place.
    if (!collection || !counter || wagon.kind != kNodeWagon) return;
    // A wagon chosen to leave makes room: with 6 free of 10, checking one gives 7, and the
    // delivery group may then hold 7. The bounds keep free between 0 and the capacity.
    if (next == kNodeChecked) counter->free = std::min(counter->capacity, counter->free + 1);
    else counter->free = std::max(0, counter->free - 1);
  };
  change(node);
  for (const auto& child : node.children)
    if (child->state != kNodeDisabled) change(*child);
  if (node.parent) node.parent->RecomputeState();
  if (node.kind == kNodeWagon) WriteTaskMark(node.wagon, next == kNodeChecked ? 1 : 0);
  // A change in the collection tree alters the free places and so can open or shut delivery
  // wagons; this is why both trees and both summaries are redrawn after any toggle.
  ApplyCapacityRule();
  for (const auto& root : delivery_->roots) delivery_->SetPictures(*root);
  for (const auto& root : collection_->roots) collection_->SetPictures(*root);
  RefreshSummaries();
  SetButtons();
}

wl::LRESULT TShippingTask::EvNotify(wl::WPARAM, wl::LPARAM lParam) {
  const auto* note = reinterpret_cast<const wl::NMTREEVIEW*>(lParam);
  // Notifications can come in while the dialog is still being set up, before both trees exist.
  if (!note || !delivery_ || !collection_) return 0;
  ShippingTree* tree = note->hdr.hwndFrom == delivery_->GetHandle()     ? delivery_
                       : note->hdr.hwndFrom == collection_->GetHandle() ? collection_
                                                                        : nullptr;
  if (!tree) return 0;
  if (note->hdr.code == wl::NM_CLICK) {
    delivery_->MarkRepaint();
    collection_->MarkRepaint();
    // Only a click on the state picture toggles; one on the name just selects.
    if (note->action == wl::TVHT_ONITEMICON)
      if (ShippingTreeNode* node = tree->NodeOf(note->itemNew.hItem)) Toggle(*node);
    return 0;
  }
  if (note->hdr.code == wl::TVN_KEYDOWN && note->action == wl::VK_SPACE) {
    if (ShippingTreeNode* node = tree->NodeOf(note->itemNew.hItem)) Toggle(*node);
    // The space key acts like a click on the picture, and 1 reports the key as handled.
    return 1;
  }
  return 0;
}

wl::LRESULT TShippingTask::EvSidingNotify(wl::WPARAM, wl::LPARAM lParam) {
  if (lParam == 1) RefreshCollection();
  return 1;
}

void TShippingTask::SidingEvent(const SidingMessage& message) {
  // The front number is not passed on, because RefreshCollection reads all the fronts again.
  if (message.kind == 1 && IsWindow()) SendMessage(WM_SIDING_NOTIFY, 0, 1);
}

void TShippingTask::RefreshCollection() {
  TDescrShipYard* yard = Yard();
  if (!yard || !collection_) return;
  for (const auto& node : collection_->roots) {
    FrontPlaceCounter* counter = CounterOf(node->name);
    if (!counter) SystemFailureAt("A", "Trn_window\\shippingTask", 225);
    TShippingFront* front = yard->FindFrontByConsist(counter->record);
    if (!front) SystemFailureAt("A", "Trn_window\\shippingTask", 228);
    front->Reload();
    // A front still at work keeps its wagons as they are until a later event finds it free.
    if (front->IsBusy()) {
      node->available = false;
      continue;
    }
    // Wagons are matched by number, and only those whose freight work is done are taken over.
    // Unloading or loading changes the net weight, so a wagon that came loaded may now count as
    // empty.
    for (const auto& child : node->children)
      for (const PnpWagon& wagon : front->wagons)
        if (qz::Value(wagon.record.NOMER_WAG) == qz::Value(child->wagon.record.NOMER_WAG) && wagon.State() == 3) {
          child->wagon = wagon;
          child->emptyFlag = qz::Value(wagon.record.NETTO_WAG) == 0;
        }
    node->available = true;
    // Only a front that was shut, as busy ones are when the tree is built, needs opening; on
    // others the user's choices must survive.
    if (node->children.empty() || node->state != kNodeDisabled) continue;
    node->state = kNodeUnchecked;
    // The matching delivery wagons become available too, though their states change only in
    // ApplyCapacityRule below.
    if (ShippingTreeNode* group = delivery_->FindRoot(node->name))
      for (const auto& wagon : group->children)
        if (wagon->wagon.State() != 3) wagon->available = true;
    // Counted afresh, since the emptyFlag of some children may have changed above.
    node->loaded = node->empty = 0;
    for (const auto& child : node->children) {
      ++(child->emptyFlag ? node->empty : node->loaded);
      if (child->state == kNodeDisabled) {
        child->state = kNodeUnchecked;
        child->available = true;
      }
    }
    node->RecomputeState();
  }
  // Runs before the drawing steps, which show whatever state the nodes have. The collection tree
  // gets all its items anew, while the delivery tree only changes pictures.
  ApplyCapacityRule();
  collection_->InsertAll();
  for (const auto& root : delivery_->roots) delivery_->SetPictures(*root);
  RefreshSummaries();
  SetButtons();
}

void TShippingTask::RightsChanged() {
  // Without control rights the plan can't stay open; the close is posted so that the caller
  // finishes first.
  if (!HasControlRights() && IsWindow()) PostMessage(wl::WM_CLOSE);
}

void TShippingTask::CmLeave() {
  auto* box = new TShippingOutValid(Yard(), this);
  if (!box->Create()) delete box;
}

void TShippingTask::CmStart() {
  auto* box = new TShippingManevrValid(Yard(), this);
  if (!box->Create()) delete box;
}

void TShippingTask::CmClose() { CloseWindow(wl::IDCANCEL); }

void TShippingTask::CmState() { OpenShippingWindow(Key(), 0, StationNumber()); }

namespace {
void (*g_consistSheet)(wl::TWindow*, uint32_t) = nullptr;
}  // namespace

// The consist sheet is opened through this hook, which must be set before CmConsist is used: a
// null hook there is treated as a system failure.
void SetSidingConsistSheet(void (*open)(wl::TWindow* parent, uint32_t unit)) { g_consistSheet = open; }

void TShippingTask::CmConsist() {
  TDescrShipYard* yard = Yard();
  TExhibitPath* track = yard ? yard->FindExhibitTrack(0) : nullptr;
  if (!track || track->record == 0) return;
  if (!g_consistSheet) SystemFailureAt("A", "Trn_window\\shippingTask", __LINE__);
  g_consistSheet(this, static_cast<uint32_t>(track->record));
}

void TShippingTask::Destroy(int retVal) {
  // Whether this is a live modeless window can only be told before the base Destroy; the delete
  // waits for the current calls to return.
  const bool modeless = IsWindow() && !IsModal();
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}

// ---------------------------------------------------------------------------
// The confirmations

TShippingTaskConfirm::TShippingTaskConfirm(TDescrShipYard* yard, const std::string& action, wl::TWindow* parent)
    : TShippingQuery(yard, "Подтверждаете " + action + "?", parent),
      parent_(parent && parent->IsWindow() ? parent->GetHandle() : wl::kNoHandle) {
  if (wl::TWindow* window = Parent()) {
    // The earlier setting is remembered so that Destroy doesn't enable a parent that was disabled
    // before the question.
    parentEnabled_ = window->IsWindowEnabled();
    window->EnableWindow(false);
  }
}

wl::TWindow* TShippingTaskConfirm::Parent() const {
  // The parent is kept as a handle and looked up on each use, so no pointer is held to a window
  // that may be deleted while the question is open.
  return parent_ != wl::kNoHandle ? wl::GetWindowPtr(parent_) : nullptr;
}

TShippingTaskConfirm::~TShippingTaskConfirm() = default;

void TShippingTaskConfirm::Destroy(int retVal) {
  // The parent comes back to use, whichever way the question ends.
  if (wl::TWindow* window = Parent(); window && parentEnabled_) window->EnableWindow(true);
  // Cleared so that another Destroy leaves the parent alone. Enabling comes before the base
  // Destroy, so the parent can take the focus when this box goes.
  parentEnabled_ = false;
  TShippingQuery::Destroy(retVal);
}

void TShippingTaskConfirm::OnYes() { CloseParentAndSelf(); }

void TShippingTaskConfirm::CloseParentAndSelf() {
  // Both closes are posted, so neither window goes away while OnYes is still running.
  if (wl::TWindow* window = Parent()) window->PostMessage(wl::WM_CLOSE);
  CloseLater();
}

TShippingManevrValid::TShippingManevrValid(TDescrShipYard* yard, wl::TWindow* parent)
    : TShippingTaskConfirm(yard, "начало маневровой работы", parent) {}

void TShippingManevrValid::OnYes() {
  // Kind 1 is shared by the task and work windows, so the cast makes sure that it is the task
  // window.
  if (auto* task = dynamic_cast<TShippingTask*>(FindShippingWindow(key_, 1))) {
    // Read at the moment of the answer and not when the box opened, since siding events can alter
    // the trees in between. An empty selection starts nothing, but both windows still close.
    const std::vector<int32_t> selection = task->ShippingTaskSelection();
    try {
      if (!selection.empty())
        model::rpcshipSetYardData(key_.c_str(), static_cast<int32_t>(selection.size()), selection.data());
    } catch (const rpc::CallError&) {
      // The server is gone: nothing started.
    }
  }
  CloseParentAndSelf();
}

TShippingOutValid::TShippingOutValid(TDescrShipYard* yard, wl::TWindow* parent)
    : TShippingTaskConfirm(yard, "возвращение на станцию", parent) {}

void TShippingOutValid::OnYes() {
  try {
    // Returning to the station sends no selection; the windows close even if the call fails.
    model::rpcshipOut(key_.c_str());
  } catch (const rpc::CallError&) {
  }
  CloseParentAndSelf();
}

TShippingEscWork::TShippingEscWork(TDescrShipYard* yard, wl::TWindow* parent)
    : TShippingTaskConfirm(yard, "прерывание маневровой работы", parent) {}

void TShippingEscWork::OnYes() {
  try {
    // The parent here is the work window, whose CmInterrupt has set action_ so that its closing
    // opens the task window again.
    model::rpcshipEscWork(key_.c_str());
  } catch (const rpc::CallError&) {
  }
  CloseParentAndSelf();
}

// ---------------------------------------------------------------------------
// The work window

std::string ShippingWorkProgress(const std::vector<int32_t>& times, const std::vector<std::string>& names) {
  std::vector<std::string> finished, working;
  int32_t first = 0, total = 0;
  for (size_t i = 0; i < times.size() && i < names.size(); ++i) {
    // A time of -1 means finished, a positive one is in seconds, and 0 leaves the front out. Times
    // {-1, 300, 0, 600} for A to D give A finished, B under way with 5 minutes left, D waiting,
    // and 15 minutes in total.
    if (times[i] == -1) finished.push_back(names[i]);
    if (times[i] > 0) {
      if (working.empty()) first = times[i];
      working.push_back(names[i]);
      total += times[i];
    }
  }
  const auto join = [](const std::vector<std::string>& list, size_t from) {
    std::string joined;
    for (size_t i = from; i < list.size(); ++i) joined += (i > from ? "," : "") + list[i];
    return joined;
  };
  std::string text = "По заданию на маневровую работу:\r\n";
  if (!finished.empty()) text += "- уже обработаны фронты: " + join(finished, 0) + "\r\n";
  if (!working.empty()) {
    text += "- продолжается обработка фронта " + working.front() + " (завершение через " +
            std::to_string(std::max(1, first / kSecondsPerMinute)) + " мин.)\r\n";
    if (working.size() > 1) text += "- ожидается обработка фронтов: " + join(working, 1) + "\r\n";
    text += "Завершение всех работ и возвращение на станцию через " +
            std::to_string(std::max(1, total / kSecondsPerMinute)) + " мин.";
  }
  return text;
}

DEFINE_RESPONSE_TABLE1(TShippingWork, TUserBox, wl::EvCommand(TShippingWork::kInterrupt, &TShippingWork::CmInterrupt),
                       wl::EvCommand(TShippingWork::kContinue, &TShippingWork::CmContinue))

TShippingWork::TShippingWork(TDescrShipYard* yard, int32_t stationNumber)
    : TUserBox(nullptr, wl::TResId(kShippingWorkDialog), 0), TShipping(yard, 1, stationNumber), yard_(yard),
      stationNumber_(stationNumber) {
  progressText_ = new wl::TEdit(this, kProgress);
  const int32_t count = yard ? static_cast<int32_t>(yard->fronts.size()) : 0;
  // One element at the least, so that data() points at storage even for a yard without fronts.
  std::vector<int32_t> times(static_cast<size_t>(std::max(count, 1)), 0);
  int32_t answer = 0;
  try {
    answer = yard ? model::rpcshipWorkStart(Key().c_str(), count, times.data()) : 0;
  } catch (const rpc::CallError&) {
    answer = 0;
  }
  if (answer == 0) {
    action_ = kNothingOnClose;
    // A throwing constructor means that ~TShippingWork doesn't run, while the TShipping base is
    // still destroyed and leaves the open-window list. Whoever creates this window must be ready
    // to catch.
    throw std::runtime_error("Различное описание ПНП");
  }
  std::vector<std::string> names;
  for (int32_t number = 1; number <= count; ++number) {
    TShippingFront* front = yard->FindFront(number);
    names.push_back(front ? front->Title() : std::string());
  }
  // Drops the spare element, so that times and names have equal length.
  times.resize(static_cast<size_t>(count));
  // The text is made here but shown in SetupWindow, when the edit control exists.
  progress_ = ShippingWorkProgress(times, names);
}

TShippingWork::~TShippingWork() {
  const std::string key = Key();
  if (action_ == kContinueOnClose) {
    try {
      model::rpcshipTaskUpdate(key.c_str());
    } catch (const rpc::CallError&) {
    }
  } else if (action_ == kTaskOnClose) {
    // Copied into locals because the posted call runs when this object is gone. By then this
    // window has also left the open list, where it stood under the same key and kind as the task
    // window to come.
    TDescrShipYard* yard = yard_;
    const int32_t station = stationNumber_;
    wl::PostCall([yard, station] { OpenShippingTask(yard, station); });
  }
}

void TShippingWork::SetupWindow() {
  TUserBox::SetupWindow();
  SetCaption(Ui("Маневровая работа на ПНП " + Title()).c_str());
  progressText_->SetText("");
  progressText_->SetText(Ui(progress_).c_str());
}

void TShippingWork::RightsChanged() {
  if (!HasControlRights() && IsWindow()) PostMessage(wl::WM_CLOSE);
}

void TShippingWork::CmInterrupt() {
  // Set before the question opens, because its Yes closes this window and the destructor then
  // reads action_.
  action_ = kTaskOnClose;
  auto* box = new TShippingEscWork(yard_, this);
  if (!box->Create()) delete box;
}

void TShippingWork::CmContinue() {
  // The update is sent right here, so the destructor must not send it a second time.
  action_ = kNothingOnClose;
  try {
    model::rpcshipTaskUpdate(Key().c_str());
  } catch (const rpc::CallError&) {
  }
  CloseWindow(wl::IDCANCEL);
}

TShippingTask* OpenShippingTask(TDescrShipYard* yard, int32_t stationNumber) {
  if (!yard) return nullptr;
  auto* task = new TShippingTask(yard, stationNumber);
  // On success the task window deletes itself when closed, so the caller must not delete it or
  // keep the pointer beyond that.
  if (task->Create()) return task;
  delete task;
  return nullptr;
}
