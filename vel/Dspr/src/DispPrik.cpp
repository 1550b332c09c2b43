// The dispatcher's order dialog: the template tree or the station list on
// the left, the order editor with its date, time and number on the right,
// and the commands that issue, cancel, preview, list and print orders.
#include "Dspr/DispPrik.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Dspr/OrderIssue.h"
#include "Dspr/OrderStations.h"
#include "Dspr/OrderText.h"
#include "Hem/HemGlobal.h"
#include "Net/NetShell.h"
#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "platform/keyboard.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/printer.h"
#include "wl/scrollbar.h"
#include "wl/uicp.h"

namespace {

// These three lengths cut std::string values with substr, so they count bytes; a shorter string
// passes unchanged.
constexpr size_t kNameChars = 48;
constexpr size_t kSuffixChars = 51;
constexpr size_t kFieldChars = 9;
// Seconds added to the game time when the date and time fields are filled, so the offered order
// time lies one minute ahead.
constexpr int32_t kMinuteAhead = 60;
// The right that lets the dispatcher change the order settings.
constexpr uint32_t kRightOrderSettings = 4;
// The ids of the tree's icons in the language pack.
constexpr unsigned kTreeIconIds[] = {5, 6, 7, 8};

// Null until SetOrderPrinterSource is called; OrderPrinter then returns null and the print and
// preview commands end without output.
OrderPrinterSource g_printerSource = nullptr;
// The load and save members are each tested before use, so an unset store only means that the
// dialog's rectangle is neither restored nor kept.
DialogPlacementStore g_placement;

// Whether the game's last order is still open: a game's state, so a later
// game in the same process starts without it.
struct OrderGame {
  bool lastOrderOpen = false;
};
constinit const GameSlot<OrderGame> kOrderGameSlot("dispatcher orders");

// A null pointer means that no templates are loaded. The list outlives the dialog, so opening the
// dialog again reuses it instead of reading the templates once more.
struct TemplateStore {
  std::unique_ptr<std::vector<DsprTemplateItem>> items;
};
TemplateStore& Templates() {
  static TemplateStore store;
  return store;
}

// A resource without narrow text gives an empty string, never a null pointer. Callers that need
// the text as a key or a search marker therefore test for empty first.
std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

int32_t Now() { return GameClock::Instance().Now(); }

// A name the duty-shift component gave, or the text of an unknown one.
std::string NameOrUnknown(const std::string& name) {
  if (name.empty()) return Text(kTextOrderNoDispatcher).substr(0, kNameChars);
  return name.substr(0, kNameChars);
}

// A typed field padded on the left with "0" to two characters.
std::string Pad2(const std::string& field) { return field.size() >= 2 ? field : std::string(2 - field.size(), '0') + field; }

// Keeps the number on a row that the picker has: 0 or a negative value becomes 1, and a value
// above the maximum becomes kDsprMaxOrderNumber.
int32_t ClampNumber(int32_t number) { return std::clamp(number, 1, kDsprMaxOrderNumber); }

// The success of opening the key is the whole test; nothing is written here. SetupWindow combines
// the answer with the dispatcher's right to decide whether the settings button works.
bool SoftwareKeyWritable() {
  plat::RegKey key;
  return plat::RegKey::Open(plat::RegHive::LocalMachine, "Software", key) == plat::RegOk;
}

wl::TCharFormat FormatOf(const DsprLogFont& font, uint32_t color) {
  wl::TCharFormat f;
  f.color = color;
  // The face name may fill its array with no closing zero, so the length is bounded by the array's
  // size.
  const size_t faceLength = ::strnlen(font.faceName, sizeof font.faceName);
  f.face.assign(font.faceName, faceLength);
  f.height = font.height;
  // Only a weight of exactly 700 gives bold; 600 or 800 comes out as normal.
  f.bold = font.weight == 700;
  f.italic = font.italic != 0;
  f.underline = font.underline != 0;
  f.strikeOut = font.strikeOut != 0;
  return f;
}

// Worked out from the current settings at each call, so a settings change takes effect with the
// next read or write of the orders.
std::filesystem::path OrdersPath() { return OrdersFilePath(DsprSettingsInstance()); }

// Saves the process's settings; the record's dispatcher name stays.
bool SaveSettingsKeepingName(wl::THandle owner) {
  // The save gets a copy, so nothing it does to its argument can reach the shared settings.
  DsprSettings copy = DsprSettingsInstance();
  std::string why;
  if (SaveDsprSettings(copy, &why)) return true;
  std::string text = Text(kTextDsprSettingsNotSaved);
  // The reason replaces the first "%s" only; a message without that mark is shown as it is.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, Cp1251ToUi(why));
  wl::MessageBox(owner, text.c_str(), Text(kTextOrderDateCaption).c_str(), wl::MB_OK | wl::MB_ICONWARNING);
  return false;
}

}  // namespace

// One object for the whole process, holding defaults until LoadDsprSettings fills it. Callers get
// a reference and change it in place, for example nextNumber, so a change is seen at once
// everywhere but reaches storage only through a save.
DsprSettings& DsprSettingsInstance() {
  static DsprSettings settings = DefaultDsprSettings("");
  return settings;
}

