/*
 * Shows a unit and its neighbours as list rows and as a strip of picture buttons, and lets the
 * user couple, uncouple, mark cars and report securing. BuildLists fills elements_ and the list
 * together, so a row number, an element index and a strip command always refer to the same entry.
 * A command sets a pick mode, and the next click on a row spends it in PickAt. Actions that change
 * the consist ask the model first and then rebuild the lists. Once destroyed, a modeless dialog
 * tells its parent and deletes itself.
 */
#include "Operator/TrnManOpDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/OperatorDialogs.h"
#include "Operator/Rascep.h"
#include "Operator/SecuringQuestion.h"
#include "Operator/UnitDialogBase.h"
#include "Trn_window/CarCheckUpBoxes.h"
#include "Trn_window/StationHeirs.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/msgbox.h"
#include "wl/scrollbar.h"

namespace {

constexpr int kStripButtonSide = 24;
constexpr int kStripImageWidth = 16;
constexpr int kElementKinds = 7;
constexpr int32_t kPlaceTextRoom = 512;

std::string Text(uint32_t id) { return ResourceText(id).narrow; }
// These kinds are handled as trains: uncoupling asks about the locomotive, and the train dialog is
// the one to open.
bool HasTrainNumber(int kind) { return kind == 0 || kind == 8 || kind == 10; }

// The unit's snapshot (944 bytes) or record (191 bytes) wherever the
// model runs; false when it cannot be fetched, nothing stale kept.
bool FetchSnapshot(int32_t unit, UnitSnapshot& s) {
  s.Clear();
  int32_t size = static_cast<int32_t>(sizeof s);
  try {
    // The returned size must match exactly, so a shorter answer counts as a failure and not as a
    // partly filled snapshot.
    return unit > 0 && GetPeRecordAnywhere(unit, &size, reinterpret_cast<char*>(&s)) != 0 &&
           size == static_cast<int32_t>(sizeof s);
  } catch (const rpc::CallError&) {
    return false;
  }
}
bool FetchRecord(int32_t unit, recstore::PeRec& r) {
  r = recstore::PeRec{};
  int32_t size = static_cast<int32_t>(sizeof r);
  try {
    return unit > 0 && GetPeRecordAnywhere(unit, &size, reinterpret_cast<char*>(&r)) != 0 &&
           size == static_cast<int32_t>(sizeof r);
  } catch (const rpc::CallError&) {
    return false;
  }
}

bool IsFaulty(const UnitSnapshot& s) { return (qz::Value(s.record.FEATURES) & kPeNoOperations) != 0; }
bool MayBeSecured(const UnitSnapshot& s) { return (qz::Value(s.record.FEATURES) & 0x04) != 0; }

void InfoBox(const std::string& text, const std::string& caption) {
  wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(), wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
}

// The text may fill its array without a terminator, hence the bounded length.
std::string ElementText(const TrainElement& e) { return std::string(e.text, strnlen(e.text, sizeof e.text)); }

// Element pictures cut from the strip of the language pack, by kind.
const wl::TDib* ElementPicture(int kind) {
  // The pictures belong to this static array. A pointer returned earlier ends its life when a pack
  // with another strip path is loaded.
  static std::unique_ptr<wl::TDib> pictures[kElementKinds];
  static std::string loadedFrom;
  wl::TModule* m = LanguageModule();
  if (!m || !m->Pack() || kind < 0 || kind >= kElementKinds) return nullptr;
  const std::string path = m->Pack()->BitmapPath(kUnitElementStrip);
  if (path != loadedFrom) {
    // Another language's pack: its pictures.
    loadedFrom = path;
    wl::TDib strip;
    const bool ok = strip.LoadFile(path);
    for (int k = 0; k < kElementKinds; ++k) {
      pictures[k].reset();
      auto dib = std::make_unique<wl::TDib>();
      // Each picture is a column 16 pixels wide: kind 2 is cut from x 32 up to 48.
      if (ok && dib->CopyPart(strip, wl::TRect(k * kStripImageWidth, 0, (k + 1) * kStripImageWidth, strip.Height())))
        pictures[k] = std::move(dib);
    }
  }
  return pictures[kind].get();
}

}  // namespace

// ------------------------------------------------------------ the list

