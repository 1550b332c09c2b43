// The pages of the train graph's property sheet: display, calculation,
// extract and common.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Hem/HemProperties.h"
#include "Hem/HemSpanNumbers.h"
#include "Hem/HemTime.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/timedbox.h"
#include "wl/updown.h"

namespace {

constexpr unsigned kShowTemplate = 50;
constexpr unsigned kCalcTemplate = 51;
constexpr unsigned kCommonTemplate = 53;
constexpr unsigned kExtractTemplate = 54;
// The pages' tab icons (pictures of the language pack).
constexpr unsigned kShowIcon = 120;
constexpr unsigned kCalcIcon = 121;
constexpr unsigned kCommonIcon = 10;
constexpr unsigned kExtractIcon = 197;

// A control's text as an integer: the C library's leading digits, 0 when
// none.
int EditNumber(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

// ---------------------------------------------------------------------------
// Display page

namespace {

constexpr int kSpanNumbersButton = 908;

// What one display mode does to options2. In each row the two masks do not overlap and together
// cover the same six mode bits, so picking a mode leaves nothing of the previous one. Keep this
// when adding a mode.
struct ModeRadio {
  int id;
  uint32_t sets, clears;
};
// Tested at apply in this order.
constexpr ModeRadio kModes[] = {
    {101, GID_MASTER | GID_SHOW, NORM_MASTER | NORM_SHOW | 0x20u | 0x40u},
    {102, NORM_MASTER | NORM_SHOW, GID_MASTER | GID_SHOW | 0x20u | 0x40u},
    {117, 0x20u | 0x40u, GID_MASTER | GID_SHOW | NORM_MASTER | NORM_SHOW},
    {103, GID_MASTER | GID_SHOW | NORM_SHOW, NORM_MASTER | 0x20u | 0x40u},
    {104, GID_SHOW | NORM_MASTER | NORM_SHOW, GID_MASTER | 0x20u | 0x40u},
};

// Ties a check box to its bit of options2. The constructor, SetupWindow and Apply all walk the
// table below, so a new row is created, filled and stored without further code.
struct ShowBox {
  int id;
  uint32_t bit;
};
// In the order apply writes them.
constexpr ShowBox kShowBoxes[] = {
    {118, 0x20u}, {127, PMT_SHOW}, {119, 0x80u}, {125, LENGHTCHECK}, {126, WEIGHTCHECK},
    {132, 0x20000u}, {133, 0x40000u}, {106, 0x80000u}, {108, 0x400000u}, {135, VISIBLE_PREDICT},
    {107, 0x200000u}, {131, DEVIA_PASS_SHOW}, {130, DEVIA_GRUZ_SHOW}, {128, COMLATE_PASS_SHOW},
    {129, COMLATE_GRUZ_SHOW},
};

}  // namespace

THemShowProperties::THemShowProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts)
    : HemSheetPage(sheet, graph, facts, kShowTemplate, kShowIcon) {
  for (const ModeRadio& m : kModes) new wl::TRadioButton(this, m.id);
  for (const ShowBox& b : kShowBoxes) new wl::TCheckBox(this, b.id);
  new wl::TButtonBorl(this, kSpanNumbersButton);
}

// The dialog runs to its end before the base handler is called. The base then marks the page
// modified, as for any click, so the next Apply does its full work.
wl::LRESULT THemShowProperties::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kSpanNumbersButton && control != wl::kNoHandle && notifyCode == 0) {
    CChooseThNumPeregon dialog(this, g_, facts_.stationName);
    dialog.Execute();
  }
  return HemSheetPage::EvCommand(id, control, notifyCode);
}