// Kept in the game slot rather than in the dialog, so it survives closing the dialog. SetupWindow
// sets it afresh from the last stored order.
bool LastOrderOpen() { return kOrderGameSlot->lastOrderOpen; }
void SetLastOrderOpen(bool open) { kOrderGameSlot->lastOrderOpen = open; }

// The pointer is owned by the store and becomes invalid when the templates are freed or replaced.
const std::vector<DsprTemplateItem>* OrderTemplateItems() { return Templates().items.get(); }
// A filled tree still points at this list. Call Fill(nullptr) on it first, as ReapplySettings
// does.
void FreeOrderTemplates() { Templates().items.reset(); }

void SetOrderPrinterSource(OrderPrinterSource source) { g_printerSource = source; }
void SetDialogPlacementStore(DialogPlacementStore store) { g_placement = store; }
DialogPlacementStore DialogPlacement() { return g_placement; }
wl::TPrinter* OrderPrinter() { return g_printerSource ? g_printerSource() : nullptr; }

void RunDispPrik(wl::TWindow* parent) {
  DispPrik dialog(parent);
  dialog.Execute();
}

// ---------------------------------------------------------------------------

TTreeMenu::TTreeMenu(wl::TWindow* parent, int resourceId, wl::TModule* module)
    : wl::TTreeWindow(parent, resourceId, module) {}

TTreeMenu::~TTreeMenu() = default;

// Builds the nodes from a flat list in which each item's level gives its depth. A node's data is
// the item's index in the list, which TemplateText uses to find the text again. The list is not
// copied, so it must outlive its use by the tree.
void TTreeMenu::Fill(const std::vector<DsprTemplateItem>* items) {
  items_ = items;
  // A null or empty list changes only items_; nodes already in the control stay until the caller
  // deletes them.
  if (!items || items->empty()) return;
  // The icons are loaded once, at the first fill with items, and serve later refills too.
  if (!images_) {
    images_ = std::make_unique<wl::TImageList>(16, 16, 4);
    // The dialog's resources are the language module's unless it names
    // a module of its own.
    wl::TWindow* parent = GetParent();
    wl::TModule* module = parent && parent->GetModule() ? parent->GetModule() : LanguageModule();
    for (const unsigned id : kTreeIconIds) images_->AddIcon(module, id);
    SetImageList(images_.get());
  }
  // Holds the latest node at each depth. Levels 1, 2, 2, 1 after the root put the second and third
  // items under the first, and the fourth under the root again.
  lastAtLevel_.fill(0);
  const std::vector<DsprTemplateItem>& list = *items;
  // The first item is the root whatever its level says. Its data is -1, so TemplateText finds no
  // text for it.
  lastAtLevel_[0] = InsertItem(wl::TVI_ROOT, plat::ToUtf8(list[0].title), -1, kRootIcon, kRootIcon);
  for (size_t i = 1; i < list.size(); ++i) {
    const DsprTemplateItem& item = list[i];
    // The parser keeps the levels within 1 .. previous + 1 and at most 9.
    const int32_t level = std::clamp(item.level, 1, kOrderTemplateMaxLevel);
    // The parent is the latest node one level up, so items must be inserted in list order.
    const wl::HTREEITEM parent = lastAtLevel_[level - 1];
    const int image = item.HasText() ? kTextIcon : kTitleIcon;
    const int selected = item.HasText() ? kTextSelectedIcon : kTitleIcon;
    lastAtLevel_[level] =
        InsertItem(parent, plat::ToUtf8(item.title), static_cast<intptr_t>(i), image, selected);
  }
  Expand(lastAtLevel_[0], wl::TVE_EXPAND);
  SelectItem(lastAtLevel_[0]);
}

// Returns a pointer into the template list, valid only until the list is freed, or null for the
// root, a title without text or a tree without a list.
const std::string* TTreeMenu::TemplateText(wl::HTREEITEM node) const {
  if (!items_ || node == 0) return nullptr;
  const intptr_t index = GetItemData(node);
  // Rejects the root's -1 and also 0, the root's own place in the list, as well as an index past
  // the end.
  if (index <= 0 || static_cast<size_t>(index) >= items_->size()) return nullptr;
  const DsprTemplateItem& item = (*items_)[static_cast<size_t>(index)];
  return item.HasText() ? &item.text : nullptr;
}

// ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(CDsprListBox, wl::TListBox, wl::EvMessage(wl::WM_VSCROLL, &CDsprListBox::EvVScroll))

CDsprListBox::CDsprListBox(wl::TWindow* parent, int resourceId, wl::TModule* module)
    : wl::TListBox(parent, resourceId, module) {}

// The top row is read through a posted message rather than here, so the dialog reads it after the
// handling of this scroll message has ended.
wl::LRESULT CDsprListBox::EvVScroll(wl::WPARAM, wl::LPARAM) {
  if (GetParent()) GetParent()->PostMessage(kMsgReadNumberPicker);
  return 0;
}

// ---------------------------------------------------------------------------