CTrnManPlaceOpListWndEx::CTrnManPlaceOpListWndEx(wl::TWindow* parent, int resourceId)
    : wl::TListView(parent, resourceId) {
  SetScrollNotify(true);
}

// ------------------------------------------------------------ the dialog

DEFINE_RESPONSE_TABLE1(TTrnManOpDlg, TRpcDialog, wl::EvCommand(TTrnManOpDlg::kReportSecured, &TTrnManOpDlg::CmReportSecured),
                       wl::EvCommand(TTrnManOpDlg::kReportReleased, &TTrnManOpDlg::CmReportReleased),
                       wl::EvCommand(TTrnManOpDlg::kCouple, &TTrnManOpDlg::CmCouple),
                       wl::EvCommand(TTrnManOpDlg::kCarMark, &TTrnManOpDlg::CmCarMark),
                       wl::EvCommand(TTrnManOpDlg::kCheckUp, &TTrnManOpDlg::CmCheckUp))

TTrnManOpDlg::TTrnManOpDlg(wl::TWindow* parent, int32_t unit, int32_t flag)
    : TRpcDialog(parent, wl::TResId(kTrnManOpDialog)), ownUnit_(unit), flag_(flag) {
  list_ = new CTrnManPlaceOpListWndEx(this, kList);
  scroll_ = new wl::TTrackBar(this, kStripScroll);
}

void TTrnManOpDlg::Retarget(int32_t unit) {
  ownUnit_ = unit;
  // The neighbours are cleared first, because BuildLists leaves them untouched when its fetch
  // fails and those of the former unit would remain.
  ahead_ = behind_ = 0;
  SetPick(kNoPick);
  // Safe to call again for a window already set up: firstSetup_ keeps the base setup and the timer
  // from running twice.
  SetupWindow();
  Invalidate();
}

// Tells which unit a command is meant for. A unit without neighbours needs no selection; otherwise
// the selected row decides, and -1 means that none is selected. With no unit at all the dialog
// closes itself.
int32_t TTrnManOpDlg::CurrentUnit() {
  if (ownUnit_ <= 0 && ahead_ == 0 && behind_ == 0) {
    PostMessage(wl::WM_CLOSE);
    return -1;
  }
  if (ahead_ == 0 && behind_ == 0) return ownUnit_;
  const int row = list_->GetSelectedIndex();
  return row < 0 ? -1 : RowUnit(row);
}

void TTrnManOpDlg::SetupWindow() {
  if (firstSetup_) TRpcDialog::SetupWindow();
  // Four untitled columns of equal width, made once.
  if (list_->GetColumnCount() == 0) {
    // Room for a vertical scroll bar is left free: a client width of 420 with a bar of 20 gives
    // columns of 100.
    const int width = (list_->GetClientRect().Width() - wl::ScrollBarExtent()) / 4;
    for (int c = 0; c < 4; ++c) list_->InsertColumn(c, "", width);
  }
  SetTitle();
  BuildLists();
  if (firstSetup_) SetTimer(kButtonTimer, kButtonPeriodMs);
  firstSetup_ = false;
}

void TTrnManOpDlg::Destroy(int retVal) {
  // Has to be read before the base call, after which the window no longer exists.
  const bool modeless = IsWindow() && !IsModal();
  KillTimer(kButtonTimer);
  TRpcDialog::Destroy(retVal);
  if (!modeless || gonePosted_) return;
  // Destroy may be entered again; this mark keeps the notice and the deletion from being queued
  // twice.
  gonePosted_ = true;
  // The owner forgets its pointer; the dialog goes once no message for it
  // is pending.
  if (GetParent() && GetParent()->IsWindow()) GetParent()->PostMessage(kCmCouplingDialogGone);
  // Its owner, deleted first, must not delete it a second time.
  SetParent(nullptr);
  // Deletion waits for a posted call because methods of this object may still be on the stack.
  wl::PostCall([this] { delete this; });
}

void TTrnManOpDlg::EvTimer(unsigned timerId) {
  TRpcDialog::EvTimer(timerId);
  // No model calls are started from the timer while the program is closing.
  if (timerId == kButtonTimer && !TBase_PE_Dlg::ApplicationClosing()) UpdateButtons();
}