void THemShowProperties::SetupWindow() {
  HemSheetPage::SetupWindow();
  SetTimer(kTimerId, kTimerMs);
  const uint32_t f = g_.options2;
  // The radios are worked out from a few telling bits, not from the whole masks. GID_MASTER with
  // GID_SHOW alone gives 101; with NORM_SHOW added, 101 drops out and 103 is chosen.
  SetChecked(101, (f & GID_MASTER) && !(f & NORM_SHOW));
  SetChecked(102, (f & NORM_MASTER) && !(f & GID_SHOW));
  SetChecked(103, (f & GID_MASTER) && (f & NORM_SHOW));
  SetChecked(104, (f & GID_SHOW) && (f & NORM_MASTER));
  SetChecked(117, (f & 0x40u) && !(f & GID_SHOW));
  for (const ShowBox& b : kShowBoxes) SetChecked(b.id, (f & b.bit) != 0);
  // Unchecked as well as disabled, so the controls do not show a mode that is not available in the
  // simulator.
  if (facts_.simulator) {
    for (int id : {117, 118, 119}) {
      SetChecked(id, false);
      EnableControl(id, false);
    }
  }
  // Has to come before SetReady: the rules uncheck boxes, which should not count as a change by
  // the operator.
  EnablingRules();
  SetReady();
}

// The timer stops before the base takes the window down, so no tick can reach controls that are
// going away.
void THemShowProperties::CleanupWindow() {
  KillTimer(kTimerId);
  HemSheetPage::CleanupWindow();
}

// The forecast can be shown only when it is being calculated, there are run times to calculate
// with, and this workplace leads the graph.
bool THemShowProperties::ForecastShowable() const {
  return (g_.options & PREDICT) && !g_.runTimes.empty() && facts_.leadsGraph;
}

// Runs at setup and again at each timer tick, so the page follows data that arrives or goes while
// it is open. It clears bits in the live options2 at once, without waiting for Apply.
void THemShowProperties::EnablingRules() {
  uint32_t& f = g_.options2;
  const bool norm = g_.vNorm.Count() > 0;
  // Without normative threads, the modes and lateness boxes built on them cannot stay on: both the
  // controls and the bits are cleared.
  if (!norm) {
    SetChecked(104, false);
    SetChecked(102, false);
    SetChecked(128, false);
    SetChecked(129, false);
    f &= ~(NORM_MASTER | NORM_SHOW | COMLATE_PASS_SHOW | COMLATE_GRUZ_SHOW);
  }
  for (int id : {102, 103, 104, 128, 129}) EnableControl(id, norm);
  const bool runTimes = !g_.runTimes.empty();
  // The same rule for the boxes that need run times.
  if (!runTimes) {
    for (int id : {127, 131, 130}) SetChecked(id, false);
    f &= ~(PMT_SHOW | DEVIA_PASS_SHOW | DEVIA_GRUZ_SHOW);
  }
  for (int id : {127, 131, 130}) EnableControl(id, runTimes);
  // Box 135 is only disabled and never unchecked here, so the operator's choice survives; Apply
  // relies on that.
  EnableControl(135, ForecastShowable());
  EnableControl(107, (f & GID_SHOW) != 0);
}

void THemShowProperties::EvTimer(unsigned timerId) {
  if (timerId != kTimerId) {
    HemSheetPage::EvTimer(timerId);
    return;
  }
  // The general rules go first; the lines below then refine them by what is checked on the page
  // but not yet applied.
  EnablingRules();
  // Mode 117 and box 118 share bit 0x20. Apply writes the boxes after the mode, so an unchecked
  // 118 would take away a bit the mode had just set.
  if (Checked(117) && !Checked(118)) SetChecked(118, true);
  if (!facts_.simulator) EnableControl(119, Checked(118));
  // When the forecast cannot be shown, EnablingRules has already disabled the box and it must stay
  // so.
  if (ForecastShowable()) EnableControl(135, Checked(101));
  // EnablingRules judged box 107 by the applied GID_SHOW bit; this replaces that with the radio
  // chosen now, among the three modes that set GID_SHOW.
  EnableControl(107, Checked(101) || Checked(103) || Checked(104));
}

