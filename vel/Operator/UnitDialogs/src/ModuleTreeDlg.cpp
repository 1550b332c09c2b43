/*
 * Shows the stations of the model as a tree, with their units, approaches, humps, depots and
 * sidings, and opens the matching window on a double click. FillTree builds the tree once, and a
 * timer then brings the unit nodes up to date through UpdateStationUnits. The data of a tree item
 * is a position in nodes_, which tells what the item stands for; depot and siding nodes hold in
 * turn a position in identifiers_. The dialog lives behind a tray icon: minimizing or closing only
 * hides it, and a click on the icon brings it back.
 */
#include "Operator/ModuleTreeDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Lgk/FaultDialogs.h"
#include "Net/StationModelCalls.h"
#include "Operator/ApproachDirectory.h"
#include "Operator/ApproachTrainList.h"
#include "Operator/HumpDialogs.h"
#include "Operator/ManevrDlg.h"
#include "Operator/OperatorDialogs.h"
#include "Operator/TrainDlg.h"
#include "Se/StationIdentity.h"
#include "Station/StationShell.h"
#include "Tu/DepotDialog.h"
#include "movement/StationYards.h"
#include "movement/UnitKindNames.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "qzlib/Packed.h"

namespace {

constexpr size_t kStationTextLimit = 510;
// Depots and sidings are first asked for with room for this many; a second call follows only when
// the model reports more.
constexpr int32_t kFirstAsk = 5;
constexpr int32_t kHumpNameRoom = 50;
// OpenUnitDialog checks this against the size of PeRec at compile time and against the length of
// each reply at run time.
constexpr int32_t kUnitRecordSize = 191;
constexpr int32_t kDispatchPostFirst = 700, kDispatchPostLast = 799;
constexpr uint32_t kSysMinimize = 0xF020, kSysMaximize = 0xF030, kSysClose = 0xF060, kSysRestore = 0xF120;
constexpr wl::LPARAM kLeftDown = 0x201, kLeftDouble = 0x203, kRightDown = 0x204;
// The number's marker bit, masked off where units are compared.
constexpr int32_t kNumberMarkerMask = static_cast<int32_t>(0xFFEFFFFF);

std::string Text(uint32_t id) {
  const ResourceText t(id);
  // A missing text becomes an empty string, since a std::string must not be built from null.
  return t.narrow != nullptr ? t.narrow : "";
}

std::string Joined(uint32_t id, const std::string& name) { return Text(id) + " " + name; }

void NoServerBox(wl::THandle owner) {
  wl::MessageBox(owner, "Нет связи с сервером.", "Ошибка", wl::MB_OK);
}

}  // namespace

// Replaces the count in a station's label. "Alpha (3 пе)" is cut at the bracket and with 5 units
// becomes "Alpha (5 пе)". With no units only the part before the bracket stays, including its
// space.
std::string StationNodeText(const std::string& current, int32_t units) {
  std::string text = current.substr(0, current.find('('));
  if (text.size() > kStationTextLimit) text.resize(kStationTextLimit);
  if (units > 0) {
    // The empty test comes first because back() may not be called on an empty string.
    if (text.empty() || text.back() != ' ') text += ' ';
    char count[32];
    std::snprintf(count, sizeof count, "(%d %s)", static_cast<int>(units), "пе");
    text += count;
  }
  return text;
}

CDialogModuleDlg::CDialogModuleDlg(wl::TWindow* parent, TrayPort& tray)
    : TRpcDialog(parent, wl::TResId(kModuleTreeDialog)), icon_(tray) {
  tree_ = new wl::TTreeWindow(this, kTree);
}

CDialogModuleDlg::~CDialogModuleDlg() {
  // The timer belongs to the window, so it is stopped only while the window still exists.
  if (timer_ && IsWindow()) KillTimer(kRefreshTimer);
  timer_ = false;
  FreeTopmostWindows();
  icon_.Reset();
}

