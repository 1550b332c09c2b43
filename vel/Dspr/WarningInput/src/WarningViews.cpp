// The views of a warning: the span or station view with the reason tree,
// and the train view.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "Dspr/WarningReasons.h"
#include "Dspr/WarningServices.h"
#include "Tu/TuKeyboard.h"
#include "WarningInput/WarningDialogs.h"
#include "WarningInput/WarningEntry.h"
#include "movement/CPe.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/shade.h"

namespace {

// The ids of missing statics already told in the error log: the game's, so
// that each game (and each test's game) tells its own once.
struct MissingStatics {
  // Guards told; SetWarnStaticText holds it through both the insert and the log call.
  std::mutex lock;
  std::set<int> told;
};
constinit const GameSlot<MissingStatics> kMissingStatics("warning view missing statics");

// Control ids in the dialog templates, except kClearComment, which is a command id answered by the
// train view alone.
enum : int {
  kTitle = 104, kPlaceKind = 105, kPlaceName = 106, kSpanZone = 107, kSpanTrack = 110, kStationTrack = 108,
  kStationZone = 109, kPeriod = 101, kComment = 103, kReasonTree = 115, kTrainIndex = 113, kTrainNumber = 111,
  kClearComment = 904,
};
constexpr unsigned kCommentLimit = 2048;
constexpr size_t kTitleSize = 85;

// The display text's fields are fixed-size arrays that may be filled to the last byte with no
// terminator, so the search for the end stops at size. A full array gives exactly size characters.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The comment edit's limit: 2048 characters, or the comment's own length
// when it is longer, so that it can be edited whole.
unsigned CommentLimit(const WarningRecord& record) {
  const size_t own = WarningCommentText(record).size();
  // The edit is given one more than the character count: a 10-byte comment gives 2049, a 3000-byte
  // one gives 3001.
  return static_cast<unsigned>(std::max<size_t>(kCommentLimit, own)) + 1;
}

void ShowComment(wl::TEdit& edit, const WarningRecord& record) {
  // Clearing first leaves the edit empty when the record has no comment.
  edit.SetText("");
  if (WarningHasComment(record)) edit.SetText(WarningCommentText(record).c_str());
}

// The edit's text becomes the record's comment: a new block of the text,
// or none for an empty text. The record's old block stays with its owner
// (the table's entry releases it when the record replaces it).
void WriteComment(WarningRecord& record, const wl::TEdit& edit) {
  const std::string text = edit.GetText();
  // Block 0 stands for no comment. Only the accept handlers come here, so leaving a dialog any
  // other way keeps the record's comment as it was.
  SetWarningCommentBlock(record, text.empty() ? 0u : NewWarningComment(text));
}

void SetTitle(wl::TStatic* control, const WarningDisplayText& text) {
  char title[kTitleSize] = {};
  WarningTitleText(text, title, sizeof title);
  SetWarnStaticText(control, kTitle, title);
}

}  // namespace

// Sets the text when the control has a live window. A null control or one without a window is not
// an error for the caller: the text is dropped and the id is logged, once per game.
void SetWarnStaticText(wl::TStatic* control, int id, const char* text) {
  if (control != nullptr && control->IsWindow()) {
    control->SetText(text);
    return;
  }
  MissingStatics& missing = *kMissingStatics;
  std::lock_guard<std::mutex> guard(missing.lock);
  // insert reports true only for an id not yet in the set, so opening the same dialog again adds
  // no further log lines.
  if (missing.told.insert(id).second) LogError("Окно предупреждения: нет поля %d", id);
}

// --------------------------------------------------------------- TWarnViewDialog

DEFINE_RESPONSE_TABLE1(TWarnViewDialog, TRpcDialog, wl::EvCommand(kWarnAccept, &TWarnViewDialog::CmAccept),
                       wl::EvCommand(kWarnCancelWarning, &TWarnViewDialog::CmCancelWarning),
                       wl::EvMessage(wl::WM_NOTIFY, &TWarnViewDialog::EvNotify))

