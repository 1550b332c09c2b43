// The order dialog's small dialogs: the confirmed transmission time, the
// journal's query and the order settings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Dspr/DispPrik.h"
#include "Dspr/OrderIssue.h"
#include "Net/NetShell.h"
#include "platform/local_fields.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/colorpopup.h"
#include "wl/filedialog.h"
#include "wl/fontdialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/validator.h"

namespace {

constexpr uint32_t kRightOrderSettings = 4;
constexpr const char* kPathsKey = "Software\\Ambrin\\Vel\\Paths";
constexpr size_t kPatternChars = 47;
constexpr size_t kNumberChars = 8;
// The longest folder DsprSettingsPath keeps, without the terminator.
constexpr size_t kPathChars = 259;

std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

// The characters of a typed time.
class TimeCharacters : public wl::TValidator {
 public:
  bool IsValidInput(const char* text) const override { return TDsprTimeEdit::Accepted(text); }
  // An unfinished time such as "12:" may stay in the field; CmOk decides with IsConfirmedTime.
  bool IsValid(const char*) const override { return true; }
};

// A folder as the settings keep it: a separator after a name that has none.
std::string WithSeparator(std::string folder) {
  // Either slash counts as a separator, and an empty folder stays empty, so that "not set" doesn't
  // turn into the root folder "/".
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '/';
  return folder;
}

// Zeros the whole field first, so no bytes of a longer earlier text remain in the saved record. At
// most size - 1 bytes are copied, which leaves a terminator: a 10-byte field takes 9 characters.
void CopyField(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Reads no further than the field, so a text that fills it without a terminator is still bounded.
std::string FieldText(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

// The browse buttons need both the user's right to the order settings and a machine registry key
// that can be opened; the right is tested first, and without it the registry isn't touched.
bool BrowseAllowed() {
  plat::RegKey key;
  return HasRights(kRightOrderSettings) &&
         plat::RegKey::Open(plat::RegHive::LocalMachine, "Software", key) == plat::RegOk;
}

// ChoiceOf and TakeFont are a pair: what one hands to the font dialog the other takes back. The
// members of DsprLogFont not named here, such as charSet, keep their stored values through an
// edit. TakeFont leaves the colour to its caller, because the colours are separate settings.
wl::TFontChoice ChoiceOf(const DsprLogFont& font, uint32_t color) {
  wl::TFontChoice c;
  c.font.face = FieldText(font.faceName, sizeof font.faceName);
  c.font.height = font.height;
  c.font.weight = font.weight;
  c.font.italic = font.italic != 0;
  c.font.underline = font.underline != 0;
  c.font.strikeOut = font.strikeOut != 0;
  c.color = color;
  return c;
}

void TakeFont(DsprLogFont& font, const wl::TFontChoice& c) {
  CopyField(font.faceName, sizeof font.faceName, c.font.face);
  font.height = c.font.height;
  font.weight = c.font.weight;
  font.italic = c.font.italic;
  font.underline = c.font.underline;
  font.strikeOut = c.font.strikeOut;
}

}  // namespace

// ---------------------------------------------------------------------------

TDsprTimeEdit::TDsprTimeEdit(wl::TWindow* parent, int resourceId, unsigned textLimit, wl::TModule* module)
    : wl::TEdit(parent, resourceId, textLimit, module) {
  SetValidator(new TimeCharacters);
}

// Checks characters, not form: "1:2:3" passes, as do an empty and a null text.
bool TDsprTimeEdit::Accepted(const char* text) {
  for (const char* c = text; c && *c; ++c)
    if (!(*c == '.' || *c == ':' || (*c >= '0' && *c <= '9'))) return false;
  return true;
}

DEFINE_RESPONSE_TABLE1(TDsprTimeConfirmation, TRpcDialog, wl::EvCommand(wl::IDOK, &TDsprTimeConfirmation::CmOk))

TDsprTimeConfirmation::TDsprTimeConfirmation(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kTimeConfirmationDialogId), module) {
  // Id 101 is the time field of the dialog resource; the child must exist before SetupWindow fills
  // it.
  field_ = new TDsprTimeEdit(this, 101, 6);
}

void TDsprTimeConfirmation::SetupWindow() {
  TRpcDialog::SetupWindow();
  const time_t now = GameClock::Instance().Now();
  struct tm parts {};
  ::localtime_r(&now, &parts);
  char text[8];
  // The remainders hold each part to two digits, so the text takes five characters and a
  // terminator, for example "09:05".
  std::snprintf(text, sizeof text, "%02d:%02d", parts.tm_hour % 100, parts.tm_min % 100);
  field_->SetText(text);
}

void TDsprTimeConfirmation::CmOk() {
  // The text is cut before the check, so the time that was checked is exactly the one kept in
  // confirmed_.
  const std::string typed = field_->GetText().substr(0, 11);
  if (IsConfirmedTime(typed)) {
    confirmed_ = typed;
    Destroy(wl::IDOK);
    return;
  }
  // A refused time leaves the dialog open and confirmed_ unchanged, with the focus back in the
  // field for another try.
  wl::MessageBox(GetHandle(), Text(kTextOrderConfirmBad).c_str(), Text(kTextOrderConfirmBadCaption).c_str(),
                 wl::MB_OK | wl::MB_ICONINFORMATION);
  field_->SetFocus();
}

// ---------------------------------------------------------------------------

namespace {
enum : int {
  kFromPicker = 101, kToPicker = 102, kTimeFrame = 103, kByTime = 104, kNumberFrame = 105, kByNumber = 106,
  kNumberFrom = 107, kNumberTo = 108, kPattern = 110, kList = 111,
};
}  // namespace

DEFINE_RESPONSE_TABLE1(gdspr, TRpcDialog, wl::EvCommand(kByTime, &gdspr::CmByTime),
                       wl::EvCommand(kByNumber, &gdspr::CmByNumber), wl::EvCommand(wl::IDOK, &gdspr::CmPrint),
                       wl::EvCommand(kList, &gdspr::CmList))

gdspr::gdspr(wl::TWindow* parent, DsprQuery* query, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kJournalQueryDialogId), module), query_(query) {
  byTime_ = new wl::TCheckBox(this, kByTime);
  byNumber_ = new wl::TCheckBox(this, kByNumber);
  from_ = new wl::TDateTimePicker(this, kFromPicker);
  to_ = new wl::TDateTimePicker(this, kToPicker);
  numberFrom_ = new wl::TListBox(this, kNumberFrom);
  numberTo_ = new wl::TListBox(this, kNumberTo);
  pattern_ = new wl::TEdit(this, kPattern, kPatternChars + 1);
}