TRichEditDSPR::TRichEditDSPR(DispPrik* dialog, int id, const wl::TRect& place)
    : wl::TRichEdit(dialog, id, "", place.left, place.top, place.Width(), place.Height()), dialog_(dialog) {
  // The style must be changed before Create, which SetupWindow calls later. Without the horizontal
  // scroll styles long lines wrap at the control's width, and ES_WANTRETURN lets Enter start a new
  // line instead of pressing the default button.
  const uint32_t added = uint32_t{wl::ES_MULTILINE} | wl::ES_AUTOVSCROLL | wl::ES_WANTRETURN;
  const uint32_t removed = uint32_t{wl::WS_HSCROLL} | wl::ES_AUTOHSCROLL | wl::ES_NOHIDESEL | wl::ES_SAVESEL;
  Attr.Style = (Attr.Style | added) & ~removed;
}

// Any key with Shift held gets false, as do Tab and Insert with or without it; all others get
// true.
bool TRichEditDSPR::EvKeyDown(unsigned virtualKey, bool shift) {
  return virtualKey != wl::VK_TAB && virtualKey != wl::VK_INSERT && !shift;
}

// Double-clicking a fill-in field deletes the word under the pointer so that a value can be typed
// there. A field is known only by its colour, so this depends on ColorFields having painted the
// text with the current fieldColor.
void TRichEditDSPR::EvLButtonDblClk(int position) {
  const uint32_t field = DsprSettingsInstance().fieldColor;
  if (GetCharFormatAt(position).color != field) return;
  int caretStart = 0, caretEnd = 0;
  // The selection is remembered because SelectWordAt replaces it; it is put back when the word
  // turns out not to be deletable.
  GetSelection(caretStart, caretEnd);
  SelectWordAt(position);
  int start = 0, end = 0;
  GetSelection(start, end);
  // The colour is tested again at the word's start, since the word may begin before the field that
  // was clicked.
  if (end > start && GetCharFormatAt(start).color == field)
    ReplaceSelection("");
  else
    SetSelection(caretStart, caretEnd);
}

void TRichEditDSPR::EvLButtonDown() { SetFocus(); }

// The hidden print buffer is of this class too. The comparison with Editor() keeps a text set
// there from switching the dialog's buttons.
void TRichEditDSPR::EvSetText() {
  if (dialog_ && dialog_->Editor() == this) dialog_->EditorTextSet();
}

// ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(DispPrik, TRpcDialog, wl::EvCommand(kIssue, &DispPrik::CmIssue),
                       wl::EvCommand(kCancelLast, &DispPrik::CmCancelLast),
                       wl::EvCommand(kPreview, &DispPrik::CmPreview),
                       wl::EvCommand(kPaneSwitch, &DispPrik::CmPaneSwitch),
                       wl::EvCommand(kSettings, &DispPrik::CmSettings),
                       wl::EvCommand(kJournal, &DispPrik::CmJournal),
                       wl::EvChildNotify(kStationList, wl::LBN_DBLCLK, &DispPrik::StationChosen),
                       wl::EvChildNotify(kStationList, wl::LBN_KILLFOCUS, &DispPrik::StationListLeft),
                       wl::EvChildNotify(kNumberPicker, wl::LBN_SELCHANGE, &DispPrik::PickerChanged),
                       wl::EvMessage(wl::WM_NOTIFY, &DispPrik::EvNotify),
                       wl::EvMessage(kMsgReadNumberPicker, &DispPrik::EvReadNumberPicker),
                       wl::EvMessage(kMsgReapplyDsprSettings, &DispPrik::EvReapplySettings))

DispPrik::DispPrik(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kDispPrikDialogId), module) {
  // The names come first because LoadDsprSettings below is given the current dispatcher's name.
  const DutyShiftDispatchers names = CurrentDutyShiftDispatchers(1);
  dncName_ = NameOrUnknown(names.current);
  prevDncName_ = NameOrUnknown(names.previous);
  DsprSettings& settings = DsprSettingsInstance();
  LoadDsprSettings(settings, dncName_.c_str());
  // A failed load leaves the store null: the tree stays empty, and the next dialog tries again.
  if (!OrderTemplateItems()) {
    const std::string path(settings.templatePath, ::strnlen(settings.templatePath, sizeof settings.templatePath));
    if (auto items = LoadOrderTemplates(parent, path))
      Templates().items = std::make_unique<std::vector<DsprTemplateItem>>(std::move(*items));
  }
  // Without the name (no language loaded) the rectangle is neither read
  // nor kept.
  if (const std::string place = Text(kTextOrderDialogPlacement); g_placement.load && !place.empty())
    storedPlace_ = g_placement.load(place.c_str());
  tree_ = new TTreeMenu(this, kTree);
  stationList_ = new wl::TListBox(this, kStationList);
  paneCaption_ = new wl::TButton(this, kPaneCaption);
  paneSwitch_ = new wl::TButton(this, kPaneSwitch);
  editorPlace_ = new wl::TStatic(this, kEditorPlace);
  printPlace_ = new wl::TStatic(this, kPrintPlace);
  // The order hour, minute, day, month, year is shared with ShowOrderTime and OrderFields, which
  // go through fields_ by index. Change all three together.
  const int fieldIds[] = {kHour, kMinute, kDay, kMonth, kYear};
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i] = new wl::TEdit(this, fieldIds[i], 3);
  number_ = new wl::TEdit(this, kNumber);
  picker_ = new CDsprListBox(this, kNumberPicker);
  issue_ = new wl::TButton(this, kIssue);
  preview_button_ = new wl::TButton(this, kPreview);
  cancelLast_ = new wl::TButton(this, kCancelLast);
  settings_ = new wl::TButton(this, kSettings);
}