int THemShowProperties::Apply() {
  if (!Modified()) {
    MarkApplied();
    return wl::TPropertySheet::PSNRET_NOERROR;
  }
  uint32_t& f = g_.options2;
  // Kept so that the recomputations below run only for bits that this Apply turned on.
  const uint32_t before = f;
  // The first checked radio decides. If none is checked, the mode bits stay as they were.
  for (const ModeRadio& m : kModes) {
    if (!Checked(m.id)) continue;
    f = (f | m.sets) & ~m.clears;
    break;
  }
  for (const ShowBox& b : kShowBoxes) {
    // A disabled box counts as off, whatever it shows. Box 135 is the exception: the timer
    // disables it outside mode 101, and its choice has to outlast that.
    const bool on = b.id == 135 ? Checked(b.id) : ControlEnabled(b.id) && Checked(b.id);
    f = on ? (f | b.bit) : (f & ~b.bit);
  }
  if (facts_.recompute) {
    auto switchedOn = [&](uint32_t bit) { return !(before & bit) && (f & bit); };
    // The first argument is true for the PASS bits and false for the GRUZ ones; the second is true
    // for COMLATE and false for DEVIA.
    if (switchedOn(DEVIA_PASS_SHOW)) facts_.recompute(true, false);
    if (switchedOn(DEVIA_GRUZ_SHOW)) facts_.recompute(false, false);
    if (switchedOn(COMLATE_PASS_SHOW)) facts_.recompute(true, true);
    if (switchedOn(COMLATE_GRUZ_SHOW)) facts_.recompute(false, true);
  }
  if (!g_.SaveOptions()) LogError("Слова режимов графика не записаны в реестр");
  g_.ShowBoundAsoup();
  DebugTrace().PrintFmt("Свойства графика: show_flags 0x%X", unsigned(f));
  DebugTrace().Flush();
  // The normative threads of the time on view, when they are drawn or the
  // forecast runs on them.
  if (((f & NORM_SHOW) || (g_.options & PREDICT)) && g_.graphWindow && facts_.normReloaded) facts_.normReloaded();
  if (facts_.refreshWindows && g_.layoutWindow) facts_.refreshWindows();
  MarkApplied();
  return wl::TPropertySheet::PSNRET_NOERROR;
}

// ---------------------------------------------------------------------------
// Calculation page

namespace {

// Images 0 to 3 code two things. The lowest bit says whether the station is in the section, and
// the star marks a state differing from the stored one. Toggling 3 gives 2, shown as "-*";
// toggling again gives 3 and the star is gone.
std::string SectionText(int image) {
  switch (image) {
    case 3: return "+";
    case 1: return "+*";
    case 2: return "-*";
    default: return "";
  }
}

// 7 and 11 are marks read from the station rows, 5 and 9 the same marks given on the page and not
// yet applied, hence the star. The list takes UTF-8, unlike the stored section list with its
// single-byte marks.
std::string MarkText(int image) {
  switch (image) {
    case 7: return reinterpret_cast<const char*>(u8"Ч");
    case 5: return reinterpret_cast<const char*>(u8"Ч*");
    case 11: return reinterpret_cast<const char*>(u8"Н");
    case 9: return reinterpret_cast<const char*>(u8"Н*");
    default: return "";
  }
}

}  // namespace

THemCalcProperties::THemCalcProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts)
    : HemSheetPage(sheet, graph, facts, kCalcTemplate, kCalcIcon) {
  for (int id : {107, 108, 112, 120, 110}) new wl::TCheckBox(this, id);
  new wl::TButton(this, 908);
  list_ = new wl::TListView(this, 101);
}

// Fill sets check boxes, so SetReady follows it.
void THemCalcProperties::SetupWindow() {
  HemSheetPage::SetupWindow();
  list_->SetMultipleSelection(true);
  Fill();
  SetReady();
}