void gdspr::SetupWindow() {
  TRpcDialog::SetupWindow();
  from_->SetFormat(Text(kTextJournalFromFormat).c_str());
  to_->SetFormat(Text(kTextJournalToFormat).c_str());
  // A zero time means none was given, and the picker is then left as it is.
  if (query_->timeFrom != 0) from_->SetTime(plat::LocalFields(query_->timeFrom));
  if (query_->timeTo != 0) to_->SetTime(plat::LocalFields(query_->timeTo));
  // Row n - 1 shows number n. SetupWindow and Close both rest on this, so the lists must start at
  // 1 and have no gaps.
  for (wl::TListBox* list : {numberFrom_, numberTo_})
    for (int n = 1; n <= kDsprMaxOrderNumber; ++n) list->AddString(("№ " + std::to_string(n)).c_str());
  // Number to row, held within the list: 5 gives row 4, and the 0 of an unset query gives row 0,
  // which shows number 1.
  const auto row = [](int32_t number) { return std::clamp(number, 1, kDsprMaxOrderNumber) - 1; };
  numberFrom_->SetTopIndex(row(query_->numberFrom));
  // The number at the top of the list is the chosen one, not a highlighted row, so the highlight
  // is taken away.
  numberFrom_->SetSelIndex(-1);
  numberTo_->SetTopIndex(row(query_->numberTo));
  numberTo_->SetSelIndex(-1);
  const std::string pattern = FieldText(query_->pattern, sizeof query_->pattern);
  if (!pattern.empty()) pattern_->SetText(pattern.c_str());
  // The dialog opens by time even when the query it was given holds numbers.
  ChooseTime(true);
}