wl::LRESULT TTrnManOpDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // The ids are kFirstElementCommand plus the index in elements_. A picture just selects its row;
  // it does not carry out a pending pick.
  if (id >= kFirstElementCommand && id <= kLastElementCommand) {
    // A picture of the strip: its row becomes the selected one.
    for (size_t i = 0; i < elements_.size(); ++i)
      if (static_cast<unsigned>(elements_[i].commandId) == id) {
        list_->SetFocus();
        list_->SetSelectedIndex(static_cast<int>(i));
        list_->EnsureVisible(static_cast<int>(i));
        break;
      }
    return 0;
  }
  if (id == static_cast<unsigned>(kList) && notifyCode == wl::LVN_CLICK) {
    const int row = list_->ClickedRow();
    // A click below the last row gives no row and leaves the pick pending.
    if (row >= 0) PickAt(row);
    return 0;
  }
  if (id == static_cast<unsigned>(kStripScroll) && notifyCode == wl::TBN_POSCHANGED) {
    const int pos = scroll_->GetPosition();
    BuildStrip(pos);
    const bool forward = pos > stripFirst_;
    list_->EnsureVisible(forward ? std::min<int>(pos + std::max(visibleRows_ - 2, 0),
                                                 static_cast<int>(elements_.size()) - 1)
                                 : pos);
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

wl::LRESULT TTrnManOpDlg::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::WM_RBUTTONDOWN) {
    // The right button cancels a pending pick.
    SetPick(kNoPick);
    return 0;
  }
  if (msg == wl::WM_VSCROLL && list_->IsWindow() && static_cast<wl::THandle>(lParam) == list_->GetHandle()) {
    // The list scrolled: the strip starts at its top row.
    const int top = list_->GetTopIndex();
    const int count = static_cast<int>(elements_.size());
    // The strip follows when the top row has changed and a full page still starts there: with 30
    // elements and 10 visible rows, top may be at most 20.
    if (!stripCommands_.empty() && top >= 0 && top != stripFirst_ && count - visibleRows_ >= top) {
      scroll_->SetPosition(top);
      BuildStrip(top);
    }
    return 0;
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}

// ------------------------------------------------------------ picks

void TTrnManOpDlg::SetPick(int mode) {
  // The mode is stored even without a window, so a pick can be cleared at any stage. The cursor is
  // set on the dialog and on the list alike, since the click is expected over the list.
  pickMode_ = mode;
  unsigned cursor = 0;
  switch (mode) {
    case kPickCarMark: cursor = kCursorCarMark; break;
    case kPickCouple: cursor = kCursorCouple; break;
    case kPickSecured: cursor = kCursorSecured; break;
    case kPickReleased: cursor = kCursorReleased; break;
    default: break;
  }
  if (!IsWindow()) return;
  SetCursor(LanguageModule(), cursor);
  if (list_->IsWindow()) list_->SetCursor(LanguageModule(), cursor);
}

void TTrnManOpDlg::TogglePick(int mode) {
  // Giving the same command twice cancels the pick.
  SetPick(pickMode_ == mode ? kNoPick : mode);
  // A unit without neighbours leaves nothing to choose, so securing or releasing is reported at
  // once. With neighbours the pick stays until a row is clicked.
  if ((mode == kPickSecured || mode == kPickReleased) && pickMode_ == mode && ownUnit_ > 0 && ahead_ == 0 &&
      behind_ == 0) {
    ReportSecuring(CurrentUnit(), mode == kPickSecured ? 1 : 0);
    SetPick(kNoPick);
  }
}

void TTrnManOpDlg::PickAt(int row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  // The selection must be set before the switch, because CurrentUnit reads the unit from the
  // selected row.
  list_->SetSelectedIndex(row);
  // A copy is kept, as SetPick resets pickMode_ while the case is still being worked on.
  const int mode = pickMode_;
  switch (mode) {
    case kPickCouple: {
      SetPick(kNoPick);
      // One pick serves both ways: a gap row couples the units on its two sides, another row
      // uncouples at that vehicle.
      const bool done = RowKind(row) == kElementGap ? CoupleAt(row) : UncoupleAt(row);
      if (done) Rebuilt(row);
      break;
    }
    case kPickCarMark: ToggleCarMark(row); SetPick(kNoPick); break;
    case kPickSecured:
    case kPickReleased:
      ReportSecuring(CurrentUnit(), mode == kPickSecured ? 1 : 0);
      SetPick(kNoPick);
      break;
    default: break;
  }
}