TWarnViewDialog::TWarnViewDialog(wl::TWindow* parent, WarningRecord& record, const WarningDisplayText& text,
                                 bool mayChange, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kWarnViewTemplate), module),
      TRegPosSaveWindow("\\WrnViewDialog"),
      record_(record),
      text_(text),
      mayChange_(mayChange),
      mode_((text.flags & 0x01) != 0 ? 2 : 1) {
  // Bits of text.flags used by this dialog: 0x01 picks the station mode (mode_ 2, otherwise 1 for
  // a span), 0x08 the window kind with its red background, and 0x04 keeps the cancel button
  // disabled. Flags of 0x09 thus give a red station view.
  const bool window = (text.flags & 0x08) != 0;
  color_ = window ? kWarnRed : kWarnYellow;
  title_ = new wl::TStatic(this, kTitle);
  placeKind_ = new wl::TStatic(this, kPlaceKind);
  placeName_ = new wl::TStatic(this, kPlaceName);
  spanZone_ = new wl::TStatic(this, kSpanZone);
  spanTrack_ = new wl::TStatic(this, kSpanTrack);
  stationTrack_ = new wl::TStatic(this, kStationTrack);
  stationZone_ = new wl::TStatic(this, kStationZone);
  period_ = new wl::TStatic(this, kPeriod);
  // The limit is taken from the record here, before SetupWindow puts the comment into the edit, so
  // a long comment is not cut when it is shown.
  comment_ = new wl::TEdit(this, kComment, CommentLimit(record));
  tree_ = new wl::TTreeWindow(this, kReasonTree);
  accept_ = new wl::TButton(this, kWarnAccept);
  cancelWarning_ = new wl::TButton(this, kWarnCancelWarning);
}

TWarnViewDialog::~TWarnViewDialog() {
  // The list goes before the tree: the tree lets go of it first.
  tree_->SetImageList(nullptr);
}

// The base set-up runs before anything touches the controls, since the IsWindow checks, texts and
// moves below need their windows to exist.
void TWarnViewDialog::SetupWindow() {
  const bool station = mode_ == 2;
  const bool window = (text_.flags & 0x08) != 0;
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  // Two choices give four captions: window or restriction, each for a station or a span. With
  // flags 0x08 alone it is the span window caption.
  SetCaption(ResourceText(window ? (station ? kTextWarnViewStationWindow : kTextWarnViewSpanWindow)
                                 : (station ? kTextWarnViewStationRestriction : kTextWarnViewSpanRestriction))
                 .narrow);
  // The statics of the other mode are taken off the dialog.
  wl::TStatic* const others[2] = {station ? spanZone_ : stationTrack_, station ? spanTrack_ : stationZone_};
  for (wl::TStatic* other : others)
    if (other->IsWindow()) {
      other->Show(wl::SW_HIDE);
      other->EnableWindow(false);
    }
  FillReasonTree(*tree_, images_, record_.Cause);
  tree_->EnableWindow(mayChange_);
  comment_->EnableWindow(mayChange_);
  // Cancelling needs both the right to change and a clear 0x04 bit; the tree and the comment
  // depend on the right alone.
  cancelWarning_->EnableWindow(mayChange_ && (text_.flags & 0x04) == 0);
  SetTitle(title_, text_);
  SetWarnStaticText(placeKind_, kPlaceKind, Field(text_.placeKind, sizeof text_.placeKind).c_str());
  SetWarnStaticText(placeName_, kPlaceName, Field(text_.placeName, sizeof text_.placeName).c_str());
  SetWarnStaticText(period_, kPeriod, Field(text_.period, sizeof text_.period).c_str());
  // The same zone and track fields serve both modes; only the controls that receive them differ.
  if (!station) {
    SetWarnStaticText(spanZone_, kSpanZone, Field(text_.zone, sizeof text_.zone).c_str());
    SetWarnStaticText(spanTrack_, kSpanTrack, Field(text_.track, sizeof text_.track).c_str());
  } else {
    // The rectangle is in dialog units, 140 wide and 15 high at (175, 4). MapDialogRect turns it
    // into pixels, so the place follows the dialog's font.
    if (title_->IsWindow()) title_->MoveWindow(MapDialogRect(wl::TRect(175, 4, 175 + 140, 4 + 15)), true);
    SetWarnStaticText(stationTrack_, kStationTrack, Field(text_.track, sizeof text_.track).c_str());
    SetWarnStaticText(stationZone_, kStationZone, Field(text_.zone, sizeof text_.zone).c_str());
  }
  // The buttons in one row, 2 pixels apart, centred in the client width.
  if (accept_->IsWindow() && cancelWarning_->IsWindow()) {
    // Window rectangles are in screen coordinates while MoveWindow on a child takes client ones,
    // hence the conversion. Only the converted tops are used, so each button keeps its own height
    // and vertical place. For a client width of 400 and buttons 100 and 120 wide, the row is 222
    // wide, starts at 89, and the second button starts at 191. If either button is missing, the
    // other stays where the template put it.
    const wl::TRect a = accept_->GetWindowRect(), c = cancelWarning_->GetWindowRect();
    const wl::TPoint at = ScreenToClient(wl::TPoint(a.left, a.top));
    const wl::TPoint ct = ScreenToClient(wl::TPoint(c.left, c.top));
    const int width = a.Width() + 2 + c.Width();
    const int left = (GetClientRect().Width() - width) / 2;
    accept_->MoveWindow(wl::TRect(left, at.y, left + a.Width(), at.y + a.Height()), true);
    cancelWarning_->MoveWindow(
        wl::TRect(left + a.Width() + 2, ct.y, left + a.Width() + 2 + c.Width(), ct.y + c.Height()), true);
  }
  ShowComment(*comment_, record_);
  KeepOnScreen();
}