// Keeps the two boxes exclusive and enables only the controls of the chosen side. Both boxes are
// set on each call, so clicking the one already checked leaves it checked.
void gdspr::ChooseTime(bool byTime) {
  byTime_->SetCheck(byTime ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  byNumber_->SetCheck(byTime ? wl::TCheckBox::BF_UNCHECKED : wl::TCheckBox::BF_CHECKED);
  for (const int id : {kFromPicker, kToPicker, kTimeFrame})
    if (wl::TWindow* w = ChildWithId(id)) w->EnableWindow(byTime);
  for (const int id : {kNumberFrom, kNumberTo, kNumberFrame})
    if (wl::TWindow* w = ChildWithId(id)) w->EnableWindow(!byTime);
}

void gdspr::CmByTime() { ChooseTime(true); }
void gdspr::CmByNumber() { ChooseTime(false); }
void gdspr::CmPrint() { Close(1); }
void gdspr::CmList() { Close(0); }

// Builds a fresh query from the controls; mode is 1 for printing and 0 for the list. The side that
// isn't chosen stays zero, which marks it as unused. The caller's query changes only after
// CheckJournalQuery accepts the new one, so an error leaves it intact and the dialog open.
void gdspr::Close(uint8_t mode) {
  DsprQuery q{};
  q.mode = mode;
  if (byTime_->GetCheck() == wl::TCheckBox::BF_CHECKED) {
    SYSTEMTIME from{}, to{};
    from_->GetTime(from);
    to_->GetTime(to);
    q.timeFrom = static_cast<int32_t>(plat::MomentOfLocalFields(from));
    q.timeTo = static_cast<int32_t>(plat::MomentOfLocalFields(to));
  }
  if (byNumber_->GetCheck() == wl::TCheckBox::BF_CHECKED) {
    // The way back from row to number: row 4 at the top means number 5.
    q.numberFrom = numberFrom_->GetTopIndex() + 1;
    q.numberTo = numberTo_->GetTopIndex() + 1;
  }
  CopyField(q.pattern, sizeof q.pattern, pattern_->GetText().substr(0, kPatternChars));
  // Zero means the query is good; any other value is the id of the text to show.
  if (const uint32_t error = CheckJournalQuery(q)) {
    wl::MessageBox(GetHandle(), Text(error).c_str(), Text(kTextJournalErrorCaption).c_str(),
                   wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
    return;
  }
  *query_ = q;
  Destroy(wl::IDOK);
}

// ---------------------------------------------------------------------------

namespace {
enum : int {
  kEditorFontButton = 101, kEditorBackButton = 102, kJournalFontButton = 103, kJournalBackButton = 104,
  kFieldButton = 105, kBracketButton = 107, kMarkButton = 109, kFolderField = 108, kFolderBrowse = 110,
  kNumberField = 111, kTemplateField = 113, kTemplateBrowse = 114, kOrdersField = 115, kOrdersBrowse = 116,
  kPrintOnIssue = 117, kSave = 119, kPrintFontButton = 1,
};
}  // namespace

DEFINE_RESPONSE_TABLE1(NastrDispPrik, TRpcDialog, wl::EvCommand(kFolderBrowse, &NastrDispPrik::CmSettingsFolder),
                       wl::EvCommand(kTemplateBrowse, &NastrDispPrik::CmTemplateFile),
                       wl::EvCommand(kOrdersBrowse, &NastrDispPrik::CmOrdersFolder),
                       wl::EvCommand(kEditorFontButton, &NastrDispPrik::CmEditorFont),
                       wl::EvCommand(kPrintFontButton, &NastrDispPrik::CmPrintFont),
                       wl::EvCommand(kJournalFontButton, &NastrDispPrik::CmJournalFont),
                       wl::EvCommand(kEditorBackButton, &NastrDispPrik::CmEditorBack),
                       wl::EvCommand(kJournalBackButton, &NastrDispPrik::CmJournalBack),
                       wl::EvCommand(kFieldButton, &NastrDispPrik::CmFieldColor),
                       wl::EvCommand(kBracketButton, &NastrDispPrik::CmBracketColor),
                       wl::EvCommand(kMarkButton, &NastrDispPrik::CmMarkColor),
                       wl::EvCommand(kSave, &NastrDispPrik::CmSave))

NastrDispPrik::NastrDispPrik(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kNastrDispPrikDialogId), module), copy_(DefaultDsprSettings("")) {
  // Loads the settings file into copy_, or the defaults if it can't be read in full. The load may
  // also set nextNumber back to 1 when the last order is from an earlier month, so the number
  // shown can differ from the stored one. The dialog edits only copy_ until CmSave.
  LoadDsprSettings(copy_, "");
  folder_ = new wl::TEdit(this, kFolderField, kPathChars + 1);
  templatePath_ = new wl::TEdit(this, kTemplateField, kPathChars + 1);
  ordersFolder_ = new wl::TEdit(this, kOrdersField, kPathChars + 1);
  number_ = new wl::TEdit(this, kNumberField, 4);
  printOnIssue_ = new wl::TCheckBox(this, kPrintOnIssue);
  editorBack_ = new wl::ColorButton(this, kEditorBackButton);
  journalBack_ = new wl::ColorButton(this, kJournalBackButton);
  field_ = new wl::ColorButton(this, kFieldButton);
  bracket_ = new wl::ColorButton(this, kBracketButton);
  mark_ = new wl::ColorButton(this, kMarkButton);
}

void NastrDispPrik::SetupWindow() {
  TRpcDialog::SetupWindow();
  // The settings folder comes from the registry, not from copy_: it tells where the settings file
  // lies, so it can't be kept inside that file.
  std::string folder;
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPathsKey, key) == plat::RegOk)
    key.GetString(kDsprSettingsFolderValue, folder);
  folder_->SetText(Cp1251ToUi(WithSeparator(folder.substr(0, kPathChars))).c_str());
  templatePath_->SetText(Cp1251ToUi(FieldText(copy_.templatePath, sizeof copy_.templatePath)).c_str());
  ordersFolder_->SetText(Cp1251ToUi(FieldText(copy_.ordersFolder, sizeof copy_.ordersFolder)).c_str());
  // ColourOf ties each button to its colour in copy_, so this loop and the colour popup use the
  // same mapping.
  for (wl::ColorButton* b : {editorBack_, journalBack_, field_, bracket_, mark_})
    b->SetColors(*ColourOf(b), wl::GetSysColor(wl::COLOR_BTNTEXT));
  printOnIssue_->SetCheck(copy_.printOnIssue ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  number_->SetText(std::to_string(copy_.nextNumber).c_str());
  const bool allowed = BrowseAllowed();
  for (const int id : {kFolderBrowse, kTemplateBrowse, kOrdersBrowse})
    if (wl::TWindow* w = ChildWithId(id)) w->EnableWindow(allowed);
}