void TTrnManOpDlg::Rebuilt(int row) {
  // The action may have closed the window, and the rebuilt list may have fewer rows than before.
  if (!IsWindow()) return;
  if (row >= 0 && row < list_->GetItemCount()) list_->EnsureVisible(row);
  SetTitle();
}

// For a gap row this is the unit on its left, as stored by AppendGap.
int32_t TTrnManOpDlg::RowUnit(int row) const { return static_cast<int32_t>(list_->GetItemData(row)); }
int TTrnManOpDlg::RowKind(int row) const {
  return row >= 0 && static_cast<size_t>(row) < elements_.size() ? elements_[static_cast<size_t>(row)].kind : -1;
}

// ------------------------------------------------------------ coupling

bool TTrnManOpDlg::CoupleAt(int b) {
  const int count = list_->GetItemCount();
  // A gap needs a row on both sides: for row 5 the units come from rows 4 and 6.
  if (b <= 0 || b + 1 >= count) return false;
  const int32_t left = RowUnit(b - 1), right = RowUnit(b + 1);
  int32_t stay = left, other = right;
  // This dialog's unit is the one to stay whichever side it is on: with 12 on the left and own
  // unit 7 on the right, 7 stays and 12 joins it.
  if (right == ownUnit_) {
    stay = ownUnit_;
    other = left;
  }
  if (stay <= 0 || other <= 0) return false;
  try {
    // The same unit on both sides has no distance or second snapshot to check, so it goes straight
    // to the model.
    if (stay == other) {
      model::rpccouplePe(&stay, other);
      BuildLists();
      return true;
    }
    const int32_t distance = UnitDistance(stay, other);
    if (distance < 0) return false;
    auto stayShot = std::make_unique<UnitSnapshot>();
    auto otherShot = std::make_unique<UnitSnapshot>();
    if (!FetchSnapshot(stay, *stayShot) || !FetchSnapshot(other, *otherShot)) return false;
    // Everything that can be ruled out from the snapshots is checked before the model is changed,
    // and all reasons found are shown, not just the first.
    const std::vector<Refusal> refusals = CouplingRefusals(*stayShot, *otherShot, distance);
    if (!refusals.empty()) {
      for (const Refusal& r : refusals) ShowRefusal(ownUnit_, r);
      return false;
    }
    // The model gets stay by address and may put another number there, which is why it is compared
    // with ownUnit_ afterwards.
    const int32_t result = model::rpccouplePe(&stay, other);
    if (const std::optional<Refusal> r = CouplingResultRefusal(result)) {
      ShowRefusal(ownUnit_, *r);
      return false;
    }
  } catch (const rpc::CallError&) {
    return false;
  }
  recstore::PeRec record{};
  if (stay != ownUnit_ && FetchRecord(stay, record)) {
    // The other unit took this one in: its own dialog and coupling dialog
    // take over.
    OpenResultingUnitDialog(stay);
    // False although the coupling went through: the caller must not refresh this dialog, which is
    // being replaced.
    return false;
  }
  ownUnit_ = stay;
  SetTitle();
  // The absorbed neighbour is forgotten before the rebuild, so it does not linger if BuildLists
  // cannot fetch the neighbours.
  if (ahead_ == other) ahead_ = 0;
  if (behind_ == other) behind_ = 0;
  BuildLists();
  return true;
}

void TTrnManOpDlg::OpenResultingUnitDialog(int32_t unit) {
  wl::TWindow* owner = GetParent();
  auto* unitDialog = dynamic_cast<TBase_PE_Dlg*>(owner);
  // The new dialog must hang on the station window, because the unit dialog that owns this one is
  // about to be closed.
  wl::TWindow* stationWindow = unitDialog ? unitDialog->StationWindowOf() : owner;
  auto shot = std::make_unique<UnitSnapshot>();
  shot->Clear();
  int32_t address = 0;
  try {
    // The openers below take an address, so the unit's number is first turned into one; without an
    // address nothing is opened or closed.
    if (GetPeFaultAnywhere(unit, "", &address, static_cast<int32_t>(sizeof *shot), reinterpret_cast<char*>(shot.get())) ==
            0 ||
        address == 0)
      return;
  } catch (const rpc::CallError&) {
    return;
  }
  const auto at = static_cast<uint32_t>(address);
  wl::TWindow* opened = HasTrainNumber(qz::Value(shot->record.TIP_PE)) ? OpenTrnTrainDlg(stationWindow, at)
                                                                       : OpenTrnManevrDlg(stationWindow, at);
  // Both messages are posted, so the close and the command run after the current handler has
  // returned.
  if (unitDialog && unitDialog->IsWindow()) unitDialog->PostMessage(wl::WM_CLOSE);
  if (opened && opened->IsWindow()) opened->PostMessage(wl::WM_COMMAND, kCmUnitCouplingDialog);
}