// The icon is set up first and the tree filled after the base setup, so the tree control has its
// window by then. The timer starts last, when there are nodes to refresh.
void CDialogModuleDlg::SetupWindow() {
  icon_.SetId(1);
  icon_.SetWindow(GetHandle());
  std::string district = DistrictName();
  icon_.SetTip((Text(kTextModuleTreeTip) + " " + (district.empty() ? "???" : district)).c_str());
  icon_.SetCallbackMessage(kIconMessage);
  icon_.SetIconResource(2);
  icon_.Add();
  TRpcDialog::SetupWindow();
  FillTree();
  AddFaultsGroup();
  timer_ = SetTimer(kRefreshTimer, kRefreshPeriodMs);
  // The dialog starts hidden: only its icon shows. Without an icon that a
  // click reaches it starts shown, or it could never be seen.
  ShowNavigator(!icon_.Clickable());
}

// The node is stored before the item is inserted, so the size of nodes_ is its position counted
// from 1: the first node gets data 1 and lies at index 0. Data 0 thus means no node. Deleted items
// leave their entry behind, because removing it would shift the positions held by all later items.
wl::HTREEITEM CDialogModuleDlg::AddNode(wl::HTREEITEM parent, ModuleTreeNodeKind kind, int32_t value,
                                        const std::string& text1251, bool first) {
  nodes_.push_back({kind, value});
  const wl::HTREEITEM item =
      tree_->InsertItemAt(parent, first, plat::ToUtf8(text1251), static_cast<intptr_t>(nodes_.size()));
  // An item that could not be inserted takes its entry with it, so the failure leaves no unused
  // node.
  if (item == 0) nodes_.pop_back();
  return item;
}

// An empty item or data outside the list gives a default node, so callers can test the kind
// without checking the item first.
ModuleTreeNode CDialogModuleDlg::NodeOf(wl::HTREEITEM item) const {
  if (item == 0) return {};
  const intptr_t data = tree_->GetItemData(item);
  if (data < 1 || static_cast<size_t>(data) > nodes_.size()) return {};
  return nodes_[static_cast<size_t>(data - 1)];
}

// Looks only at the direct children of the parent, or at the top level for TVI_ROOT, and does not
// go deeper. Returns 0 when nothing matches.
wl::HTREEITEM CDialogModuleDlg::FindNode(wl::HTREEITEM parent, ModuleTreeNodeKind kind, int32_t value) const {
  for (wl::HTREEITEM i = parent == wl::TVI_ROOT ? tree_->GetRoot() : tree_->GetChild(parent); i != 0;
       i = tree_->GetNextSibling(i)) {
    const ModuleTreeNode n = NodeOf(i);
    if (n.kind == kind && n.value == value) return i;
  }
  return 0;
}

void CDialogModuleDlg::FillTree() {
  int32_t count = 0;
  std::vector<ModuleTreeItem> modules;
  try {
    count = model::rpcgetModuleCount();
    if (count <= 0) return;
    modules.resize(static_cast<size_t>(count));
    std::string client = ModelCallerName();
    int32_t room = count;
    model::rpcgetModuleTree(&room, modules.data(), client.c_str());
    // The count comes back from the server, so it is held between 0 and the number of records
    // there was room for.
    modules.resize(static_cast<size_t>(std::clamp(room, 0, count)));
  } catch (const rpc::CallError&) {
    NoServerBox(GetHandle());
    return;
  }
  for (const ModuleTreeItem& m : modules) {
    const wl::HTREEITEM station =
        AddNode(wl::TVI_ROOT, ModuleTreeNodeKind::Station, m.value, FieldText(m.name, sizeof m.name));
    if (station == 0) continue;
    // The units go in first and the groups follow below them. Units found later are inserted at
    // the top, which keeps this order.
    UpdateStationUnits(station);
    AddApproaches(station, m.value);
    AddHump(station, m.value);
    AddDepots(station, m.value);
    AddSidings(station, m.value);
  }
}

