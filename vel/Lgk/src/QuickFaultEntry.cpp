// The quick fault entry: its tables, the choice of templates, the fault it
// makes, and the dialog over them.
#include "Lgk/QuickFaultEntry.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>

#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultLanguage.h"
#include "Lgk/FaultService.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/Heaven.h"
#include "Se/StationIdentity.h"
#include "Se/Tracks.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "wl/datetimepicker.h"
#include "wl/dialog.h"
#include "wl/listview.h"
#include "wl/msgbox.h"
#include "wl/notavailable.h"
#include "wl/rpcdialog.h"
#include "wl/uicp.h"
#include "wl/updown.h"
#include "wl/scrollbar.h"

namespace {

// Each row holds its text, criterion type, state and a mask of object natures: 1 for a track
// section, 2 for a signal, 4 for a switch. A signal, for example, gets "Нет" and the six rows with
// mask 2. The order here is the order in the combo box.
constexpr QuickCriterionRow kObjectCriteria[] = {
    {"Нет", 0, 0, 7},
    {".состояние <+>", 1, 2, 4},
    {".состояние <->", 1, 1, 4},
    {".переход_в_состояние <+>", 9, 2, 4},
    {".переход_в_состояние <->", 9, 1, 4},
    {".переход_из_состояния <+>", 8, 2, 4},
    {".переход_из_состояния <->", 8, 1, 4},
    {".состояние <открыт>", 1, 1, 2},
    {".состояние <закрыт>", 1, 0, 2},
    {".переход_в_состояние <открыт>", 9, 1, 2},
    {".переход_в_состояние <закрыт>", 9, 0, 2},
    {".переход_из_состояния <открыт>", 8, 1, 2},
    {".переход_из_состояния <закрыт>", 8, 0, 2},
    {".состояние <свободен>", 1, 0, 1},
    {".состояние <занят>", 1, 1, 1},
    {".состояние <назначен>", 1, 2, 1},
    {".переход_в_состояние <свободен>", 9, 0, 1},
    {".переход_в_состояние <занят>", 9, 1, 1},
    {".переход_в_состояние <назначен>", 9, 2, 1},
    {".переход_из_состояния <свободен>", 8, 0, 1},
    {".переход_из_состояния <занят>", 8, 1, 1},
    {".переход_из_состояния <назначен>", 8, 2, 1},
};

// The default text is what the parameter's edit receives when that parameter is picked.
struct NamedValue {
  const char* text;
  int32_t value;
  const char* defaultText = "";
};
// A combo box index selects directly from these tables, so their order must agree with the
// constants kNoUnit to kUnitType below. The value is the criterion type for selections and
// parameters, and the compared value for unit types.
constexpr NamedValue kUnitSelections[] = {{"Нет", 0}, {"Любая ПЕ", 16}, {".номер", 12}, {".тип", 11}};
constexpr NamedValue kUnitTypes[] = {{"<поездной>", 0}, {"<маневровый>", 1}, {"<грузовой>", 5}, {"<пассажирский>", 6}};
constexpr NamedValue kParameters[] = {{"Нет", 0},           {".длина<", 15, "200"}, {".длина>", 16, "200"},
                                      {".вес<", 17, "100"}, {".вес>", 18, "100"},   {".скорость<", 19, "60"},
                                      {".скорость>", 20, "60"}};
enum { kNoUnit = 0, kAnyUnit = 1, kUnitNumber = 2, kUnitType = 3 };

// OBJTYPE and unit kind to the template type.
int32_t ObjectTemplateType(int32_t objectType) {
  // A result of -1 matches no listed type; only a template without any types still fits such an
  // object.
  switch (objectType) {
    case 1: return 2;
    case 3: case 4: case 5: return 1;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    default: return -1;
  }
}
int32_t UnitTemplateType(int32_t kind) {
  switch (kind) {
    case 0: return 11;
    case 1: return 10;
    case 5: return 8;
    case 6: return 9;
    default: return -1;
  }
}

// The templates the simulation raises by itself and the automatic ones.
constexpr const char* kNeverOffered[] = {
    "ВЗРЕЗ_В_ПЛЮС", "ВЗРЕЗ_В_МИНУС", "КРУШЕНИЕ", "СХОД", "СХОД ВАГОНОВ", "Уход вагонов", "КРУШЕНИЕ ВАГОНОВ",
    "КРУШЕНИЕ С СООБЩЕНИЕМ", "КРУШЕНИЕ ВАГОНОВ С СООБЩЕНИЕМ", "Исправный объект", "Исправный поезд",
    "Вызов на исправный объект", "Вызов на исправный поезд"};

// A decimal number of at most nine digits; false for anything else.
bool ReadNumber(const std::string& text, int32_t& out) {
  // Nine digits keep the largest value, 999999999, within 32 bits. The test on the end pointer
  // below refuses text with a tail, such as "60a".
  if (text.empty() || text.size() > 9) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The "Нет" row has type 0 and is kept for any nature, so the result is never empty and index 0
// always means no object condition.
std::vector<QuickCriterionRow> QuickObjectCriteria(int32_t nature) {
  std::vector<QuickCriterionRow> rows;
  for (const QuickCriterionRow& r : kObjectCriteria)
    if ((r.natures & nature) != 0 || r.type == 0) rows.push_back(r);
  return rows;
}

// The tests run in three stages: the excluded names, the template's types against the target, then
// the fault class against the tab. The tabs argument is the dialog's tab count, 2 when opened on
// an object and 1 when opened on a unit.
bool QuickTemplateOffered(const BlankFault_t& t, const QuickEntryTarget& target, bool objectTab, int tabs) {
  const std::string name = t.Name();
  for (const char* never : kNeverOffered)
    if (t.HasName(never) || name == never) return false;
  bool match = false;
  if (!target.unitMode) {
    if (target.nature == 4) {
      // For switches, type 4 stands for the paired ones: a paired switch needs a template listing
      // 4, a single switch one listing some other type. A template listing both fits either.
      match = std::any_of(t.types.begin(), t.types.end(), [&](int32_t type) { return (type == 4) == target.pairedSwitch; });
    } else {
      const int32_t wanted = ObjectTemplateType(target.objectType);
      match = wanted >= 0 && std::find(t.types.begin(), t.types.end(), wanted) != t.types.end();
    }
    // A template that lists no types fits any object.
    if (t.types.empty()) match = true;
  } else if (target.unitKind >= 0) {
    const int32_t wanted = UnitTemplateType(target.unitKind);
    match = t.types.empty() || (wanted >= 0 && std::find(t.types.begin(), t.types.end(), wanted) != t.types.end());
  }
  const int32_t c = t.faultClass;
  // On the object tab the class has to agree with the nature: class 1 for nature 1, class 2 for
  // nature 4 and class 3 for nature 2.
  if (objectTab && tabs == 2)
    return match && ((target.nature == 1 && c == 1) || (target.nature == 4 && c == 2) || (target.nature == 2 && c == 3));
  // From here on only class 4 is offered.
  if (c != 4) return false;
  const bool unitTab = !objectTab && tabs == 2;
  // On the unit tab of an object's dialog no particular unit is known, so the type match is
  // ignored. With a single tab the unit is known and the types must match.
  return (match && (unitTab || tabs == 1)) || unitTab;
}

std::vector<std::string> QuickTemplates(const Heaven& faults, const QuickEntryTarget& target, bool objectTab,
                                        int tabs) {
  std::vector<std::string> names;
  const StorageTemplate& templates = faults.Templates();
  // Six is also the number of radio buttons in the dialog, which indexes them by position in this
  // list; raising one limit requires raising the other.
  for (size_t i = 0; i < templates.Count() && names.size() < 6; ++i)
    if (const BodyFault* t = templates.At(i); t != nullptr && QuickTemplateOffered(*t, target, objectTab, tabs))
      names.push_back(t->Name());
  return names;
}

// Checks the choice, builds the fault and gives it to the manager. A refused choice comes back as
// a message in box with no fault made; an object of 0 returns with neither a message nor a fault.
QuickEntryResult CreateQuickFault(Heaven& faults, int32_t object, int32_t unit, const QuickEntryChoice& choice,
                                  int32_t now) {
  QuickEntryResult result;
  const int32_t nature = object != 0 ? qz::Value(o_base(static_cast<recstore::DbAddr>(object)).OBJ_NATURE) : 0;
  // The condition index counts within the rows for this nature, so the list is rebuilt exactly as
  // the dialog filled its combo box. An index outside it falls back to 0, no condition.
  const std::vector<QuickCriterionRow> rows = QuickObjectCriteria(nature);
  const int condition = choice.objectCondition >= 0 && static_cast<size_t>(choice.objectCondition) < rows.size()
                            ? choice.objectCondition : 0;
  const int selection = std::clamp(choice.unitSelection, 0, 3);
  const int parameter = std::clamp(choice.parameter, 0, 6);
  // A parameter alone is not enough: there must be an object condition or a unit selection.
  if (selection == kNoUnit && condition == 0) {
    result.box = "Необходимо указать условия возникновения неисправности!";
    result.caption = "Предупреждение";
    return result;
  }
  if (object == 0) return result;
  int32_t number = 0, value = 0;
  // The number's text is checked only when it will be used, so leftovers in a hidden edit do not
  // block the fault.
  if (selection == kUnitNumber && !ReadNumber(choice.unitNumber, number)) {
    result.box = "Введите номер ПЕ!";
    return result;
  }
  if (parameter != 0 && !ReadNumber(choice.parameterValue, value)) {
    result.box = "Введите параметр критерия для ПЕ!";
    return result;
  }
  const std::string name = choice.templateName.substr(0, 255);

  BlankFault_t blank("", "Комментарий", object, 0);
  // An unknown template name leaves the blank as constructed.
  if (const BodyFault* t = faults.Templates().FindByName(name)) blank.MergeTemplate(*t);
  // Cleared after the merge, so that the criteria consist only of the conditions chosen here and
  // not of the template's own.
  blank.criteria.clear();
  if (condition != 0) {
    const QuickCriterionRow& r = rows[static_cast<size_t>(condition)];
    // The second value is 1 for a condition on the object; the unit criteria below carry 2.
    blank.criteria.push_back(FaultCriterion{r.type, 1, r.state, 0, 0});
    blank.criteriaText += std::string("\t") + r.text + "\n";
  }
  if (selection != kNoUnit) {
    const NamedValue& s = kUnitSelections[selection];
    const int type = std::clamp(choice.unitType, 0, 3);
    // The compared value is the table's value for a type, the typed number for a number, and 0 for
    // any unit. Picking ".номер" with 1234 adds the criterion {12, 2, 1234, 0, 0} and the text
    // line ".пе.номер=1234".
    const int32_t v = selection == kUnitType ? kUnitTypes[type].value : (selection == kUnitNumber ? number : 0);
    blank.criteria.push_back(FaultCriterion{s.value, 2, v, 0, 0});
    std::string line = ".пе";
    if (selection == kAnyUnit) line += std::string(".длина>") + "0";
    if (selection == kUnitNumber) line += std::string(".номер") + "=" + choice.unitNumber;
    if (selection == kUnitType) line += std::string(".тип") + "=" + kUnitTypes[type].text;
    blank.criteriaText += "\t" + line + "\n";
  }
  // This does not look at the unit selection; it is the dialog that puts the parameter back to
  // "Нет" when no unit is selected. Picking ".скорость<" with 60 gives {19, 2, 60, 0, 0} and the
  // line ".пе.скорость<60".
  if (parameter != 0) {
    const NamedValue& p = kParameters[parameter];
    blank.criteria.push_back(FaultCriterion{p.value, 2, value, 0, 0});
    blank.criteriaText += std::string("\t.пе") + p.text + choice.parameterValue + "\n";
  }
  // The date is always that of now; a chosen time replaces only the time of day, so one that has
  // already passed stays on the same day.
  const time_t base = now;
  tm local{};
  localtime_r(&base, &local);
  if (!choice.startNow) {
    // Limited to 0 to 86399 so that the split stays within one day: 45296 becomes 12:34:56.
    const int32_t s = std::clamp<int32_t>(choice.startTimeOfDay, 0, 24 * 3600 - 1);
    local.tm_hour = s / 3600;
    local.tm_min = s / 60 % 60;
    local.tm_sec = s % 60;
  }
  // Lets mktime work out daylight saving for the new time instead of keeping the flag that
  // belonged to now.
  local.tm_isdst = -1;
  blank.start = static_cast<int32_t>(mktime(&local));
  // The blank is given away here and must not be used afterwards; the name is a separate copy and
  // stays valid.
  result.key = faults.CreateFault(std::move(blank), name, unit);
  return result;
}

// ------------------------------------------------------------- the dialog

namespace {

constexpr int kTemplate = 602;
constexpr int kDetailedTemplate = 601, kDescription = 603, kCloseDetails = 901;
// These numbers must agree with the dialog template. The six radio buttons take 619 to 624,
// directly below the arrows' 625, so there is no room for a seventh without renumbering.
enum : int {
  kCreate = 901, kClose = 902, kDetails = 907, kObjectCondition = 609, kUnitSelection = 611, kUnitTypeBox = 612,
  kParameterBox = 610, kUnitNumberEdit = 604, kParameterEdit = 605, kStationText = 614, kTargetText = 618,
  kTabs = 628, kStartNow = 627, kStartTime = 626, kFirstRadio = 619, kRadios = 6, kValueArrows = 625,
};
// The arrows rest at the middle of their range: a press moves them off it
// by the step, which is added to the parameter's number, and they go back.
constexpr int kArrowsRest = 0, kArrowsReach = 1000000;

std::string Ui(const char* cp1251) { return Cp1251ToUi(cp1251); }

// The description of a template as it stands in the templates file, one
// line of the description a line of edit 603; 901 closes.
class DetailedDialog : public TRpcDialog {
 public:
  DetailedDialog(wl::TWindow* parent, std::vector<std::string> lines)
      : TRpcDialog(parent, kDetailedTemplate), lines_(std::move(lines)), text_(new wl::TEdit(this, kDescription)) {}

  DECLARE_RESPONSE_TABLE(DetailedDialog)
 public:
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    std::string text;
    // A Windows edit control breaks lines only at a carriage return and line feed together.
    for (const std::string& line : lines_) text += line + "\r\n";
    text_->SetText(Ui(text.c_str()).c_str());
  }

 private:
  void CmClose() { Destroy(kCloseDetails); }
  std::vector<std::string> lines_;
  wl::TEdit* text_;
};

DEFINE_RESPONSE_TABLE1(DetailedDialog, TRpcDialog, wl::EvCommand(kCloseDetails, &DetailedDialog::CmClose));

// The entry dialog, in one of two modes fixed at construction: on an object when the unit is 0,
// otherwise on that unit. The constructor works out the target, SetupWindow fills the controls
// from it, and CmCreate gathers their state into a QuickEntryChoice for CreateQuickFault.
class ExpressDialog : public TRpcDialog {
 public:
  ExpressDialog(wl::TWindow* parent, int32_t object, int32_t unit)
      : TRpcDialog(parent, kTemplate),
        object_(object),
        unit_(unit),
        objectMode_(unit == 0),
        tabs_(new wl::TTabControl(this, kTabs)),
        conditions_(new wl::TComboBox(this, kObjectCondition)),
        units_(new wl::TComboBox(this, kUnitSelection)),
        types_(new wl::TComboBox(this, kUnitTypeBox)),
        parameters_(new wl::TComboBox(this, kParameterBox)),
        number_(new wl::TEdit(this, kUnitNumberEdit, 5)),
        value_(new wl::TEdit(this, kParameterEdit)),
        arrows_(new wl::TUpDown(this, kValueArrows)),
        startNow_(new wl::TCheckBox(this, kStartNow)),
        startTime_(new wl::TDateTimePicker(this, kStartTime)) {
    // The buttons stand 20 apart, from 120 down to 220; the caption given here is replaced when
    // FillTemplates shows a button.
    for (int i = 0; i < kRadios; ++i)
      radios_.push_back(new wl::TRadioButton(this, kFirstRadio + i, "fault", 55, 120 + 20 * i, 450, 15));
    const o_base o(static_cast<recstore::DbAddr>(object));
    target_.nature = qz::Value(o.OBJ_NATURE);
    target_.objectType = qz::Value(o.OBJTYPE);
    // A paired switch: more than one object carries its name.
    target_.pairedSwitch = target_.nature == 4 && ObjectRecordsNamed(o.FullName()).size() > 1;
    target_.unitMode = !objectMode_;
    // On a unit: its kind chooses the templates, its description heads the
    // dialog (a unit the model no longer has offers no template).
    if (!objectMode_) {
      const std::vector<char> snapshot = FaultUnitSnapshot(unit);
      FaultModelServices* services = TheFaultModelServices();
      if (!snapshot.empty()) {
        // Read as unsigned so that a kind byte above 0x7F does not turn negative, which
        // QuickTemplateOffered takes as no unit.
        target_.unitKind = static_cast<unsigned char>(snapshot[kUnitSnapshotKindAt]);
        if (services != nullptr) unitText_ = services->UnitSnapshotText(snapshot.data());
      }
    }
  }

  DECLARE_RESPONSE_TABLE(ExpressDialog)
 public:
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    const time_t now = SimSecond();
    tm local{};
    localtime_r(&now, &local);
    SYSTEMTIME t{};
    t.wYear = static_cast<uint16_t>(local.tm_year + 1900);
    t.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    t.wDay = static_cast<uint16_t>(local.tm_mday);
    t.wHour = static_cast<uint16_t>(local.tm_hour);
    t.wMinute = static_cast<uint16_t>(local.tm_min);
    t.wSecond = static_cast<uint16_t>(local.tm_sec);
    startTime_->SetTime(t);
    // The picker is enabled only while the start-now box is unchecked; StartNowClicked keeps the
    // two in step.
    startTime_->EnableWindow(false);
    startNow_->SetCheck(wl::TCheckBox::BF_CHECKED);
    // The tab count carries the mode: two tabs on an object, one on a unit. FillTemplates reads
    // it, so the tabs have to be added before that call.
    if (objectMode_) tabs_->Add(plat::ToUtf8("Объекты ЭЦ"));
    tabs_->Add(plat::ToUtf8("Подвижные единицы"));
    const o_base o(static_cast<recstore::DbAddr>(object_));
    char station[64] = {};
    FormatStationName(o.StationCode(), station, sizeof station);
    SetText(kStationText, std::string("ст. ") + station);
    const char* kind = target_.nature == 1 ? "Участок: " : target_.nature == 2 ? "Светофор: "
                     : target_.nature == 4 ? "Стрелка: " : nullptr;
    // For a nature other than 1, 2 or 4 there is no heading, and the control keeps the text it
    // had.
    if (objectMode_ && kind != nullptr) SetText(kTargetText, kind + o.BaseName());
    if (!objectMode_) SetText(kTargetText, "ПЕ: " + unitText_);
    // CreateQuickFault builds the same list from the object's nature, which is why the combo box
    // index alone can be passed to it.
    rows_ = QuickObjectCriteria(target_.nature);
    for (const QuickCriterionRow& r : rows_) conditions_->AddString(Ui(r.text).c_str());
    for (const NamedValue& v : kUnitSelections) units_->AddString(Ui(v.text).c_str());
    for (const NamedValue& v : kUnitTypes) types_->AddString(Ui(v.text).c_str());
    for (const NamedValue& v : kParameters) parameters_->AddString(Ui(v.text).c_str());
    // The first entries are selected before UnitSelectionChanged runs below, because it reads the
    // unit and parameter boxes.
    for (wl::TComboBox* c : {conditions_, units_, types_, parameters_}) c->SetSelIndex(0);
    arrows_->SetRange(kArrowsRest - kArrowsReach, kArrowsRest + kArrowsReach);
    arrows_->SetPos(kArrowsRest);
    arrows_->EnableWindow(false);
    FillTemplates();
    UnitSelectionChanged();
  }

 private:
  void SetText(int id, const std::string& cp1251) {
    if (wl::TWindow* w = GetDlgItem(id)) w->SetCaption(Ui(cp1251.c_str()).c_str());
  }

  // Runs at setup and on each change of tab. It hides and unchecks all the buttons, then shows one
  // per offered template with the first one checked, so a choice made on the other tab is lost.
  void FillTemplates() {
    const int tabs = tabs_->GetCount();
    conditions_->EnableWindow(tabs == 2);
    for (wl::TRadioButton* r : radios_) {
      r->Show(wl::SW_HIDE);
      r->SetCheck(wl::TCheckBox::BF_UNCHECKED);
    }
    names_.clear();
    // Without a fault manager the list stays empty and no button is shown.
    if (FaultManagerFacade* facade = GetFaultManager())
      names_ = QuickTemplates(facade->Manager(), target_, tabs == 2 && tabs_->GetSel() == 0, tabs);
    for (size_t i = 0; i < names_.size(); ++i) {
      radios_[i]->SetCaption(Ui(names_[i].c_str()).c_str());
      radios_[i]->Show(wl::SW_SHOW);
      if (i == 0) radios_[i]->SetCheck(wl::TCheckBox::BF_CHECKED);
    }
  }

  // Shows the type box or the number edit to suit the selection, and enables the unit controls
  // only when a unit is selected. An index below 0, nothing selected, is treated like "Нет".
  void UnitSelectionChanged() {
    const int s = units_->GetSelIndex();
    types_->Show(s == kUnitType ? wl::SW_SHOW : wl::SW_HIDE);
    number_->Show(s == kUnitNumber ? wl::SW_SHOW : wl::SW_HIDE);
    if (s == kUnitType) types_->SetSelIndex(0);
    if (s <= kNoUnit) parameters_->SetSelIndex(0);
    const bool on = s > kNoUnit;
    for (wl::TWindow* w : std::initializer_list<wl::TWindow*>{number_, types_, parameters_, value_, arrows_})
      w->EnableWindow(on);
    // The loop above enabled these two along with the rest; they go back to disabled until a
    // parameter is picked.
    if (parameters_->GetSelIndex() <= 0) {
      value_->EnableWindow(false);
      arrows_->EnableWindow(false);
    }
  }

  void ParameterChanged() {
    const int p = parameters_->GetSelIndex();
    value_->EnableWindow(p > 0);
    arrows_->EnableWindow(p > 0);
    // Picking a parameter overwrites whatever number was typed for the previous one.
    if (p > 0) value_->SetText(kParameters[p].defaultText);
  }

  // An arrow press steps the parameter's number; with an empty edit the
  // step is refused.
  wl::LRESULT EvValueArrows(wl::WPARAM wParam, wl::LPARAM lParam) {
    // Scroll messages of other controls arrive here as well; lParam holds the handle of the
    // sender.
    if (lParam != static_cast<wl::LPARAM>(arrows_->GetHandle())) return 0;
    // The position is the upper 16 bits and signed: a step down arrives as 0xFFFF and must become
    // -1, not 65535.
    const int step = static_cast<int16_t>(wl::HiWord(wParam)) - kArrowsRest;
    // Put back before the text is checked, so that a refused press does not add to the next one.
    arrows_->SetPos(kArrowsRest);
    const std::string text = value_->GetText();
    if (text.empty()) return 0;
    long long number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    // With "60" in the edit, a step of -1 writes "59"; text that is not a whole number was left
    // alone above.
    value_->SetText(std::to_string(number + step).c_str());
    return 0;
  }

  void StartNowClicked() { startTime_->EnableWindow(startNow_->GetCheck() != wl::TCheckBox::BF_CHECKED); }

  // Collects the controls' state and tries to make the fault. A message from CreateQuickFault
  // keeps the dialog open with its entries for correction; any other result closes it.
  void CmCreate() {
    FaultManagerFacade* facade = GetFaultManager();
    QuickEntryChoice c;
    for (size_t i = 0; i < names_.size(); ++i)
      if (radios_[i]->GetCheck() == wl::TCheckBox::BF_CHECKED) {
        c.templateName = names_[i];
        break;
      }
    // An index of -1, nothing selected, becomes 0, the first entry.
    c.objectCondition = std::max(conditions_->GetSelIndex(), 0);
    c.unitSelection = std::max(units_->GetSelIndex(), 0);
    c.unitNumber = number_->GetText();
    c.unitType = std::max(types_->GetSelIndex(), 0);
    c.parameter = std::max(parameters_->GetSelIndex(), 0);
    c.parameterValue = value_->GetText();
    c.startNow = startNow_->GetCheck() == wl::TCheckBox::BF_CHECKED;
    SYSTEMTIME t{};
    startTime_->GetTime(t);
    // Seconds since midnight, the unit CreateQuickFault splits again; the picker's date is not
    // used.
    c.startTimeOfDay = t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    // With no manager there is nothing to create the fault in, so the dialog ends as if closed.
    if (facade == nullptr) {
      Destroy(kClose);
      return;
    }
    const QuickEntryResult r = CreateQuickFault(facade->Manager(), object_, unit_, c, static_cast<int32_t>(SimSecond()));
    if (!r.box.empty()) {
      wl::MessageBox(GetHandle(), Ui(r.box.c_str()).c_str(), Ui(r.caption.c_str()).c_str(), wl::MB_OK);
      return;
    }
    Destroy(kCreate);
  }

  // The checked template's description, read again from the templates
  // file.
  void CmDetails() {
    std::string name;
    for (size_t i = 0; i < names_.size(); ++i)
      if (radios_[i]->GetCheck() == wl::TCheckBox::BF_CHECKED) name = names_[i];
    const std::string file = FaultLessonFile("шаблоны_неисправности");
    std::vector<std::string> lines;
    // With no template checked or no file, the description window still opens, but empty.
    if (!name.empty() && !file.empty()) lines = ExtractFaultTemplateFile(file, name);
    DetailedDialog details(this, std::move(lines));
    details.Execute();
  }
  void CmClose() { Destroy(kClose); }

  int32_t object_, unit_;
  std::string unitText_;
  bool objectMode_;
  QuickEntryTarget target_;
  wl::TTabControl* tabs_;
  wl::TComboBox* conditions_;
  wl::TComboBox* units_;
  wl::TComboBox* types_;
  wl::TComboBox* parameters_;
  wl::TEdit* number_;
  wl::TEdit* value_;
  wl::TUpDown* arrows_;
  wl::TCheckBox* startNow_;
  wl::TDateTimePicker* startTime_;
  std::vector<wl::TRadioButton*> radios_;
  std::vector<std::string> names_;
  std::vector<QuickCriterionRow> rows_;
};

DEFINE_RESPONSE_TABLE1(ExpressDialog, TRpcDialog, wl::EvCommand(kCreate, &ExpressDialog::CmCreate),
                       wl::EvCommand(kClose, &ExpressDialog::CmClose),
                       wl::EvCommand(kDetails, &ExpressDialog::CmDetails),
                       wl::EvCommand(kStartNow, &ExpressDialog::StartNowClicked),
                       wl::EvMessage(wl::WM_VSCROLL, &ExpressDialog::EvValueArrows),
                       wl::EvChildNotify(kUnitSelection, wl::CBN_SELCHANGE, &ExpressDialog::UnitSelectionChanged),
                       wl::EvChildNotify(kParameterBox, wl::CBN_SELCHANGE, &ExpressDialog::ParameterChanged),
                       wl::EvChildNotify(kTabs, wl::TCN_SELCHANGE, &ExpressDialog::FillTemplates));

}  // namespace

// A unit of 0 opens the dialog on the object, with both tabs. With a unit given the object still
// matters: it supplies the station in the heading and is the object of the fault created.
void RunExpressDialog(wl::TWindow* parent, uint32_t objectId, uint32_t unit) {
  ExpressDialog dialog(parent, static_cast<int32_t>(objectId), static_cast<int32_t>(unit));
  dialog.Execute();
}