// ------------------------------------------------------------ uncoupling

bool TTrnManOpDlg::UncoupleAt(int a) {
  // Splits the unit at the clicked vehicle. The order is: snapshot, refusals known in advance,
  // locomotive choice, model call, and a securing question if the model wants one.
  SetPick(kNoPick);
  const int32_t unit = RowUnit(a);
  auto shot = std::make_unique<UnitSnapshot>();
  if (!FetchSnapshot(unit, *shot)) return false;
  // The first vehicle of a unit stands in row 0 or right behind a gap, which matters to the
  // refusal check.
  const bool firstCar = a == 0 || RowKind(a - 1) == kElementGap;
  bool silent = false;
  if (const std::optional<Refusal> r = UncouplingRefusal(*shot, firstCar, silent)) {
    ShowRefusal(ownUnit_, *r);
    return false;
  }
  int32_t locomotive = 0;
  if (HasTrainNumber(qz::Value(shot->record.TIP_PE))) {
    CRascep choice(this, ownUnit_, wl::TResId(kRascepDialog));
    locomotive = RascepLocomotiveFlag(choice.Execute());
    // A negative flag ends the operation before the model has been asked for anything.
    if (locomotive < 0) return false;
  } else {
    // Looks towards the front of the same unit, up to the gap, for a locomotive. With a locomotive
    // in row 0 and cars in rows 1 and 2, uncoupling at row 2 gives 1.
    for (int i = a - 1; i >= 0 && RowKind(i) != kElementGap; --i)
      if (RowKind(i) == kElementLocomotive) locomotive = 1;
  }
  // The number is read back from the text written by AddRow. atoi drops the leading zeros and
  // stops at the blank before a locomotive's text: "00012345" gives 12345.
  const int32_t number = std::atoi(plat::FromUtf8(list_->GetItemText(a, 1)).c_str());
  try {
    int32_t result = model::rpcuncouplePe(unit, number, locomotive);
    if (const std::optional<Refusal> r = UncouplingResultRefusal(result)) {
      ShowRefusal(ownUnit_, *r);
      return false;
    }
    if (result == 2) {
      // Not secured: the driver asks first.
      if (auto* button = GetDlgItem(kCouple)) button->EnableWindow(false);
      if (AskSecuringQuestion(shot.get(), CTrainDriverQuest_Fix_Dlg::kRemainingConsist, -1, this)) {
        // The same request is repeated now that securing has been confirmed.
        model::rpcuncouplePe(unit, number, locomotive);
      } else {
        ShowRefusal(ownUnit_, NotSecuredRefusal(ownUnit_));
        if (auto* button = GetDlgItem(kCouple)) button->EnableWindow(true);
        return false;
      }
    }
  } catch (const rpc::CallError&) {
    return false;
  }
  // The window may have gone while a question was open, so its controls are not touched without
  // this check.
  if (!IsWindow()) return false;
  BuildLists();
  return true;
}

// ------------------------------------------------------------ the car mark, the check-up