// Takes effect at once, without waiting for CmSave. DsprSettingsPath reads this same value, so a
// later save goes to the new folder. copy_ isn't reloaded: it still holds what was read from the
// old place, with the edits made since.
void NastrDispPrik::CmSettingsFolder() {
  plat::RegKey key;
  // Create rather than Open, so that the first choice works where the key doesn't exist yet.
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, kPathsKey, key) != plat::RegOk) return;
  std::string current;
  key.GetString(kDsprSettingsFolderValue, current);
  const std::optional<std::string> chosen =
      wl::BrowseForFolder(GetHandle(), Text(kTextDsprSettingsFolderTitle), current.substr(0, kPathChars));
  if (!chosen) return;
  // One character less than the limit leaves room for the separator: 258 and 1 make 259, which
  // DsprSettingsPath reads whole.
  const std::string path = WithSeparator(chosen->substr(0, kPathChars - 1));
  // The value is written under the one name it is read by.
  if (!path.empty())
    key.SetString(kDsprSettingsFolderValue, path);
  else
    key.DeleteValue(kDsprSettingsFolderValue);
  folder_->SetText(Cp1251ToUi(path).c_str());
}

void NastrDispPrik::CmTemplateFile() {
  const std::string current = FieldText(copy_.templatePath, sizeof copy_.templatePath);
  // The dialog starts in the folder of the current template: "forms/order.txt" gives "forms", and
  // a bare name gives an empty folder.
  const size_t slash = current.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : current.substr(0, slash);
  const std::string path = wl::OpenFileDialog(GetHandle(), folder, "txt", Text(kTextOrderTemplateFilter),
                                              wl::OFN_FILEMUSTEXIST | wl::OFN_PATHMUSTEXIST | wl::OFN_HIDEREADONLY |
                                                  wl::OFN_EXPLORER | wl::OFN_NOCHANGEDIR);
  if (path.empty()) return;
  CopyField(copy_.templatePath, sizeof copy_.templatePath, path);
  // Shown from the field rather than from path, so the user sees what was really kept if the text
  // was cut. The field holds 1251 bytes, hence the conversion.
  templatePath_->SetText(Cp1251ToUi(FieldText(copy_.templatePath, sizeof copy_.templatePath)).c_str());
}