// The position-saving base goes first, while the dialog's own Destroy has not yet run.
void TWarnViewDialog::Destroy(int retVal) {
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
}

// The colour is laid down before the base paints; in the reverse order it would cover what the
// base draws.
void TWarnViewDialog::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  wl::FillPolygon(*this, dc, color_);
  TRpcDialog::Paint(dc, erase, rect);
}

void TWarnViewDialog::CmAccept() {
  WriteComment(record_, *comment_);
  // With nothing selected the record keeps its present Cause. Otherwise the selected item's data
  // is the new cause code.
  if (const wl::HTREEITEM item = tree_->GetSelection(); item != 0)
    record_.Cause = static_cast<int32_t>(tree_->GetItemData(item));
  Destroy(kWarnAccept);
}

// Any answer but Yes leaves the dialog open. The record is not written here; the caller learns of
// the choice from the result code.
void TWarnViewDialog::CmCancelWarning() {
  if (ConfirmCancelWarning(this) == wl::IDYES) Destroy(kWarnCancelWarning);
}

// Swaps an item's picture when its branch opens or closes. Notifications from other controls
// arrive here too, so the code and the sender's id are checked before itemNew is read.
wl::LRESULT TWarnViewDialog::EvNotify(wl::WPARAM, wl::LPARAM lParam) {
  const auto* note = reinterpret_cast<const wl::NMTREEVIEW*>(lParam);
  if (note == nullptr || note->hdr.code != wl::TVN_ITEMEXPANDED ||
      note->hdr.idFrom != static_cast<unsigned>(kReasonTree))
    return 0;
  wl::TVITEM item;
  item.hItem = note->itemNew.hItem;
  // Flipping the lowest bit moves between the two images of a pair, 0 to 1 or 5 to 4, so the pair
  // must sit at an even index and the next odd one. The notice comes for both expanding and
  // collapsing, so the second flip restores the first image. The normal and selected images are
  // kept equal.
  if (tree_->GetItem(item)) tree_->SetItemImage(item.hItem, item.iImage ^ 1, item.iImage ^ 1);
  return 0;
}

// ---------------------------------------------------------- TWarnTrainViewDialog

DEFINE_RESPONSE_TABLE1(TWarnTrainViewDialog, TRpcDialog,
                       wl::EvCommand(kWarnAccept, &TWarnTrainViewDialog::CmAccept),
                       wl::EvCommand(kWarnCancelTrainWarning, &TWarnTrainViewDialog::CmCancelTrainWarning),
                       wl::EvCommand(kWarnCancelWarning, &TWarnTrainViewDialog::CmCancelWarning),
                       wl::EvCommand(kWarnCancelDialog, &TWarnTrainViewDialog::CmClose),
                       wl::EvCommand(kClearComment, &TWarnTrainViewDialog::CmClearComment))