// Matches the unit nodes of one station with the snapshots just fetched. If the tree holds 101 and
// 102 and the snapshots are 102 and 103, then 101 is deleted, 102 gets new text, 103 is added and
// the label counts 2 units.
void CDialogModuleDlg::UpdateStationUnits(wl::HTREEITEM station) {
  const ModuleTreeNode node = NodeOf(station);
  if (node.kind != ModuleTreeNodeKind::Station || node.value <= 0) return;
  std::vector<UnitSnapshot> snapshots;
  try {
    FetchStationSnapshots(node.value, snapshots);
  } catch (const rpc::CallError&) {
    // A lost server counts as a station without units: its unit nodes disappear and return with
    // the first refresh that succeeds.
    snapshots.clear();
  }
  std::vector<int32_t> numbers;
  // numbers stays parallel to snapshots, so an index found in one serves the other. The mask
  // clears bit 20: 1048633 becomes 57, the form kept in the nodes.
  for (const UnitSnapshot& s : snapshots) numbers.push_back(s.record.NOMER_PE & kNumberMarkerMask);
  // Nodes to delete are collected first, because the walk still needs the current item to reach
  // its next sibling.
  std::vector<wl::HTREEITEM> gone;
  for (wl::HTREEITEM i = tree_->GetChild(station); i != 0; i = tree_->GetNextSibling(i)) {
    const ModuleTreeNode n = NodeOf(i);
    if (n.kind != ModuleTreeNodeKind::Unit || n.value == 0) continue;
    // A matched number is set to 0 below, so what is left nonzero after the walk has no node yet.
    // Two units with the same number also find separate entries this way.
    const auto at = std::find(numbers.begin(), numbers.end(), n.value);
    if (at == numbers.end()) {
      gone.push_back(i);
      continue;
    }
    const UnitSnapshot& s = snapshots[static_cast<size_t>(at - numbers.begin())];
    std::string description;
    UnitDescriptionText(description, s, true);
    std::string head = FieldText(s.headObject.OBJNAME, sizeof s.headObject.OBJNAME);
    if (!head.empty()) head.pop_back();  // the station's character
    char text[512];
    std::snprintf(text, sizeof text, "%d %s (%s)", static_cast<int>(n.value), description.c_str(), head.c_str());
    tree_->SetItemText(i, plat::ToUtf8(text));
    *at = 0;
  }
  for (wl::HTREEITEM i : gone) tree_->DeleteItem(i);
  // A new node shows only number and description; the head object's name is added when the next
  // refresh rewrites its text.
  for (size_t k = 0; k < snapshots.size(); ++k) {
    if (numbers[k] == 0) continue;
    std::string description;
    UnitDescriptionText(description, snapshots[k], true);
    char text[512];
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(numbers[k]), description.c_str());
    AddNode(station, ModuleTreeNodeKind::Unit, numbers[k], text, true);
  }
  // The label is read back from the tree with its old count, which StationNodeText strips before
  // it adds the new one.
  const std::string now = plat::FromUtf8(tree_->GetItemText(station));
  tree_->SetItemText(station, plat::ToUtf8(StationNodeText(now, static_cast<int32_t>(snapshots.size()))));
}

// The group holds the station's own code and each child the neighbour's. TreeDblClk needs both and
// reads the first from the parent, so this nesting must be kept. A neighbour without a name is
// logged and left out.
void CDialogModuleDlg::AddApproaches(wl::HTREEITEM station, int32_t code) {
  if (code < 1) return;
  const std::vector<int32_t> neighbours = ApproachNeighbourCodes(code);
  if (neighbours.empty()) return;
  const wl::HTREEITEM group = AddNode(station, ModuleTreeNodeKind::Approaches, code, Text(kTextModuleApproaches));
  for (const int32_t n : neighbours) {
    const std::string name = StationDisplayName(n);
    if (name.empty()) {
      LogError("Не описан подход %d", static_cast<int>(n));
      continue;
    }
    AddNode(group, ModuleTreeNodeKind::Approaches, n, Text(kTextModuleApproachFrom) + name);
  }
}