DispPrik::~DispPrik() = default;

// Finishes what needs real windows: the two editors, the resize rules, the lists and the first
// state of the buttons. Several steps depend on earlier ones, so keep their order.
void DispPrik::SetupWindow() {
  TRpcDialog::SetupWindow();
  DsprSettings& settings = DsprSettingsInstance();
  // The editors are made now, over their placeholders.
  auto placeOf = [this](wl::TWindow* control) {
    // The window rectangle is in screen coordinates, while a child is placed in the dialog's
    // client coordinates. Only the corner is converted; the size carries over.
    const wl::TRect r = control->GetWindowRect();
    const wl::TPoint topLeft = ScreenToClient(wl::TPoint(r.left, r.top));
    return wl::TRect(topLeft.x, topLeft.y, topLeft.x + r.Width(), topLeft.y + r.Height());
  };
  printBuffer_ = new TRichEditDSPR(this, kPrintBuffer, placeOf(printPlace_));
  printBuffer_->Create();
  printBuffer_->Show(wl::SW_HIDE);
  printPlace_->Show(wl::SW_HIDE);
  editor_ = new TRichEditDSPR(this, kEditor, placeOf(editorPlace_));
  editor_->Create();
  editorPlace_->Show(wl::SW_HIDE);
  editor_->SetBackgroundColor(settings.editorBack);
  editor_->SetSelectionFormat(FormatOf(settings.editorFont, settings.textColor));

  using R = wl::CCtrlResize;
  resize_.SetWindow(this);
  for (const int id : {kTree, kStationList, kPaneCaption}) resize_.AddControl(id, R::kTopStays | R::kLeftStays | R::kBottomFollows);
  for (const int id : {kPaneSwitch, kNumberPicker, kNumberLabel}) resize_.AddControl(id, R::kLeftStays | R::kBottomFollows);
  for (const int id : {kEditor, kPrintBuffer, kFrame})
    resize_.AddControl(id, R::kTopStays | R::kLeftStays | R::kRightFollows | R::kBottomFollows);
  for (const int id : {kIssue, kPreview, kCancelLast, kJournal, kSettings, kClose})
    resize_.AddControl(id, R::kRightFollows | R::kBottomFollows);
  // The layout must be remembered before the stored rectangle is applied, so that Resize measures
  // the change from the original layout.
  resize_.Remember();
  // An empty rectangle means that none was loaded, and the dialog keeps its own size and place.
  if (!storedPlace_.IsEmpty()) {
    MoveWindow(storedPlace_);
    resize_.Resize();
  }
  // The orders are written in Russian: the dialog switches the keyboard
  // (nothing changes where no Russian layout is installed).
  plat::ActivateKeyboardLayout(kOrderKeyboardLayout);

  // The editor must exist by now, because a selection change in the tree leads to ShowTemplate,
  // which writes to the editor.
  tree_->Fill(OrderTemplateItems());

  // The dispatcher's stations: station rows of the accounting area.
  for (const HemStationRow& row : HEM_global().stationRows) {
    // Keeps rows that name a single station: a first code, no second one, and the area flag set.
    if (row.SecondESR != 0 || row.FirstESR == 0 || !(row.flags & kRowInArea)) continue;
    // A station may occur in several rows but is listed once. A station without a display name is
    // left out altogether.
    if (std::find(stations_.begin(), stations_.end(), row.FirstESR) != stations_.end()) continue;
    const std::string name = StationDisplayName(row.FirstESR);
    if (name.empty()) continue;
    stations_.push_back(row.FirstESR);
    stationList_->AddString(name.c_str());
  }
  // This entry has no code in stations_; StationChosen hands its text on separately so that the
  // choice can be recognised.
  stationList_->AddString(Text(kTextAllStationsEntry).c_str());
  stationList_->Show(wl::SW_HIDE);
  stationListShown_ = 0;

  // Row n - 1 shows number n. PickedNumber and SelectNumberRow both rely on this, so the rows must
  // start at 1 without gaps.
  for (int n = 1; n <= kDsprMaxOrderNumber; ++n) picker_->AddString(("№ " + std::to_string(n)).c_str());
  SelectNumberRow(settings.nextNumber);

  for (wl::TWindow* w : {static_cast<wl::TWindow*>(issue_), static_cast<wl::TWindow*>(preview_button_),
                         static_cast<wl::TWindow*>(paneSwitch_), static_cast<wl::TWindow*>(picker_)})
    w->EnableWindow(false);
  settings_->EnableWindow(HasRights(kRightOrderSettings) && SoftwareKeyWritable());
  // Must follow the filling of the picker, since ShowOrderTime also shows the number read from the
  // picker's top row.
  ShowOrderTime(Now() + kMinuteAhead);

  // With no stored order, or with a last order already cancelled, the cancel button starts
  // disabled.
  const std::optional<DsprOrderRecord> last = ReadLastOrder(OrdersPath());
  SetLastOrderOpen(last && last->cancelled == 0);
  cancelLast_->EnableWindow(LastOrderOpen());
  // The keyboard starts in the tree: Down chooses an order, Enter issues it.
  tree_->SetFocus();
}

