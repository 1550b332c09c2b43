// The telecontrol list and option dialogs (see TuListDialogs.h).
#include "Tu/TuListDialogs.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "Tu/TuDirectionKeys.h"
#include "Tu/TuExecute.h"
#include "Tu/TuStationInput.h"
#include "Tu/TuSystem.h"
#include "Tu/TuShell.h"
#include "Tu/TuWindows.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/mdi.h"

namespace {

// Lines carry their number after a mark, '@' for commands and '#' for stations. Padding moves it
// to column 100, away from the readable text, while it stays in the string for the choice to read
// back.
constexpr int kList = 101, kChooseButton = 901, kHiddenColumn = 100;

// The text moved to the hidden column, blanks from `at` up to it.
std::string MoveToHiddenColumn(const std::string& line, size_t at, size_t length) {
  std::string moved = line.substr(at, length);
  std::string shown = line.substr(0, at);
  // Only pads: a text already 100 characters or longer is not cut, and its number simply follows
  // it.
  if (shown.size() < kHiddenColumn) shown.resize(kHiddenColumn, ' ');
  return shown + moved;
}

// At most 79 characters, as the dialog's fields hold.
std::string Cut79(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > 79) s.resize(79);
  return s;
}

}  // namespace

// Splits at either '\r' or '\n' and drops empty lines, so "a\r\n\r\nb" gives "a" and "b". The loop
// runs one step past the end to close a last line without a line break.
std::vector<std::string> TuListLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i > start) lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return lines;
}

std::string HideTuCommandNumber(const std::string& line) {
  const size_t at = line.find('@');
  return at == std::string::npos ? line : MoveToHiddenColumn(line, at, std::string::npos);
}

// Keeps the mark and at most three characters after it; anything further is dropped. "Name #012 x"
// becomes "Name " padded to 100 characters, then "#012".
std::string HideTuStationNumber(const std::string& line) {
  const size_t at = line.find('#');
  return at == std::string::npos ? line : MoveToHiddenColumn(line, at, 4);
}

// Reading stops at the first non-digit, so "#012 x" gives 12. A missing mark and a written zero
// both give 0; callers that must tell them apart look for the mark first.
long TuLineNumber(const std::string& line, char mark) {
  const size_t at = line.find(mark);
  return at == std::string::npos ? 0 : std::atol(line.c_str() + at + 1);
}

// The list base.

TU_ListDialog::TU_ListDialog(wl::TWindow* parent, std::string text, int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module), text_(std::move(text)) {
  // The choose button shows a picture when the template makes it
  // owner-drawn (the dialog deletes it).
  new wl::TButtonBorl(this, kChooseButton, module);
}

// Null when the template has no list box under this number, so callers test it.
wl::TListBox* TU_ListDialog::List() const { return dynamic_cast<wl::TListBox*>(GetDlgItem(kList)); }

// Empty when there is no list or no selection, which callers see as a line without a mark.
std::string TU_ListDialog::SelectedLine() const {
  wl::TListBox* list = List();
  if (!list || list->GetSelIndex() < 0) return {};
  std::string line = list->GetString(list->GetSelIndex());
  if (line.size() > 300) line.resize(300);
  return line;
}

void TU_ListDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (wl::TListBox* list = List()) {
    list->ClearList();
    for (const std::string& line : TuListLines(text_)) list->AddString(line.c_str());
  }
  // The text serves one setup only; from here on the lines live in the list box, and the derived
  // dialogs read them back from there.
  text_.clear();
  KeepOnScreen();
}

// The command list.

DEFINE_RESPONSE_TABLE1(TU_CommandListDialog, TU_ListDialog,
                       wl::EvCommand(kChooseButton, &TU_CommandListDialog::CmExecute))

TU_CommandListDialog::TU_CommandListDialog(wl::TWindow* parent, std::string text, CommandRoad* road)
    : TU_ListDialog(parent, std::move(text)), road_(road) {}

// The base fills the list first, then the lines are rewritten with their numbers moved aside. An
// empty list closes the dialog with IDCANCEL.
void TU_CommandListDialog::SetupWindow() {
  TU_ListDialog::SetupWindow();
  const TuSystem& system = TheTuSystem();
  // The name may fill its array without a terminating zero, hence the bounded length.
  SetCaption(std::string(system.current.name, strnlen(system.current.name, sizeof system.current.name)).c_str());
  wl::TListBox* list = List();
  if (!list || list->GetCount() == 0) {
    Destroy(wl::IDCANCEL);
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < list->GetCount(); ++i) lines.push_back(HideTuCommandNumber(list->GetString(i)));
  list->ClearList();
  for (const std::string& line : lines) list->AddString(line.c_str());
  list->SetSelIndex(0);
}

// The number after '@' is the command's text offset, looked up in the current station's table. The
// command goes out only if the confirmation returns a nonzero kind and the dialog was given a
// road; the dialog stays open for further commands.
void TU_CommandListDialog::CmExecute() {
  const std::string line = SelectedLine();
  if (line.find('@') == std::string::npos) return;
  const int32_t offset = int32_t(TuLineNumber(line, '@'));
  TuSystem& system = TheTuSystem();
  TuCommand record{};
  if (FindTuCommandByTextOffset(offset, record, system.CurrentCommands()) != 1) return;
  PulseTuDirectionKeys(system, record);
  const int kind = ConfirmTuCommand(this, 0, {0, 0}, offset, system.CurrentStation(), record);
  if (kind != 0 && road_) ExecuteTuCommand(*road_, system.CurrentStation(), record, kind);
}