// A station without a hump, a failed query and an empty name all leave the tree without a hump
// node. The node carries the station's code, which TreeDblClk passes on.
void CDialogModuleDlg::AddHump(wl::HTREEITEM station, int32_t code) {
  if (code < 1) return;
  char name[kHumpNameRoom] = {};
  try {
    if (model::rpcisHillStation(code) == 0) return;
    int32_t c = code, size = kHumpNameRoom;
    if (model::rpcgetHillList(&c, &size, name) == 0) return;
  } catch (const rpc::CallError&) {
    return;
  }
  const std::string hump = FieldText(name, sizeof name);
  if (!hump.empty()) AddNode(station, ModuleTreeNodeKind::Hump, code, Joined(kTextModuleHump, hump));
}

// Adds one node per depot. The node does not hold the depot's identifier but its position in
// identifiers_, counted from 1.
void CDialogModuleDlg::AddDepots(wl::HTREEITEM station, int32_t code) {
  if (code < 1) return;
  std::vector<StationYardRecord> items(kFirstAsk);
  int32_t found = 0;
  try {
    found = model::rpcgetModuleStations(code, 1, static_cast<int32_t>(items.size() * sizeof(StationYardRecord)),
                                        reinterpret_cast<char*>(items.data()));
    // With 8 depots the first call reports 8 although there was room for 5; the list is then
    // cleared, enlarged to 8 and read again in full.
    if (found > kFirstAsk) {
      items.assign(static_cast<size_t>(found), StationYardRecord{});
      found = model::rpcgetModuleStations(code, 1, static_cast<int32_t>(items.size() * sizeof(StationYardRecord)),
                                          reinterpret_cast<char*>(items.data()));
    }
  } catch (const rpc::CallError&) {
    return;
  }
  // The second answer may name more than the first, so the loop is kept within the records that
  // are really there.
  found = std::clamp(found, 0, static_cast<int32_t>(items.size()));
  for (int32_t i = 0; i < found; ++i) {
    identifiers_.push_back(qz::Value(items[static_cast<size_t>(i)].member));
    AddNode(station, ModuleTreeNodeKind::Depot, static_cast<int32_t>(identifiers_.size()),
            Joined(kTextModuleDepot, FieldText(items[static_cast<size_t>(i)].name, sizeof items[0].name)));
  }
}

// Works like AddDepots and appends to the same identifiers_. After three depots the first siding
// gets position 4, so entries must not be removed or reordered.
void CDialogModuleDlg::AddSidings(wl::HTREEITEM station, int32_t code) {
  if (code < 1) return;
  std::vector<StationSidingRecord> items(kFirstAsk);
  int32_t found = 0;
  try {
    found = model::rpcgetModuleApproaches(code, static_cast<int32_t>(items.size() * sizeof(StationSidingRecord)),
                                          reinterpret_cast<char*>(items.data()));
    if (found > kFirstAsk) {
      items.assign(static_cast<size_t>(found), StationSidingRecord{});
      found = model::rpcgetModuleApproaches(code, static_cast<int32_t>(items.size() * sizeof(StationSidingRecord)),
                                            reinterpret_cast<char*>(items.data()));
    }
  } catch (const rpc::CallError&) {
    return;
  }
  found = std::clamp(found, 0, static_cast<int32_t>(items.size()));
  for (int32_t i = 0; i < found; ++i) {
    // A packed record's field, copied before it is stored.
    identifiers_.push_back(qz::Value(items[static_cast<size_t>(i)].button));
    AddNode(station, ModuleTreeNodeKind::Siding, static_cast<int32_t>(identifiers_.size()),
            Joined(kTextModuleSiding, FieldText(items[static_cast<size_t>(i)].name, sizeof items[0].name)));
  }
}