// The rectangle is read before the base class cleans up, while the window still exists, and is
// kept under the same name that the constructor loads it by.
void DispPrik::CleanupWindow() {
  if (const std::string place = Text(kTextOrderDialogPlacement); g_placement.save && !place.empty())
    g_placement.save(place.c_str(), GetWindowRect());
  TRpcDialog::CleanupWindow();
}

void DispPrik::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

// The picked number is the row scrolled to the top, not a selected row: top index 41 means order
// 42.
int32_t DispPrik::PickedNumber() const { return picker_->GetTopIndex() + 1; }

void DispPrik::ShowNumber(int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "№ %d", number);
  number_->SetText(text);
}

// Scrolls the number's row to the top and clears the selection, which carries no meaning here.
void DispPrik::SelectNumberRow(int32_t number) {
  const int row = ClampNumber(number) - 1;
  picker_->SetTopIndex(row);
  picker_->SetSelIndex(-1);
}

// Splits the time into local two-digit parts: 09:05 on 3 February 2024 gives 09, 05, 03, 02 and
// 24. It refreshes the shown number as well.
void DispPrik::ShowOrderTime(int32_t time) {
  const time_t t = time;
  struct tm parts {};
  ::localtime_r(&t, &parts);
  const char* formats[] = {"%H", "%M", "%d", "%m", "%y"};
  for (size_t i = 0; i < fields_.size(); ++i) {
    char text[8] = {};
    std::strftime(text, sizeof text, formats[i], &parts);
    fields_[i]->SetText(text);
  }
  ShowNumber(PickedNumber());
}

// Leaves the range selected; the caller must put the caret back when it has finished painting.
void DispPrik::ColorRange(size_t start, size_t length, uint32_t color) {
  editor_->SetSelection(static_cast<int>(start), static_cast<int>(start + length));
  editor_->SetSelectionColor(color);
}

// Finds the ranges in the editor's present text, so it must run again after each SetText that
// brings in a template or a changed order.
void DispPrik::ColorFields() {
  const DsprSettings& s = DsprSettingsInstance();
  const std::string text = editor_->GetText();
  editor_->HideSelection(true);
  for (const OrderColorRange& r : OrderFieldRanges(text)) {
    const uint32_t color = r.role == OrderColorRole::Bracket ? s.bracketColor
                           : r.role == OrderColorRole::Field ? s.fieldColor
                                                             : s.markColor;
    ColorRange(r.start, r.length, color);
  }
  // The caret returns to the start with the plain text colour, so that typing there does not
  // continue in the colour of the last painted range.
  editor_->SetSelection(0, 0);
  editor_->SetSelectionColor(s.textColor);
  editor_->HideSelection(false);
}

// Commands that work on an order are enabled only for a non-empty text that is not a journal
// listing. It reads journalMode_, so callers set that flag before they set the text.
void DispPrik::EditorTextSet() {
  const bool enable = editor_ && editor_->GetTextLength() > 0 && !journalMode_;
  issue_->EnableWindow(enable);
  preview_button_->EnableWindow(enable);
  paneSwitch_->EnableWindow(enable);
  picker_->EnableWindow(enable);
}

// Callers empty the editor first and set the text afterwards, so that the text comes in with this
// format.
void DispPrik::SetEditorFormat(bool journal) {
  const DsprSettings& s = DsprSettingsInstance();
  editor_->SetBackgroundColor(journal ? s.journalBack : s.editorBack);
  editor_->SetSelectionFormat(journal ? FormatOf(s.journalFont, s.journalText) : FormatOf(s.editorFont, s.textColor));
}

wl::LRESULT DispPrik::EvNotify(wl::WPARAM id, wl::LPARAM info) {
  const auto* n = reinterpret_cast<const wl::NMTREEVIEW*>(info);
  if (id == static_cast<wl::WPARAM>(kTree) && n && n->hdr.code == wl::TVN_SELCHANGED)
    ShowTemplate();
  return 0;
}

void DispPrik::ShowTemplate() {
  // Must precede SetText, whose notification reaches EditorTextSet and reads this flag.
  journalMode_ = 0;
  // A title or the root has no text, so choosing one leaves the editor empty and the order
  // commands disabled.
  editor_->SetText("");
  const std::string* text = tree_->TemplateText(tree_->GetSelection());
  if (!text) return;
  const int32_t now = Now();
  ShowOrderTime(now + kMinuteAhead);
  const std::string full = *text + Text(kTextOrderTemplateSuffix).substr(0, kSuffixChars);
  // The codes are filled from the present time, while the fields above show the time one minute
  // later.
  const std::string filled = ReplaceTemplateCodes(full, now, dncName_, prevDncName_, PickedNumber());
  SetEditorFormat(false);
  editor_->SetText(filled.c_str());
  ColorFields();
}