// Loads the page from the graph, at setup and again at the end of Apply. It also corrects options
// on the way where the workplace does not allow a mode, and each correction comes before the box
// that shows it is set.
void THemCalcProperties::Fill() {
  uint32_t& mode = g_.options;
  const bool gid = (g_.options2 & GID_SHOW) != 0;
  EnableControl(107, gid);
  EnableControl(112, gid);
  EnableControl(108, gid && !facts_.displayOnly && !g_.runTimes.empty() && facts_.leadsGraph);
  if (facts_.simulator) mode &= ~ASOUP_UPDATE;
  EnableControl(120, !facts_.simulator && gid);
  SetChecked(107, (mode & CALC_EXIST) != 0);
  // A workplace that does not lead the graph but is linked to a peer gets PREDICT switched on
  // here. Box 108 is disabled in that case, so it merely shows the state.
  if (!facts_.leadsGraph && facts_.peerLinkOn && !facts_.displayOnly) mode |= PREDICT;
  SetChecked(108, (mode & PREDICT) != 0);
  SetChecked(112, (g_.options2 & ACCOUNT_SHOW) != 0);
  SetChecked(120, (mode & ASOUP_UPDATE) != 0);
  // Button 908 is usable only while box 107 is both enabled and checked; EvCommand repeats this
  // rule when the box is clicked.
  EnableControl(908, ControlEnabled(107) && (mode & CALC_EXIST));
  // Automatic AUTO_STIKED is not left on where the peer or the simulator rules it out, so the bit
  // goes together with the control.
  if (facts_.peerBlocksJoin || facts_.simulator) {
    EnableControl(110, false);
    mode &= ~AUTO_STIKED;
  }
  SetChecked(110, gid && (mode & AUTO_STIKED));

  items_.clear();
  for (const HemStationRow& r : g_.stationRows) {
    // Only single-station rows are listed; span rows take their flag from these on Apply.
    if (r.SecondESR != 0 || r.FirstESR == 0) continue;
    // A station with several rows becomes one item that shows the flags of its first row. Apply
    // writes the item back to all of them.
    if (std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.station == r.FirstESR; })) continue;
    Item item;
    item.station = r.FirstESR;
    // Items start in the starless states: 3 or 0 for the section, 7, 11 or 0 for the mark.
    item.section = (r.flags & kRowInArea) ? 3 : 0;
    item.mark = (r.flags & kRowChMark) ? 7 : (r.flags & kRowNMark) ? 11 : 0;
    items_.push_back(item);
  }
  ShowItems();
}

void THemCalcProperties::ShowItems() {
  // Without a list window only items_ is kept. The methods below make the same test, so items_ is
  // the true state and the list just its picture.
  if (!list_->IsWindow()) return;
  list_->DeleteAllItems();
  // Apply fills the page again, so old columns have to go or each Apply would add three more.
  list_->DeleteColumnsFrom(0);
  list_->InsertColumn(0, WideToUtf8(ResourceText(kTextHemSectionColumn).wide), 20);
  list_->InsertColumn(1, "", 20);
  list_->InsertColumn(2, "", 20);
  int widest = 20;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    const std::string name = facts_.stationName ? facts_.stationName(item.station) : std::string("???");
    char text[128];
    std::snprintf(text, sizeof text, "%5d %s", int(item.station), name.c_str());
    // The other methods use an index in items_ as the row number, so rows must stay in the order
    // of items_; sorting the list would break toggling and marking.
    const int row = list_->InsertItem(static_cast<int>(i), text);
    list_->SetItemData(row, item.station);
    list_->SetItemText(row, 1, SectionText(item.section));
    list_->SetItemText(row, 2, MarkText(item.mark));
    // An estimate of 7 pixels per byte of text, never under 20: a text of 12 bytes asks for 84.
    widest = std::max(widest, static_cast<int>(std::strlen(text)) * 7);
  }
  list_->SetColumnWidth(0, widest);
}

int THemCalcProperties::SectionImage(int item) const {
  return item >= 0 && item < ItemCount() ? items_[size_t(item)].section : -1;
}
int THemCalcProperties::MarkImage(int item) const {
  return item >= 0 && item < ItemCount() ? items_[size_t(item)].mark : -1;
}

// A row number outside the list, such as -1 for a click beside the rows, is ignored. The page is
// marked modified even when a second toggle brings the old state back.
void THemCalcProperties::ToggleSection(int item) {
  if (item < 0 || item >= ItemCount()) return;
  Item& i = items_[size_t(item)];
  // Only images 0..3 change; the lowest bit says "in the section".
  if (i.section <= 3) i.section ^= 1;
  if (list_->IsWindow()) list_->SetItemText(item, 1, SectionText(i.section));
  MarkModified();
}

void THemCalcProperties::SetSelected(int item, bool on) {
  if (list_->IsWindow()) list_->SetItemSelected(item, on);
}

void THemCalcProperties::ToggleSelected() {
  for (int i = 0; i < ItemCount(); ++i)
    if (list_->IsWindow() && list_->IsItemSelected(i)) ToggleSection(i);
}