// The two leaves are told apart by the values 2 and 3, which TreeDblClk tests; the group itself
// carries 0 and opens nothing.
void CDialogModuleDlg::AddFaultsGroup() {
  const wl::HTREEITEM group = AddNode(wl::TVI_ROOT, ModuleTreeNodeKind::Faults, 0, Text(kTextModuleFaults));
  AddNode(group, ModuleTreeNodeKind::Faults, 2, Text(kTextModuleAllFaults));
  AddNode(group, ModuleTreeNodeKind::Faults, 3, Text(kTextModuleFaultProtocol));
}

// Stations are found only at the top level, where the faults group also stands, so the kind is
// tested before the update.
void CDialogModuleDlg::RefreshStations() {
  for (wl::HTREEITEM i = tree_->GetRoot(); i != 0; i = tree_->GetNextSibling(i))
    if (NodeOf(i).kind == ModuleTreeNodeKind::Station) UpdateStationUnits(i);
}

void CDialogModuleDlg::EvTimer(unsigned timerId) {
  // A tick that arrives while the window is going does no more work.
  if (!IsWindow()) return;
  TRpcDialog::EvTimer(timerId);
  if (timerId == kRefreshTimer) RefreshStations();
}

// Reads the unit's record to choose its window: kinds 0, 8 and 10 get the train dialog, all others
// the shunting dialog. An unknown unit or a reply of the wrong size opens nothing and leaves
// lastOpened_ as it was.
void CDialogModuleDlg::OpenUnitDialog(int32_t number) {
  if (number < 1) return;
  recstore::PeRec record{};
  static_assert(sizeof record == kUnitRecordSize);
  int32_t size = kUnitRecordSize;
  try {
    if (GetPeRecordAnywhere(number, &size, reinterpret_cast<char*>(&record)) == 0 || size != kUnitRecordSize) return;
  } catch (const rpc::CallError&) {
    NoServerBox(wl::kNoHandle);
    return;
  }
  const int kind = record.TIP_PE;
  // The dialog gets the number from the record itself, not the masked one the tree node holds.
  const int32_t unit = record.NOMER_PE;
  if (kind == 0 || kind == 8 || kind == 10)
    lastOpened_ = OpenTrainDialog(this, unit);
  else
    lastOpened_ = OpenShuntingDialog(this, unit);
}

void CDialogModuleDlg::TreeDblClk() {
  const wl::HTREEITEM item = tree_->GetSelection();
  // Only leaves open a window; on an item with children the double click is left to the tree.
  if (item == 0 || tree_->GetChild(item) != 0) return;
  const ModuleTreeNode n = NodeOf(item);
  switch (n.kind) {
    case ModuleTreeNodeKind::Unit: {
      // Cleared first, so the trace below cannot name a window from an earlier double click when
      // this one opens nothing.
      lastOpened_ = nullptr;
      OpenUnitDialog(n.value);
      // The trace names the unit's station as the tree shows it and the
      // window that opened.
      const wl::HTREEITEM station = tree_->GetParentItem(item);
      if (lastOpened_ != nullptr && station != 0)
        DebugTrace().PrintFmt("Дерево модулей: %s, открыто %s", plat::FromUtf8(tree_->GetItemText(station)).c_str(),
                              lastOpened_->GetCaption().c_str());
      break;
    }
    case ModuleTreeNodeKind::Approaches: {
      const wl::HTREEITEM parent = tree_->GetParentItem(item);
      if (n.value != 0 && parent != 0) lastOpened_ = OpenApproachTrainListByCode(NodeOf(parent).value, n.value);
      break;
    }
    case ModuleTreeNodeKind::Hump:
      if (n.value != 0) OpenHumpSortingPark(n.value);
      break;
    case ModuleTreeNodeKind::Depot:
      // The position counts from 1, so it is checked against both ends of the list before 1 is
      // taken off.
      if (n.value >= 1 && static_cast<size_t>(n.value) <= identifiers_.size())
        OpenDepotDialog(this, identifiers_[static_cast<size_t>(n.value - 1)]);
      break;
    case ModuleTreeNodeKind::Faults:
      if (n.value == 2) RunFullFaultList(this);
      if (n.value == 3) RunProtocolFaultDialog(this);
      break;
    default:
      // The siding's windows come with the freight work.
      break;
  }
}