void NastrDispPrik::CmOrdersFolder() {
  const std::optional<std::string> chosen = wl::BrowseForFolder(
      GetHandle(), Text(kTextOrdersFolderTitle), FieldText(copy_.ordersFolder, sizeof copy_.ordersFolder));
  if (!chosen) return;
  CopyField(copy_.ordersFolder, sizeof copy_.ordersFolder, WithSeparator(chosen->substr(0, kPathChars - 1)));
  ordersFolder_->SetText(Cp1251ToUi(FieldText(copy_.ordersFolder, sizeof copy_.ordersFolder)).c_str());
}

void NastrDispPrik::CmEditorFont() {
  // The text colour is chosen together with the font but stored apart from it, so it is passed in
  // and taken back by hand. On cancel neither changes.
  wl::TFontChoice c = ChoiceOf(copy_.editorFont, copy_.textColor);
  if (!wl::ChooseFont(GetHandle(), c)) return;
  TakeFont(copy_.editorFont, c);
  copy_.textColor = c.color;
}

void NastrDispPrik::CmPrintFont() {
  // Printing has no colour setting: the dialog is given 0, and the colour it returns is dropped.
  wl::TFontChoice c = ChoiceOf(copy_.printFont, 0);
  if (wl::ChooseFont(GetHandle(), c)) TakeFont(copy_.printFont, c);
}

void NastrDispPrik::CmJournalFont() {
  wl::TFontChoice c = ChoiceOf(copy_.journalFont, copy_.journalText);
  if (!wl::ChooseFont(GetHandle(), c)) return;
  TakeFont(copy_.journalFont, c);
  copy_.journalText = c.color;
}

void NastrDispPrik::CmEditorBack() { ChooseColour(editorBack_); }
void NastrDispPrik::CmJournalBack() { ChooseColour(journalBack_); }
void NastrDispPrik::CmFieldColor() { ChooseColour(field_); }
void NastrDispPrik::CmBracketColor() { ChooseColour(bracket_); }
void NastrDispPrik::CmMarkColor() { ChooseColour(mark_); }

// Returns a pointer into copy_, so writing through it changes the setting. Any button not tested
// above the last line counts as mark_; a new colour button needs its own test here and in
// DefaultOf.
uint32_t* NastrDispPrik::ColourOf(wl::ColorButton* b) {
  if (b == editorBack_) return &copy_.editorBack;
  if (b == journalBack_) return &copy_.journalBack;
  if (b == field_) return &copy_.fieldColor;
  if (b == bracket_) return &copy_.bracketColor;
  return &copy_.markColor;
}