// The station list.

DEFINE_RESPONSE_TABLE1(TU_StationListDialog, TU_ListDialog,
                       wl::EvCommand(kChooseButton, &TU_StationListDialog::CmChoose))

TU_StationListDialog::TU_StationListDialog(wl::TWindow* parent, std::string text, bool markCurrent, bool noMarks)
    : TU_ListDialog(parent, std::move(text)), markCurrent_(markCurrent), noMarks_(noMarks) {}

void TU_StationListDialog::SetupWindow() {
  TU_ListDialog::SetupWindow();
  SetCaption(ResourceText(kTextTuStationListCaption).narrow);
  wl::TListBox* list = List();
  if (!list || list->GetCount() == 0) {
    Destroy(wl::IDCANCEL);
    return;
  }
  const TuSystem& system = TheTuSystem();
  std::vector<std::string> lines;
  for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i));
  list->ClearList();
  int selected = -1;
  // The numbers are read from the lines as they came, before the move to the hidden column. The
  // mark is tested too, since an unmarked line would read as station 0.
  for (size_t i = 0; i < lines.size(); ++i) {
    list->AddString(HideTuStationNumber(lines[i]).c_str());
    if (lines[i].find('#') != std::string::npos && TuLineNumber(lines[i], '#') == system.CurrentStation())
      selected = int(i);
  }
  // `noMarks_` suppresses the preselection even when `markCurrent_` is set.
  if (!noMarks_ && (markCurrent_ || system.parameters.HasMode(1)) && selected >= 0) list->SetSelIndex(selected);
}

// An unmarked line, number 0 or the current station closes the dialog as a cancel, with nothing
// switched.
void TU_StationListDialog::CmChoose() {
  TuSystem& system = TheTuSystem();
  const std::string line = SelectedLine();
  const int32_t number = line.find('#') == std::string::npos ? 0 : int32_t(TuLineNumber(line, '#'));
  if (number == 0 || number == system.CurrentStation()) return Destroy(wl::IDCANCEL);
  // SelectTuStation returns 0 only when it switched the station, so the caller gets kChooseButton
  // for a real change and IDCANCEL otherwise.
  if (markCurrent_) return Destroy(SelectTuStation(system, number) == 0 ? kChooseButton : wl::IDCANCEL);
  // Here the station may change although the dialog still ends with IDCANCEL.
  if (!noMarks_ && system.parameters.HasMode(1)) SelectTuStation(system, number);
  Destroy(wl::IDCANCEL);
}

// The option dialog.

DEFINE_RESPONSE_TABLE1(TU_OptionTwoDialog, TRpcDialog, wl::EvCommand(wl::IDOK, &TU_OptionTwoDialog::CmOkChoice))

TU_OptionTwoDialog::TU_OptionTwoDialog(wl::TWindow* parent, const char* first, const char* choice1,
                                       const char* choice2, uint8_t& flag, int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module), flag_(flag), first_(Cut79(first)), choice1_(Cut79(choice1)),
      choice2_(Cut79(choice2)) {}

// The two boxes show one flag: 0 checks box 102, any other value checks box 103.
void TU_OptionTwoDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  auto* one = dynamic_cast<wl::TCheckBox*>(GetDlgItem(102));
  auto* two = dynamic_cast<wl::TCheckBox*>(GetDlgItem(103));
  if (one) one->SetCaption(choice1_.c_str());
  if (two) two->SetCaption(choice2_.c_str());
  if (one) one->SetCheck(flag_ != 0 ? wl::TCheckBox::BF_UNCHECKED : wl::TCheckBox::BF_CHECKED);
  if (two) two->SetCheck(flag_ != 0 ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  CentreWindowOnScreen(this);
}

// Only box 102 is read: checked gives 0, unchecked or absent gives 1, whatever box 103 shows. The
// flag is written here alone, so closing the dialog another way leaves it unchanged.
void TU_OptionTwoDialog::CmOkChoice() {
  auto* one = dynamic_cast<wl::TCheckBox*>(GetDlgItem(102));
  flag_ = one && one->GetCheck() == wl::TCheckBox::BF_CHECKED ? 0 : 1;
  Destroy(wl::IDOK);
}

// The entries of the menus.

void RunTuStationListDialog(wl::TWindow* parent, const std::string& text, bool markCurrent, bool noMarks) {
  TU_StationListDialog(parent, text, markCurrent, noMarks).Execute();
}

void RunTuCommandList(wl::TWindow* parent) {
  TuSystem& system = TheTuSystem();
  if (!system.ready || system.stations.empty()) return;
  // The commands go out on the road of the active station window.
  CommandRoad* road = nullptr;
  // With another kind of parent or active window the road stays null: the list still opens, but
  // choosing a command sends nothing.
  if (auto* client = dynamic_cast<wl::TMDIClient*>(parent))
    if (auto* view = dynamic_cast<TuStationView*>(client->GetActiveMDIChild())) road = &view->TuRoad();
  const std::optional<std::string> text = TuCommandList(system, system.CurrentStation(), true);
  // Without a text the dialog gets a bare line break, which splits into no lines, so its setup
  // closes it at once.
  TU_CommandListDialog(parent, text ? *text : std::string("\r\n"), road).Execute();
}