void CDialogModuleDlg::ShowNavigator(bool shown) {
  // The state is recorded even without a window, because WindowProc reads it to decide whether a
  // click on the icon should restore the navigator.
  shown_ = shown;
  if (!IsWindow()) return;
  if (shown) {
    Show(wl::SW_SHOW);
    RaiseTopmostWindows();
    ModifyExStyle(0, wl::WS_EX_TOPMOST);
  } else {
    Show(wl::SW_HIDE);
  }
}

void CDialogModuleDlg::CloseWindow(int) {
  // Closing only hides the navigator.
  PostMessage(wl::WM_SYSCOMMAND, kSysMinimize, 0);
}

wl::LRESULT CDialogModuleDlg::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case kIconMessage:
      // The icon was registered with id 1, which arrives in wParam, while lParam carries the mouse
      // message. Clicks do nothing while the navigator is already shown.
      if (wParam == 1 && (lParam == kLeftDown || lParam == kLeftDouble || lParam == kRightDown) && !shown_)
        PostMessage(wl::WM_SYSCOMMAND, kSysRestore, 0);
      break;
    case wl::WM_SYSCOMMAND: {
      // Windows uses the low four bits of a system command itself, so they are cut off before
      // comparing: 0xF023 still counts as 0xF020.
      const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
      if (command == kSysMinimize || command == kSysClose) {
        ShowNavigator(false);
        return 0;
      }
      if (command == kSysMaximize || command == kSysRestore) {
        ShowNavigator(true);
        return 0;
      }
      break;
    }
    case wl::WM_COMMAND:
      // The low word of wParam is the control's id. Cancel hides the window instead of ending the
      // dialog, and OK is swallowed so that it does not close it either.
      if ((wParam & 0xFFFF) == wl::IDCANCEL) {
        CloseWindow();
        return 0;
      }
      if ((wParam & 0xFFFF) == wl::IDOK) return 0;
      break;
    case wl::WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const wl::NMHDR*>(lParam);
      if (hdr != nullptr && hdr->idFrom == static_cast<unsigned>(kTree) && hdr->code == wl::NM_DBLCLK) {
        // The item under the mouse is the one the double click means.
        const auto* n = reinterpret_cast<const wl::NMTREEVIEW*>(lParam);
        if (n->itemNew.hItem != 0) tree_->SelectItem(n->itemNew.hItem);
        TreeDblClk();
      }
      break;
    }
    default:
      break;
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}

void OpenModuleTree(wl::TWindow* parent) {
  auto* navigator = new CDialogModuleDlg(parent);
  // On success the pointer is not kept here, since the parent takes care of the navigator; only a
  // failed creation has to be deleted on the spot.
  if (!navigator->Create()) {
    delete navigator;
    return;
  }
}

void AddModuleTreeCommands(CommandRows& t) {
  t.push_back(Row(
      // The main window's client owns the navigator: it goes with the window.
      kCmModuleTree, [](const CommandCall& c) { OpenModuleTree(&c.client); },
      [](const CommandCall& c) {
        // Both conditions are needed: outside the simulator the exchange mode does not matter, and
        // inside it only Pupil and Local pass.
        return c.facts.simulator && (c.facts.exchangeMode == Exchange::Pupil || c.facts.exchangeMode == Exchange::Local);
      }));
}