void TTrnManOpDlg::ToggleCarMark(int row) {
  if (row < 0 || row >= list_->GetItemCount()) return;
  const int32_t unit = RowUnit(row);
  auto shot = std::make_unique<UnitSnapshot>();
  if (!FetchSnapshot(unit, *shot)) return;
  // A unit barred from operations is turned away here, before the model is asked.
  if (IsFaulty(*shot)) {
    InfoBox("ПЕ неисправна", Text(kTextUnitOperationCaption));
    return;
  }
  const int32_t number = std::atoi(plat::FromUtf8(list_->GetItemText(row, 1)).c_str());
  int32_t result = 0;
  try {
    result = model::rpccheckPeCar(unit, number);
  } catch (const rpc::CallError&) {
    return;
  }
  // Results 8 and 6 are refusals with texts of their own; other results count as done and rebuild
  // the lists.
  if (result == 8) {
    InfoBox(Text(kTextCarMarkRefused), Text(kTextUnitOperationCaption));
  } else if (result == 6) {
    InfoBox(Text(kTextCarMarkUnitRefused), Text(kTextUnitOperationCaption));
  } else {
    BuildLists();
    if (row < list_->GetItemCount()) {
      // Rebuilding deleted all rows and the selection with them, so the row is selected again if
      // it still exists.
      list_->SetSelectedIndex(row);
      list_->EnsureVisible(row);
    }
  }
}

void TTrnManOpDlg::CarCheckUp() {
  auto shot = std::make_unique<UnitSnapshot>();
  if (!FetchSnapshot(ownUnit_, *shot)) return;
  char place[kPlaceTextRoom] = {};
  int32_t size = static_cast<int32_t>(sizeof place);
  try {
    model::rpcgetPePlaceText(ownUnit_, &size, place);
  } catch (const rpc::CallError&) {
    // The place is just extra text: without it the box still opens with an empty one.
    place[0] = '\0';
  }
  const std::string radio(place, strnlen(place, sizeof place));
  const recstore::PeRec record = shot->record;
  // One command serves both cases: a pending check-up offers its cancelling, otherwise a start is
  // offered.
  if (PeCheckUpPending(record))
    new DialogCarCheckUpCancel(ownUnit_, Text(kTextCheckUpPending) + " " + Text(kTextCheckUpCancel), radio);
  else
    new DialogCarCheckUpStart(ownUnit_, Text(kTextCheckUpStart), radio);
}

// ------------------------------------------------------------ buttons

void TTrnManOpDlg::UpdateButtons() {
  if (!IsWindow()) return;
  auto enable = [this](int id, bool on) {
    if (wl::TWindow* w = GetDlgItem(id)) w->EnableWindow(on);
  };
  // The securing buttons start disabled, and one unit with feature bit 0x04 among the three is
  // enough to enable both.
  enable(kReportSecured, false);
  enable(kReportReleased, false);
  enable(kCouple, true);
  auto shot = std::make_unique<UnitSnapshot>();
  // The own unit must come first: the loop stops at the first unit that may be secured, and the
  // check-up button is set from the own unit alone.
  for (int32_t unit : {ownUnit_, ahead_, behind_}) {
    if (unit <= 0) continue;
    if (!FetchSnapshot(unit, *shot)) return;
    if (unit == ownUnit_) enable(kCheckUp, shot->IsIdleWithWagons());
    if (MayBeSecured(*shot)) {
      enable(kReportSecured, true);
      enable(kReportReleased, true);
      return;
    }
  }
}

// ------------------------------------------------------------ the lists

void TTrnManOpDlg::SetTitle() {
  if (!IsWindow()) return;
  auto shot = std::make_unique<UnitSnapshot>();
  std::string title = "Маневровые работы для подвижной единицы ";
  // When the unit cannot be fetched, the caption stays without its name.
  if (FetchSnapshot(ownUnit_, *shot)) title += shot->Text(true);
  SetCaption(title.c_str());
}

void TTrnManOpDlg::AddRow(const TrainElement& e, int32_t unit) {
  char label[16] = "";
  if (e.kind != kElementGap) std::snprintf(label, sizeof label, "%d", e.label);
  // The kind doubles as the index of the row's picture.
  const int row = list_->InsertItem(-1, label, e.kind);
  // The unit the rows were asked for: the records' own unit id is the
  // model's and may be unset.
  list_->SetItemData(row, unit);
  if (e.kind == kElementGap) {
    list_->SetItemText(row, 1, " ");
    return;
  }
  char number[64];
  if (e.kind == kElementLocomotive)
    std::snprintf(number, sizeof number, "%d %s", e.number, ElementText(e).c_str());
  else
    std::snprintf(number, sizeof number, "%08ld", static_cast<long>(e.number));
  list_->SetItemText(row, 1, plat::ToUtf8(number));
  std::string third;
  // The third column holds a car's own text, or the train a locomotive belongs to. A locomotive of
  // a unit without a train number leaves it empty.
  if (e.kind != kElementLocomotive)
    third = ElementText(e);
  else if (HasTrainNumber(e.unitKind))
    third = "Поезд: " + std::to_string(e.unitId);
  list_->SetItemText(row, 2, plat::ToUtf8(third));
}