// A partial selection becomes a full one; only a full selection is cleared.
void THemCalcProperties::SelectAllOrNone() {
  if (!list_->IsWindow()) return;
  const bool all = list_->GetSelectedCount() == ItemCount();
  for (int i = 0; i < ItemCount(); ++i) list_->SetItemSelected(i, !all);
}

// Each mark has one holder. With item 2 showing 7, giving the first mark to item 4 sets item 2 to
// 0 and item 4 to 5. The other mark stays with its holder, unless that is this very item, whose
// mark is overwritten.
void THemCalcProperties::GiveMark(int item, bool chMark) {
  if (item < 0 || item >= ItemCount()) return;
  const int had[2] = {chMark ? 5 : 9, chMark ? 7 : 11};
  for (int i = 0; i < ItemCount(); ++i) {
    Item& other = items_[size_t(i)];
    // Both the stored and the newly given form are looked for, so repeated changes before Apply
    // leave no second holder.
    if (other.mark == had[0] || other.mark == had[1]) {
      other.mark = 0;
      if (list_->IsWindow()) list_->SetItemText(i, 2, MarkText(0));
    }
  }
  items_[size_t(item)].mark = had[0];
  if (list_->IsWindow()) list_->SetItemText(item, 2, MarkText(had[0]));
  // A mark given alone is a change the operator expects Apply to write.
  MarkModified();
}

wl::LRESULT THemCalcProperties::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (control == wl::kNoHandle && (id == kCmHemSectionChMark || id == kCmHemSectionNMark)) {
    // The menu commands act on the selected row. With no window the index is -1, which GiveMark
    // ignores.
    GiveMark(list_->IsWindow() ? list_->GetSelectedIndex() : -1, id == kCmHemSectionChMark);
    return 0;
  }
  // Notifications of the list end in this branch and do not reach the base handler, so merely
  // moving through the rows does not mark the page; the toggles do that themselves.
  if (static_cast<int>(id) == 101 && control != wl::kNoHandle) {
    // Space toggles the section of every selected row; Ctrl+A selects all
    // rows, or none when all are.
    if (notifyCode == wl::LVN_KEYDOWN) {
      if (list_->PressedKey() == ' ' && !list_->PressedWithControl()) {
        ToggleSelected();
        return 1;
      }
      if (list_->PressedKey() == 'A' && list_->PressedWithControl()) {
        SelectAllOrNone();
        return 1;
      }
      return 0;
    }
    // A double click toggles in whatever column it lands; a single click toggles only in the
    // section column, so a row can be selected by its name without being changed.
    if (notifyCode == wl::LVN_DBLCLK) ToggleSection(list_->ClickedRow());
    else if (notifyCode == wl::LVN_CLICK && list_->ClickedColumn() == 1) ToggleSection(list_->ClickedRow());
    return 0;
  }
  if (static_cast<int>(id) == 107 && control != wl::kNoHandle)
    EnableControl(908, ControlEnabled(107) && Checked(107));
  return HemSheetPage::EvCommand(id, control, notifyCode);
}