void DispPrik::ShowPane(bool stations) {
  if (stations) {
    // The caption names the pane being shown and the button names the other one.
    paneCaption_->SetCaption(Text(kTextOrderStationsPane).c_str());
    paneSwitch_->SetCaption(Text(kTextOrderTemplatesPane).c_str());
    tree_->Show(wl::SW_HIDE);
    stationList_->Show(wl::SW_SHOW);
    stationList_->SetFocus();
    stationListShown_ = 1;
  } else {
    paneCaption_->SetCaption(Text(kTextOrderTemplatesPane).c_str());
    paneSwitch_->SetCaption(Text(kTextOrderStationsPane).c_str());
    stationList_->Show(wl::SW_HIDE);
    tree_->Show(wl::SW_SHOW);
    stationListShown_ = 0;
  }
}

void DispPrik::CmPaneSwitch() { ShowPane(!stationListShown_); }

// Returns to the tree when the list loses the focus. The switch button is excepted because its own
// command toggles the pane; closing the list here first would make that command open it again.
void DispPrik::StationListLeft() {
  if (!stationListShown_) return;
  if (wl::GetActiveWindowPtr() == paneSwitch_) return;
  ShowPane(false);
}

void DispPrik::StationChosen() {
  const int row = stationList_->GetSelIndex();
  if (row < 0) return;
  const std::string chosen = stationList_->GetString(row);
  const std::string text = editor_->GetText();
  const std::string marker = Text(kTextOrderRecipientsMarker);
  // An empty marker must not be searched for, since find would report a match at position 0 in any
  // text.
  const size_t at = marker.empty() ? std::string::npos : text.find(marker);
  // Officers are looked up only when the marker is followed by a closing '>' somewhere later in
  // the text.
  const bool officers = at != std::string::npos && text.find('>', at + marker.size()) != std::string::npos;
  const auto officerOf = officers ? DutyShiftOfficers(1) : std::function<std::optional<std::string>(int32_t)>();
  const StationInsertion result = InsertChosenStation(
      text, chosen, marker, Text(kTextAllStationsEntry), stations_,
      [](std::string_view name) { return StationCodeByName(std::string(name).c_str()); }, officerOf);
  // Replacing the whole text loses its colours, so the fields are painted again. The inserted
  // names are painted after that, at positions that refer to the new text.
  editor_->SetText(result.text.c_str());
  ColorFields();
  if (!result.officersInserted)
    for (const auto& [start, length] : result.names) ColorRange(start, length, DsprSettingsInstance().fieldColor);
  editor_->SetSelection(0, 0);
  editor_->SetSelectionColor(DsprSettingsInstance().textColor);
  // Must come after SetText, whose notification enables the button again for a non-empty text.
  if (result.allStations) paneSwitch_->EnableWindow(false);
}

void DispPrik::PickerChanged() { PostMessage(kMsgReadNumberPicker); }

// Records the number in the shared settings only; CmIssue saves it after an order is stored.
wl::LRESULT DispPrik::EvReadNumberPicker(wl::WPARAM, wl::LPARAM) {
  const int32_t number = PickedNumber();
  DsprSettingsInstance().nextNumber = number;
  ShowNumber(number);
  return 0;
}

wl::LRESULT DispPrik::EvReapplySettings(wl::WPARAM, wl::LPARAM) {
  ReapplySettings();
  return 0;
}

void DispPrik::CmSettings() {
  NastrDispPrik dialog(this);
  if (dialog.Execute() == wl::IDOK) ReapplySettings();
}

void DispPrik::ReapplySettings() {
  DsprSettings& s = DsprSettingsInstance();
  // Copied before the load below overwrites the settings, so that the two paths can be compared.
  const std::string oldPath(s.templatePath, ::strnlen(s.templatePath, sizeof s.templatePath));
  LoadDsprSettings(s, dncName_.c_str());
  const std::string path(s.templatePath, ::strnlen(s.templatePath, sizeof s.templatePath));
  if (path != oldPath) {
    editor_->SetText("");
    // The tree lets go of the list before its nodes are deleted and the list is freed, so a
    // selection change during the deletion finds no text instead of reading freed items.
    tree_->Fill(nullptr);
    tree_->DeleteAllItems();
    FreeOrderTemplates();
    if (auto items = LoadOrderTemplates(this, path))
      Templates().items = std::make_unique<std::vector<DsprTemplateItem>>(std::move(*items));
    tree_->Fill(OrderTemplateItems());
    tree_->Invalidate();
  }
  SelectNumberRow(s.nextNumber);
  ShowNumber(PickedNumber());
  // The text is taken out and put back so that it takes on the new font and colours. After a
  // change of template path it is already empty.
  const std::string text = editor_->GetText();
  editor_->SetText("");
  SetEditorFormat(journalMode_ != 0);
  editor_->SetText(text.c_str());
  if (!text.empty()) ColorFields();
}

void DispPrik::FocusField(int id) {
  for (wl::TEdit* f : fields_)
    if (f->GetId() == id) {
      f->SetFocus();
      f->SelectAll();
    }
}

// Fills the date fields as typed, each cut to kFieldChars, and returns the number as displayed,
// with its sign, such as "№ 7".
std::string DispPrik::OrderFields(OrderDateFields& fields) const {
  std::string* parts[] = {&fields.hour, &fields.minute, &fields.day, &fields.month, &fields.year};
  for (size_t i = 0; i < fields_.size(); ++i) *parts[i] = fields_[i]->GetText().substr(0, kFieldChars);
  return number_->GetText();
}