TWarnTrainViewDialog::TWarnTrainViewDialog(wl::TWindow* parent, WarningRecord& record,
                                           const WarningDisplayText& text, uint32_t unit, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kWarnTrainViewTemplate), module),
      TRegPosSaveWindow("\\WrnTrainViewDialog"),
      record_(record),
      text_(text),
      unit_(unit) {
  title_ = new wl::TStatic(this, kTitle);
  index_ = new wl::TStatic(this, kTrainIndex);
  number_ = new wl::TStatic(this, kTrainNumber);
  comment_ = new wl::TEdit(this, kComment, CommentLimit(record));
  cancelTrainWarning_ = new wl::TButton(this, kWarnCancelTrainWarning);
}

void TWarnTrainViewDialog::SetupWindow() {
  // The result is kept so that Destroy restores the layout only if it was switched here.
  keyboardSwitched_ = SwitchToRussianKeyboard();
  TRpcDialog::SetupWindow();
  TRegPosSaveWindow::SetupWindow();
  SetCaption(ResourceText(kTextWarnTrainViewCaption).narrow);
  SetTitle(title_, text_);
  // In a train warning the track field carries the train's number and the zone field its index.
  SetWarnStaticText(number_, kTrainNumber, Field(text_.track, sizeof text_.track).c_str());
  SetWarnStaticText(index_, kTrainIndex, BlanksToDashes(Field(text_.zone, sizeof text_.zone)).c_str());
  const bool mayOperate = WorkstationMayOperatePe(unit_);
  cancelTrainWarning_->EnableWindow(mayOperate);
  // Read-only rather than disabled, so without rights over the unit the comment can still be
  // scrolled and copied.
  comment_->SetReadOnly(!mayOperate);
  ShowComment(*comment_, record_);
  KeepOnScreen();
}

void TWarnTrainViewDialog::Destroy(int retVal) {
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
  if (keyboardSwitched_) RestoreKeyboardLayout();
  // Cleared so that a second Destroy does not restore the layout again.
  keyboardSwitched_ = false;
}

void TWarnTrainViewDialog::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  wl::FillPolygon(*this, dc, kWarnYellow);
  TRpcDialog::Paint(dc, erase, rect);
}

// The comment is the only part of the record this view writes.
void TWarnTrainViewDialog::CmAccept() {
  WriteComment(record_, *comment_);
  Destroy(kWarnAccept);
}

void TWarnTrainViewDialog::CmCancelTrainWarning() {
  if (wl::MessageBox(GetHandle(), ResourceText(kTextWarnTrainCancelQuestion).narrow,
                     ResourceText(kTextWarnTrainCancelCaption).narrow,
                     wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST) != wl::IDNO)
    Destroy(kWarnCancelTrainWarning);
}

// A comment typed before cancelling is not stored, as only CmAccept writes it.
void TWarnTrainViewDialog::CmCancelWarning() {
  if (ConfirmCancelWarning(this) == wl::IDYES) Destroy(kWarnCancelWarning);
}

void TWarnTrainViewDialog::CmClose() { Destroy(kWarnCancelDialog); }

// Empties the edit only. The record loses its comment when the dialog is then accepted, because an
// empty text is written as block 0.
void TWarnTrainViewDialog::CmClearComment() {
  comment_->SetText("");
  comment_->SetFocus();
}

// ------------------------------------------------------------- ShowWarningView

int ShowWarningView(wl::TWindow* parent, WarningRecord& record, const WarningDisplayText& text) {
  // A record of type 1 with both Esr fields zero names no place and is shown as a train warning;
  // its DistanceFrom then holds the unit whose rights are checked, not a distance. A type 1 record
  // with either field set gets the span or station view.
  if (record.Type == 1 && record.EsrOne == 0 && record.EsrTwo == 0) {
    TWarnTrainViewDialog dialog(parent, record, text, static_cast<uint32_t>(record.DistanceFrom));
    return dialog.Execute();
  }
  // The rights are worked out once, before the dialog opens, and hold for as long as it is shown.
  TWarnViewDialog dialog(parent, record, text, WarningWithinRights(record));
  return dialog.Execute();
}