int THemCalcProperties::Apply() {
  if (Modified()) {
    uint32_t& mode = g_.options;
    // Stores one box in one bit. A disabled box clears its bit even if it is checked.
    auto take = [&](int id, uint32_t& word, uint32_t bit) {
      const bool on = ControlEnabled(id) && Checked(id);
      word = on ? (word | bit) : (word & ~bit);
    };
    take(120, mode, ASOUP_UPDATE);
    take(107, mode, CALC_EXIST);
    take(108, mode, PREDICT);
    // The forecast cannot stay visible when it is no longer calculated. This has to follow the
    // line that takes PREDICT.
    if (!(mode & PREDICT)) g_.options2 &= ~VISIBLE_PREDICT;
    take(112, g_.options2, ACCOUNT_SHOW);
    take(110, mode, AUTO_STIKED);
    if (!g_.SaveOptions()) LogError("Слова режимов графика не записаны в реестр");
    g_.ShowBoundAsoup();
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      // The loop does not stop at the first match, so all rows of a station get the same flags.
      for (HemStationRow& r : g_.stationRows) {
        if (r.SecondESR != 0 || r.FirstESR != it->station) continue;
        uint16_t flags = static_cast<uint16_t>(r.flags & ~(kRowInArea | kRowChMark | kRowNMark));
        // The starred and starless forms mean the same for the rows; the star exists only on the
        // page.
        if (it->section == 1 || it->section == 3) flags |= kRowInArea;
        if (it->mark == 5 || it->mark == 7) flags |= kRowChMark;
        if (it->mark == 9 || it->mark == 11) flags |= kRowNMark;
        r.flags = flags;
      }
    }
    // Spans are derived from the station flags just written. The list is then stored, and Fill
    // reads the rows back, which turns 1 into 3, 2 into 0, 5 into 7 and 9 into 11, so the stars
    // vanish.
    HemSectionSpansUpdate(g_.stationRows);
    HemSectionStationsWrite(g_);
    Fill();
    if (facts_.refreshWindows && (g_.layoutWindow || g_.graphWindow)) facts_.refreshWindows();
  }
  MarkApplied();
  return wl::TPropertySheet::PSNRET_NOERROR;
}

// ---------------------------------------------------------------------------
// Extract page

namespace {

// Ties a check box to a bit of an extract mask. Ids repeat neither within nor across the two
// tables, as all the boxes sit on one page.
struct ExtractBox {
  int id;
  uint32_t bit;
};
constexpr ExtractBox kRealBoxes[] = {{303, 0x1}, {304, 0x2}, {305, 0x4}, {111, 0x8}, {306, 0x10}, {307, 0x20},
                                     {308, 0x40}, {107, 0x100}, {108, 0x200}, {115, 0x400}, {120, 0x800}};
constexpr ExtractBox kNormBoxes[] = {{104, 0x1}, {105, 0x2}, {106, 0x4}, {118, 0x8}, {109, 0x10}, {110, 0x20}};
// The order matters: Apply takes the four numbers by position as real_from, real_to, norm_from and
// norm_to.
constexpr int kRangeEdits[] = {101, 102, 112, 113};
constexpr unsigned kNumberEditLimit = 20;  // 19 characters and the end

// A bound below 1 means none and is shown as an empty edit. An empty edit in turn reads as 0, so
// the two forms agree.
std::string RangeText(int32_t v) { return v < 1 ? std::string() : std::to_string(v); }

}  // namespace

THemExtractProperties::THemExtractProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts)
    : HemSheetPage(sheet, graph, facts, kExtractTemplate, kExtractIcon) {
  for (const ExtractBox& b : kRealBoxes) new wl::TCheckBox(this, b.id);
  for (const ExtractBox& b : kNormBoxes) new wl::TCheckBox(this, b.id);
  for (int id : kRangeEdits) new wl::TEdit(this, id, kNumberEditLimit);
}

void THemExtractProperties::SetupWindow() {
  HemSheetPage::SetupWindow();
  for (const ExtractBox& b : kRealBoxes) SetChecked(b.id, (g_.extract.real_mask & b.bit) != 0);
  for (const ExtractBox& b : kNormBoxes) SetChecked(b.id, (g_.extract.norm_mask & b.bit) != 0);
  SetEditText(101, RangeText(g_.extract.real_from));
  SetEditText(102, RangeText(g_.extract.real_to));
  SetEditText(112, RangeText(g_.extract.norm_from));
  SetEditText(113, RangeText(g_.extract.norm_to));
  SetReady();
}

wl::LRESULT THemExtractProperties::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // The base handler does not react to EN_CHANGE, so without this, typing a number would not count
  // as a change. The texts set in SetupWindow are ignored because the page is not ready yet.
  if (control != wl::kNoHandle && notifyCode == wl::EN_CHANGE &&
      std::find(std::begin(kRangeEdits), std::end(kRangeEdits), static_cast<int>(id)) != std::end(kRangeEdits))
    MarkModified();
  return HemSheetPage::EvCommand(id, control, notifyCode);
}