// The same colours as in DefaultDsprSettings, which writes them as numbers with red in the low
// byte. Both backgrounds fall through to white.
uint32_t NastrDispPrik::DefaultOf(wl::ColorButton* b) const {
  if (b == field_) return wl::Rgb(255, 0, 0);
  if (b == bracket_) return wl::Rgb(0, 0, 255);
  if (b == mark_) return wl::Rgb(0, 255, 0);
  return wl::Rgb(255, 255, 255);
}

void NastrDispPrik::ChooseColour(wl::ColorButton* button) {
  // The popup's messages reach WindowProc without naming a button, so the button is remembered for
  // as long as the popup runs and must be set before Execute.
  remembered_ = button;
  const wl::TRect r = button->GetWindowRect();
  wl::TColorChoicePopup popup(this, wl::TPoint(r.right, r.top), *ColourOf(button),
                              Text(kTextColorPopupDefault).c_str(), Text(kTextColorPopupCustom).c_str());
  popup.Execute();
  remembered_ = nullptr;
}

// Previews are written to copy_ straight away, just like a final choice, and a cancel writes the
// colour it brings in the same way. All three redraw the button.
wl::LRESULT NastrDispPrik::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::kColorPopupPreview || msg == wl::kColorPopupChosen || msg == wl::kColorPopupCancel) {
    // With no popup running there is no button to colour, so the message is swallowed.
    if (!remembered_) return 0;
    uint32_t c = static_cast<uint32_t>(wParam);
    // A plain colour never has the top bit set. Of the values that do, only kDefaultColor is
    // understood and replaced by the button's default; the others leave the colour alone.
    if (msg != wl::kColorPopupCancel && (c & 0x80000000u)) {
      if (c != wl::TColorChoicePopup::kDefaultColor) return 0;
      c = DefaultOf(remembered_);
    }
    *ColourOf(remembered_) = c;
    remembered_->SetColors(c, wl::GetSysColor(wl::COLOR_BTNTEXT));
    return 0;
  }
  return TRpcDialog::WindowProc(msg, wParam, lParam);
}

void NastrDispPrik::CmSave() {
  // Eight digits at most keep atoi within an int.
  const std::string typed = number_->GetText().substr(0, kNumberChars);
  const bool digits = !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Anything but digits becomes 0 and fails the range check below: "12a" and an empty field are
  // refused, while "007" gives 7.
  const int number = digits ? std::atoi(typed.c_str()) : 0;
  if (number < 1 || number > kDsprMaxOrderNumber) {
    // The picker of the order dialog shows 1..998 only.
    wl::MessageBox(GetHandle(), Text(kTextOrderNumberRange).c_str(), Text(kTextOrderDateCaption).c_str(),
                   wl::MB_OK | wl::MB_ICONEXCLAMATION);
    number_->SetFocus();
    return;
  }
  // The settings file carries no dispatcher name; LoadDsprSettings fills it in for its caller.
  std::memset(copy_.dispatcherName, 0, sizeof copy_.dispatcherName);
  copy_.nextNumber = number;
  copy_.printOnIssue = printOnIssue_->GetCheck() == wl::TCheckBox::BF_CHECKED ? 1 : 0;
  std::string why;
  if (!SaveDsprSettings(copy_, &why)) {
    std::string text = Text(kTextDsprSettingsNotSaved);
    // The reason is put in by replacement, not by formatting, so a text without "%s" is simply
    // shown as it is.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, Cp1251ToUi(why));
    wl::MessageBox(GetHandle(), text.c_str(), Text(kTextOrderDateCaption).c_str(), wl::MB_OK | wl::MB_ICONWARNING);
    return;
  }
  // Sent only after the file is in place, so that a parent which reads the settings again finds
  // the new ones.
  if (GetParent()) GetParent()->SendMessage(kMsgReapplyDsprSettings);
}