// Checks the date, asks for the confirmation time, prints if so set, stores the order and only
// then moves on to the next number. Each early return leaves the number on the current order.
void DispPrik::CmIssue() {
  const std::string editorText = editor_->GetText();
  if (editorText.empty()) return;
  DsprSettings& s = DsprSettingsInstance();
  s.nextNumber = PickedNumber();
  OrderDateFields fields;
  const std::string numberText = OrderFields(fields);
  const OrderDateCheck check = CheckOrderDate(fields, Now());
  if (check.field != OrderField::None) {
    wl::MessageBox(GetHandle(), Text(check.textId).c_str(), Text(kTextOrderDateCaption).c_str(),
                   wl::MB_OK | wl::MB_ICONEXCLAMATION);
    // Turns the failing field into its control id. This works only while the ids from kHour on and
    // the OrderField values from Hour on run in the same order without gaps.
    FocusField(kHour + static_cast<int>(check.field) - static_cast<int>(OrderField::Hour));
    return;
  }
  const std::string stored = StoredOrderText(check.stamp, numberText, editorText);
  TDsprTimeConfirmation confirmation(this);
  if (confirmation.Execute() != wl::IDOK) return;
  // Must be set before PrintOrder, which puts the confirmation time into the printed record.
  confirmedTime_ = confirmation.Confirmed().substr(0, 11);
  if (s.printOnIssue) PrintOrder();
  std::string why;
  const std::filesystem::path path = OrdersPath();
  if (!AppendOrder(path, check.issueTime, confirmedTime_.c_str(), s.nextNumber, dncName_.c_str(), stored.c_str(),
                   &why)) {
    // The dispatcher is told; the number stays for the order not stored.
    std::string text = Text(kTextOrderNotStored);
    // The first "%s" receives the path and the next one the reason, so a translated message must
    // keep that order.
    for (const std::string& value : {Cp1251ToUi(path.string()), Cp1251ToUi(why)}) {
      const size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, value);
    }
    wl::MessageBox(GetHandle(), text.c_str(), Text(kTextOrderDateCaption).c_str(), wl::MB_OK | wl::MB_ICONERROR);
    return;
  }
  SetLastOrderOpen(true);
  cancelLast_->EnableWindow(true);
  // After 998 the numbers begin again at 1: the picker holds no 999.
  s.nextNumber = s.nextNumber >= kDsprMaxOrderNumber ? 1 : s.nextNumber + 1;
  SelectNumberRow(s.nextNumber);
  ShowNumber(PickedNumber());
  // Stores the advanced number for the next session. A failure is reported inside, and the order
  // itself is already stored.
  SaveSettingsKeepingName(GetHandle());
}

void DispPrik::CmCancelLast() {
  if (wl::MessageBox(GetHandle(), Text(kTextOrderCancelAsk).c_str(), Text(kTextOrderCancelAskCaption).c_str(),
                     wl::MB_YESNO | wl::MB_ICONQUESTION) != wl::IDYES)
    return;
  const std::filesystem::path path = OrdersPath();
  // The last order is read again at this moment, so the cancellation applies to what is stored now
  // and not to what the dialog saw when it opened.
  const std::optional<DsprOrderRecord> last = ReadLastOrder(path);
  if (!last) return;
  SetLastOrderOpen(false);
  // The order is not removed: a cancelled version carrying the note takes its place as the last
  // record.
  const DsprOrderRecord cancelled = CancelledOrder(*last, Text(kTextOrderCancelledNote));
  cancelLast_->EnableWindow(LastOrderOpen());
  std::string why;
  if (!RewriteLastOrder(path, cancelled, &why)) {
    std::string text = Text(kTextOrderNotStored);
    for (const std::string& value : {Cp1251ToUi(path.string()), Cp1251ToUi(why)}) {
      const size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, value);
    }
    wl::MessageBox(GetHandle(), text.c_str(), Text(kTextOrderCancelAskCaption).c_str(), wl::MB_OK | wl::MB_ICONERROR);
  }
}

// Builds the order text from the fields without the date check of CmIssue, passes it through the
// hidden print buffer and returns what that control then holds. It also gives the issue time
// through its argument.
std::string DispPrik::ComposePrintText(int32_t& issueTime) {
  DsprSettings& s = DsprSettingsInstance();
  s.nextNumber = PickedNumber();
  OrderDateFields f;
  const std::string numberText = OrderFields(f);
  const std::string stamp =
      Pad2(f.hour) + ":" + Pad2(f.minute) + " " + Pad2(f.day) + "." + Pad2(f.month) + "." + Pad2(f.year);
  // A field without digits counts as 0, and mktime carries values that are out of range over, so
  // that day 32 of January becomes 1 February.
  struct tm parts {};
  parts.tm_hour = std::atoi(f.hour.c_str());
  parts.tm_min = std::atoi(f.minute.c_str());
  parts.tm_mday = std::atoi(f.day.c_str());
  parts.tm_mon = std::atoi(f.month.c_str()) - 1;
  const int year = std::atoi(f.year.c_str());
  // tm_year counts from 1900: 24 becomes 124, which is 2024, while 85 stays 85, which is 1985.
  parts.tm_year = year < 70 ? year + 100 : year;
  parts.tm_isdst = 0;
  issueTime = static_cast<int32_t>(std::mktime(&parts));
  const std::string text = StoredOrderText(stamp, numberText, editor_->GetText());
  printBuffer_->SetSelectionFormat(FormatOf(s.printFont, 0));
  printBuffer_->SetText(text.c_str());
  return printBuffer_->GetText();
}