void TTrnManOpDlg::AppendUnit(int32_t unit) {
  recstore::PeRec record{};
  // A unit that cannot be read adds no rows, and the list goes on with the others.
  if (!FetchRecord(unit, record)) return;
  std::vector<TrainElement> members;
  if (!FetchTrainElements(unit, members)) return;
  // Works on a copy, since the command id and the index are replaced by the position in the whole
  // list and not in the unit.
  for (TrainElement e : members) {
    const int32_t index = static_cast<int32_t>(elements_.size());
    // With three elements already present, the next one gets kFirstElementCommand + 3 and row 3.
    e.commandId = static_cast<int32_t>(kFirstElementCommand) + index;
    e.index = index;
    elements_.push_back(e);
    AddRow(e, unit);
  }
}

void TTrnManOpDlg::AppendGap(int32_t left, int32_t right) {
  TrainElement gap{};
  const int32_t index = static_cast<int32_t>(elements_.size());
  gap.kind = kElementGap;
  gap.commandId = static_cast<int32_t>(kFirstElementCommand) + index;
  gap.state = 4;
  gap.index = index;
  // For a gap, label and number hold the two unit numbers; ElementTip passes them on to get the
  // distance.
  gap.label = left;
  gap.number = right;
  elements_.push_back(gap);
  AddRow(gap, left);
}

void TTrnManOpDlg::BuildLists() {
  if (!IsWindow()) return;
  // Both lists are emptied before fetching, so a failed fetch shows nothing instead of old rows.
  list_->DeleteAllItems();
  elements_.clear();
  auto own = std::make_unique<UnitSnapshot>();
  int32_t ahead = 0, aheadDistance = 0, behind = 0, behindDistance = 0, found = 0;
  bool ok = FetchSnapshot(ownUnit_, *own);
  if (ok) {
    try {
      model::rpcgetPeNeighbours(ownUnit_, &ahead, &aheadDistance, &behind, &behindDistance, &found);
    } catch (const rpc::CallError&) {
      found = 0;
    }
    ok = found != 0;
  }
  if (ok) {
    // The model's two neighbours are exchanged unless the direction is 1, so ahead_ is always the
    // one listed first.
    if (own->direction != 1) std::swap(ahead, behind);
    ahead_ = ahead;
    behind_ = behind;
    // Zero entries are skipped and a gap is put between the units that remain: 0, 7, 9 gives the
    // rows of 7, the gap 7 to 9 and the rows of 9.
    const int32_t walk[3] = {ahead_, ownUnit_, behind_};
    for (int i = 0; i < 3; ++i) {
      if (walk[i] == 0) continue;
      AppendUnit(walk[i]);
      int next = i + 1;
      while (next < 3 && walk[next] == 0) ++next;
      if (next >= 3) break;
      AppendGap(walk[i], walk[next]);
    }
  }
  visibleRows_ = list_->CountPerPage();
  // Keeps the strip's old start where possible. With 12 elements, 10 visible rows and an old start
  // of 5 it moves back to 2.
  BuildStrip(std::min(stripFirst_, std::max(0, static_cast<int>(elements_.size()) - visibleRows_)));
  // Comes last because it examines the neighbours that were just stored.
  UpdateButtons();
}

void TTrnManOpDlg::ClearStrip() {
  // The old buttons must go before new ones are made, since the new ones reuse the same command
  // ids. The labels are kept and just blanked.
  for (wl::TButton* b : stripButtons_) delete b;
  stripButtons_.clear();
  stripCommands_.clear();
  for (int i = 0; i < kLabelCount; ++i)
    if (wl::TWindow* label = GetDlgItem(kFirstLabel + i)) label->SetCaption("");
}