int THemExtractProperties::Apply() {
  if (Modified()) {
    // Starts from the current masks, so bits without a box, such as 0x80 of real_mask, pass
    // through unchanged.
    uint32_t real = g_.extract.real_mask, norm = g_.extract.norm_mask;
    for (const ExtractBox& b : kRealBoxes) real = Checked(b.id) ? (real | b.bit) : (real & ~b.bit);
    for (const ExtractBox& b : kNormBoxes) norm = Checked(b.id) ? (norm | b.bit) : (norm & ~b.bit);
    int32_t values[4];
    for (size_t i = 0; i < 4; ++i) {
      values[i] = EditNumber(EditText(kRangeEdits[i]));
      // Blanks the edit just as RangeText would show it: "abc" reads as 0 and disappears. Setting
      // the text can mark the page modified, which MarkApplied at the end takes back.
      if (values[i] <= 0) SetEditText(kRangeEdits[i], "");
    }
    g_.extract.real_mask = real;
    g_.extract.real_from = values[0];
    g_.extract.real_to = values[1];
    g_.extract.norm_mask = norm;
    g_.extract.norm_from = values[2];
    g_.extract.norm_to = values[3];
    if (facts_.refreshWindows && (g_.layoutWindow || g_.graphWindow)) facts_.refreshWindows();
  }
  MarkApplied();
  return wl::TPropertySheet::PSNRET_NOERROR;
}

// ---------------------------------------------------------------------------
// Common page

namespace {

constexpr unsigned kPostLimit = 17;  // 16 characters and the end
constexpr unsigned kHourLimit = 4;   // 3 characters and the end

bool PostWritten(const char* post) {
  if (ProfileWriteString("настройка", "Должность", post)) return true;
  LogError("Не удалось записать [настройка] Должность=%s", post);
  return false;
}

}  // namespace

THemCommonProperties::THemCommonProperties(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts)
    : HemSheetPage(sheet, graph, facts, kCommonTemplate, kCommonIcon),
      post12797_(ResourceText(kTextHemPostOther).narrow),
      post12798_(ResourceText(kTextHemPostDispatcher).narrow) {
  for (int id : {102, 103, 104, 111, 112}) new wl::TRadioButton(this, id);
  new wl::TCheckBox(this, 109);
  new wl::TEdit(this, 108, kPostLimit);
  auto* shift = new wl::TEdit(this, 106, kHourLimit);
  (new wl::TUpDown(this, 107))->SetBuddy(shift);
  new wl::TEdit(this, 113, kHourLimit);
  new wl::TUpDown(this, 114);
}

void THemCommonProperties::SetupWindow() {
  HemSheetPage::SetupWindow();
  const int shift = ProfileReadInt("настройка", "Смена", 8);
  // Brings a stored hour of 12 or more onto the 12-hour scale of the edit: 20 becomes 8, 12
  // becomes 0 and 23 becomes 11.
  SetEditText(106, std::to_string(shift < 12 ? shift : (shift - 12) % 12));
  char post[20] = {};
  // The dispatcher's text is the default, so a missing setting selects radio 102.
  ProfileReadString("настройка", "Должность", post12798_.c_str(), post, sizeof post);
  if (post12798_ == post) {
    SetChecked(102, true);
  } else if (post12797_ == post) {
    SetChecked(103, true);
  } else {
    // A text that equals neither ready-made post is the operator's own and goes into the edit.
    SetChecked(104, true);
    SetEditText(108, post);
  }
  SetChecked(109, (g_.options & 0x1000000u) != 0);
  const int32_t length = HemSheetSettings().hours;
  SetChecked(111, length == 12);
  // Any length other than 12 is shown as the long shift.
  SetChecked(112, length != 12);
  SetEditText(113, std::to_string(HemSheetSettings().startHour));
  if (auto* up = dynamic_cast<wl::TUpDown*>(ChildWithId(114))) up->SetRange(0, length - 1);
  if (auto* up = dynamic_cast<wl::TUpDown*>(ChildWithId(107))) up->SetRange(0, 11);
  SetReady();
}