DsprOrderRecord DispPrik::ComposedRecord(bool printing) {
  int32_t issueTime = 0;
  const std::string text = ComposePrintText(issueTime);
  DsprOrderRecord record{};
  record.time = issueTime;
  if (printing) std::strncpy(record.confirmTime, confirmedTime_.c_str(), sizeof record.confirmTime - 1);
  record.number = DsprSettingsInstance().nextNumber;
  // The record starts zeroed and a longer text is cut, leaving one zero byte at the end when
  // printing and two for a preview, so the text is always terminated.
  std::memcpy(record.text, text.data(), std::min(text.size(), sizeof record.text - (printing ? 1 : 2)));
  return record;
}

// Without a printer this returns quietly, and an issue in progress goes on to store the order.
void DispPrik::PrintOrder() {
  if (editor_->GetTextLength() == 0) return;
  const DsprOrderRecord record = ComposedRecord(true);
  wl::TPrinter* printer = OrderPrinter();
  if (!printer) return;
  TDSPRPrintout printout(printer, printBuffer_, Text(kTextOrderPrintDocument), DsprSettingsInstance().printFont,
                         {record}, false);
  // The scope object must live until PrintOut has returned.
  wl::TPrintingScope counted;
  wl::PrintOut(*printer, printout);
  printBuffer_->Show(wl::SW_HIDE);
}

void DispPrik::CmPreview() {
  if (editor_->GetTextLength() == 0) return;
  const DsprOrderRecord record = ComposedRecord(false);
  wl::TPrinter* printer = OrderPrinter();
  if (!printer) return;
  TDSPRPrintout printout(printer, printBuffer_, Text(kTextOrderPreviewDocument), DsprSettingsInstance().printFont,
                         {record}, true);
  printBuffer_->Show(wl::SW_HIDE);
  wl::TPrintingScope counted;
  // Taken before the dialog is hidden; the preview opens over the same rectangle, and the dialog
  // is put back there afterwards.
  const wl::TRect place = GetWindowRect();
  TDSPRPreviewWin preview(this, *printer, printout);
  preview.Attr.X = place.left;
  preview.Attr.Y = place.top;
  preview.Attr.W = place.Width();
  preview.Attr.H = place.Height();
  // Points to a local object, so it is cleared as soon as Execute returns.
  preview_ = &preview;
  Show(wl::SW_HIDE);
  preview.Execute();
  preview_ = nullptr;
  MoveWindow(place);
  Show(wl::SW_SHOW);
}

void DispPrik::CmJournal() {
  DsprSettings& s = DsprSettingsInstance();
  s.nextNumber = PickedNumber();
  // The query starts with defaults and is edited in place by the dialog through the pointer; it is
  // used only after OK.
  DsprQuery query = DefaultJournalQuery(Now(), s.nextNumber);
  gdspr dialog(this, &query);
  if (dialog.Execute() != wl::IDOK) return;
  const std::string pattern(query.pattern, ::strnlen(query.pattern, sizeof query.pattern));
  const std::vector<DsprOrderRecord> orders =
      QueryOrders(OrdersPath(), query.timeFrom, query.timeTo, query.numberFrom, query.numberTo, pattern);
  if (orders.empty()) {
    wl::MessageBox(GetHandle(), Text(kTextJournalNothingFound).c_str(), Text(kTextPrinterWarningCaption).c_str(),
                   wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST);
    return;
  }
  // Mode 1 sends the found orders to the printer and leaves the editor alone; any other mode lists
  // them in the editor.
  if (query.mode == 1) {
    wl::TPrinter* printer = OrderPrinter();
    if (!printer) return;
    TDSPRPrintout printout(printer, printBuffer_, "Prikaz", s.printFont, orders, false);
    wl::TPrintingScope counted;
    wl::PrintOut(*printer, printout);
    printBuffer_->Show(wl::SW_HIDE);
    return;
  }
  ListOrders(orders);
}

void DispPrik::ListOrders(const std::vector<DsprOrderRecord>& orders) {
  const DsprSettings& s = DsprSettingsInstance();
  // Set before the text changes, so that the listing does not enable the issue and preview
  // commands.
  journalMode_ = 1;
  editor_->SetText("");
  editor_->SetBackgroundColor(s.journalBack);
  const std::string heading = Text(kTextJournalEntryHeading);
  for (const DsprOrderRecord& order : orders) {
    const std::string entry = JournalEntry(order, heading);
    // Each entry goes in at the end: the empty selection is moved there first, then given the
    // journal format, then replaced by the entry.
    const int end = editor_->GetTextLength();
    editor_->SetSelection(end, end);
    editor_->SetSelectionFormat(FormatOf(s.journalFont, s.journalText));
    editor_->ReplaceSelection(entry.c_str());
  }
  // Called directly because the entries came in through ReplaceSelection and not SetText; with
  // journalMode_ set, it leaves the order commands disabled.
  EditorTextSet();
}