void TTrnManOpDlg::BuildStrip(int first) {
  if (!IsWindow()) return;
  ClearStrip();
  const int count = static_cast<int>(elements_.size());
  // The scroll bar is needed only when the list cannot show all elements at once; otherwise the
  // strip starts at 0.
  if (count > visibleRows_ && visibleRows_ > 0) {
    scroll_->Show(wl::SW_SHOW);
    scroll_->SetRange(0, count - 1);
    first = std::clamp(first, 0, count - 1);
    scroll_->SetPosition(first);
  } else {
    scroll_->Show(wl::SW_HIDE);
    first = 0;
  }
  stripFirst_ = first;
  // The strip is limited by the visible rows, by the elements left and by the labels available:
  // with 30 elements, 10 visible rows and a start of 25, at most 5 are shown.
  const int shown = std::min({visibleRows_, count - first, kLabelCount});
  const wl::TRect along = scroll_->GetWindowRect();
  // The scroll bar's rectangle is in screen coordinates, while the buttons are placed in client
  // coordinates.
  const wl::TPoint origin = ScreenToClient(wl::TPoint(along.left, along.top));
  // Leaves room above the bar for the buttons and their labels. With the bar at 100 the buttons
  // start at 62 and the labels take 90 to 100; max keeps the strip inside a low window.
  const int top = std::max(1, origin.y - kStripButtonSide - 14);
  for (int i = 0; i < shown; ++i) {
    const TrainElement& e = elements_[static_cast<size_t>(first + i)];
    auto* button = new wl::TButton(this, e.commandId, "", origin.x + i * kStripButtonSide, top, kStripButtonSide,
                                   kStripButtonSide);
    button->Create();
    if (const wl::TDib* picture = ElementPicture(e.kind)) button->SetGlyph(picture);
    button->SetToolTip(ElementTip(e));
    stripButtons_.push_back(button);
    stripCommands_.push_back(static_cast<unsigned>(e.commandId));
    if (wl::TWindow* label = GetDlgItem(kFirstLabel + i)) {
      // A gap's label is a unit number and not a position, so it is not shown.
      label->SetCaption(e.kind == kElementGap ? "" : std::to_string(e.label).c_str());
      label->MoveWindow(wl::TRect(origin.x + i * kStripButtonSide, top + kStripButtonSide + 4,
                                  origin.x + (i + 1) * kStripButtonSide, top + kStripButtonSide + 14));
    }
  }
  // Labels beyond the shown elements are hidden, and those hidden by an earlier build come back.
  for (int i = 0; i < kLabelCount; ++i)
    if (wl::TWindow* label = GetDlgItem(kFirstLabel + i)) label->Show(i < shown ? wl::SW_SHOW : wl::SW_HIDE);
}

std::string TTrnManOpDlg::ElementTip(const TrainElement& e) const {
  // Read once, at the first tip; a changed setting has no effect until the program is restarted.
  static const bool debug = ProfileReadBool("настройка", "отладка", false);
  char text[160];
  if (e.kind == kElementLocomotive || e.kind == 6) {
    if (debug)
      std::snprintf(text, sizeof text, "Локомотив: %d П.е.:%d", e.number, e.unitId);
    else
      std::snprintf(text, sizeof text, "Локомотив: %d ", e.number);
  } else if (e.kind == kElementGap) {
    // The distance is asked for while the strip is being built, so the tip shows the value of that
    // moment.
    std::snprintf(text, sizeof text, "Расстояние: %d м", UnitDistance(e.label, e.number));
  } else {
    // Kinds 1 and 3 are the loaded cars; the remaining car kinds count as empty.
    const char* load = e.kind == 1 || e.kind == 3 ? "Гружёный" : "Порожний";
    if (debug)
      std::snprintf(text, sizeof text, "Вагон: %08ld  %s П.е.:%d", static_cast<long>(e.number), load, e.unitId);
    else
      std::snprintf(text, sizeof text, "Вагон: %08ld  %s", static_cast<long>(e.number), load);
  }
  return text;
}

// Reuses a dialog that still has its window by pointing it at the new unit, so one owner does not
// gather several. The caller has to store the result, which is null when a new window cannot be
// created.
TTrnManOpDlg* OpenCouplingDialog(wl::TWindow* parent, TTrnManOpDlg* dialog, int32_t unit) {
  if (dialog && dialog->IsWindow()) {
    dialog->Retarget(unit);
    dialog->BringToForeground();
    return dialog;
  }
  auto* opened = new TTrnManOpDlg(parent, unit);
  if (!opened->Create()) {
    delete opened;
    return nullptr;
  }
  opened->Show(wl::SW_SHOW);
  return opened;
}