// Folds the print start hour into the chosen length: 20 under a 12-hour shift becomes 8, while
// under 24 hours it stays. The up-down's range follows, as Apply refuses an hour beyond length -
// 1.
void THemCommonProperties::ShiftLengthChanged() {
  const int length = Checked(112) ? 24 : 12;
  int start = EditNumber(EditText(113));
  while (start > length - 1) start -= length;
  SetEditText(113, std::to_string(start));
  if (auto* up = dynamic_cast<wl::TUpDown*>(ChildWithId(114))) up->SetRange(0, length - 1);
}

wl::LRESULT THemCommonProperties::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (control != wl::kNoHandle) {
    const int c = static_cast<int>(id);
    // Typing a post selects the radio for an own text. The Ready test is needed because
    // SetupWindow fills this edit, and that must not move the radio.
    if (c == 108 && notifyCode == wl::EN_CHANGE && Ready()) {
      SetChecked(102, false);
      SetChecked(103, false);
      SetChecked(104, true);
      MarkModified();
    } else if ((c == 106 || c == 113) && notifyCode == wl::EN_CHANGE) {
      MarkModified();
    } else if ((c == 111 || c == 112) && notifyCode == 0 && Ready()) {
      // The base handler called below marks the page modified for this click.
      ShiftLengthChanged();
    }
  }
  return HemSheetPage::EvCommand(id, control, notifyCode);
}

// Keeps the operator on the page while the shift hour is outside 0 to 11. An unchanged page may
// always be left once the base agrees. Text without digits reads as 0 and passes; the print start
// hour is checked in Apply.
bool THemCommonProperties::OnKillActive() {
  if (!TPropertyPageLng::OnKillActive()) return false;
  if (!Modified()) return true;
  const int shift = EditNumber(EditText(106));
  if (shift >= 0 && shift <= 11) return true;
  TimedMessageBox(GetHandle(), ResourceText(kTextHemShiftStartRefused).narrow,
                  ResourceText(kTextHemShiftStartCaption).narrow, wl::MB_ICONERROR | wl::MB_TOPMOST, 15, wl::IDOK,
                  wl::IDOK);
  // The focus goes back to the edit that has to be corrected.
  if (wl::TWindow* e = ChildWithId(106)) e->SetFocus();
  return false;
}

int THemCommonProperties::Apply() {
  if (!Modified()) {
    MarkApplied();
    return wl::TPropertySheet::PSNRET_NOERROR;
  }
  // Both hours are checked before anything is written, so a refused apply
  // leaves every setting as it was.
  const int shift = EditNumber(EditText(106));
  if (shift < 0 || shift > 11) return wl::TPropertySheet::PSNRET_INVALID;
  const int length = Checked(111) ? 12 : 24;
  const int printStart = EditNumber(EditText(113));
  // The limit depends on the chosen length: 15 is refused for 12 hours and accepted for 24.
  if (printStart < 0 || printStart > length - 1) return wl::TPropertySheet::PSNRET_INVALID;

  const std::string shiftText = std::to_string(shift);
  if (!ProfileWriteString("настройка", "Смена", shiftText.c_str()))
    LogError("Не удалось записать [настройка] Смена=%s", shiftText.c_str());
  std::string post = Checked(102) ? post12798_ : Checked(103) ? post12797_ : EditText(108);
  // Cuts the ready-made posts as well as a typed one. SetupWindow recognises those by full
  // equality, so their resource texts have to fit in 16 bytes to be selected again.
  if (post.size() > kPostLimit - 1) post.resize(kPostLimit - 1);
  PostWritten(post.c_str());
  g_.options = Checked(109) ? (g_.options | 0x1000000u) : (g_.options & ~0x1000000u);
  // The running program gets the new values first; a failed write below is only logged, and the
  // values still hold for this run.
  HemSetPrintStartHour(printStart);
  HemSetShiftLength(length);
  if (!ProfileWriteInt("ГИД", "НачалоПечати", printStart)) LogError("Не удалось записать [ГИД] НачалоПечати=%d", printStart);
  // The key has the same name as the one written above but another meaning: in this section it is
  // the shift's length, in the other its starting hour.
  if (!ProfileWriteInt("ГИД", "Смена", length)) LogError("Не удалось записать [ГИД] Смена=%d", length);
  MarkApplied();
  return wl::TPropertySheet::PSNRET_NOERROR;
}
