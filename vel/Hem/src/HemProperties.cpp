// The train graph's property sheet, its page base and the own section's
// stations of [ГИД] "листДУ".
#include "Hem/HemProperties.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"

// ---------------------------------------------------------------------------
// The page base

HemSheetPage::HemSheetPage(wl::TPropertySheet* sheet, THemGlobal& graph, const HemSheetFacts& facts,
                           unsigned templateId, unsigned iconId)
    : TPropertyPageLng(sheet, templateId, nullptr, iconId), wl::TCommonPropertyPage(sheet), g_(graph), facts_(facts) {}

HemSheetPage::~HemSheetPage() = default;

// The library's handler runs first. Commands without a control handle, such as menu commands, do
// not mark the page; pages whose edits should count call MarkModified themselves, since EN_CHANGE
// is neither of the two codes.
wl::LRESULT HemSheetPage::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  const wl::LRESULT r = TPropertyPageLng::EvCommand(id, control, notifyCode);
  if (control != wl::kNoHandle && (notifyCode == 0 || notifyCode == 9)) MarkModified();
  return r;
}

// Ignored until the page has called SetReady, so filling the controls in SetupWindow does not pass
// for a change by the operator.
void HemSheetPage::MarkModified() {
  if (!Ready()) return;
  if (wl::TPropertySheet* s = Sheet()) s->SendMessage(wl::TPropertySheet::PSM_CHANGED, GetHandle());
  secondFlag = 1;
}

// Apply methods call this last, because setting control texts on the way can mark the page again.
void HemSheetPage::MarkApplied() {
  if (wl::TPropertySheet* s = Sheet()) s->SendMessage(wl::TPropertySheet::PSM_UNCHANGED, GetHandle());
  secondFlag = 0;
}

// Null when the id is absent or belongs to a control of another class; the callers test for it, so
// a missing box reads as unchecked and setting it does nothing.
wl::TCheckBox* HemSheetPage::Box(int id) { return dynamic_cast<wl::TCheckBox*>(ChildWithId(id)); }

bool HemSheetPage::Checked(int id) {
  wl::TCheckBox* b = Box(id);
  return b && b->GetCheck() == wl::TCheckBox::BF_CHECKED;
}

void HemSheetPage::SetChecked(int id, bool on) {
  if (wl::TCheckBox* b = Box(id)) b->SetCheck(on ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
}

void HemSheetPage::EnableControl(int id, bool on) {
  if (wl::TWindow* w = ChildWithId(id)) w->EnableWindow(on);
}

bool HemSheetPage::ControlEnabled(int id) {
  wl::TWindow* w = ChildWithId(id);
  return w && w->IsWindowEnabled();
}

// A missing edit gives the same empty text as a blank one, which the pages' number parsing turns
// into 0.
std::string HemSheetPage::EditText(int id) {
  auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(id));
  return e ? e->GetText() : std::string();
}

void HemSheetPage::SetEditText(int id, const std::string& text) {
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(id))) e->SetText(text.c_str());
}

// ---------------------------------------------------------------------------
// The sheet

THemProperties::THemProperties(wl::TWindow* parent, int startPage)
    : wl::TPropertySheet(parent, WideToUtf8(ResourceText(kTextHemPropertiesTitle).wide)) {
  SetStartPage(startPage);
}

void THemProperties::SetupWindow() {
  wl::TPropertySheet::SetupWindow();
  KeepWindowOnScreen(this);
}

int RunHemProperties(wl::TWindow* parent, int startPage, const HemSheetFacts& facts) {
  THemGlobal& g = HEM_global();
  // Declared before the pages: locals are destroyed in reverse order, so each page goes while the
  // sheet it points to still exists.
  THemProperties sheet(parent, startPage);
  // The pages belong to the sheet's run: made here in the sheet's order and
  // gone with it. The Latvian interface has no accounting categories page:
  // there the files page takes its index.
  THemShowProperties show(&sheet, g, facts);
  THemCalcProperties calc(&sheet, g, facts);
  THemExtractProperties extract(&sheet, g, facts);
  std::optional<TAccountCategories> categories;
  // The optional lets the page be made under a condition and still live until Execute returns; a
  // plain local inside the if would be gone before the sheet ran.
  if (!facts.latvian) categories.emplace(&sheet, g, facts);
  THemFilesProperties files(&sheet, g, facts);
  THemCommonProperties common(&sheet, g, facts);
  return sheet.Execute();
}

// ---------------------------------------------------------------------------
// The own section's stations

namespace {
// Station codes have at most six digits.
constexpr long long kMaxStationCode = 999999;
}  // namespace

// Derives the section flag of span rows from the station rows: a span is in the section when both
// its ends are. If 1200 and 1300 are flagged, the row 1200-1300 gets the flag, and it loses it
// once either station is out. Call this after any change to the station rows' flags.
void HemSectionSpansUpdate(std::vector<HemStationRow>& rows) {
  auto inSection = [&rows](int32_t station) {
    for (const HemStationRow& r : rows)
      if (r.SecondESR == 0 && r.FirstESR == station && r.FirstESR != 0 && (r.flags & kRowInArea)) return true;
    return false;
  };
  for (HemStationRow& r : rows) {
    // Station rows are the source and stay as they are. Rows without a first station fall through
    // and lose the flag.
    if (r.SecondESR == 0 && r.FirstESR != 0) continue;
    const bool both = r.FirstESR != 0 && r.SecondESR != 0 && inSection(r.FirstESR) && inSection(r.SecondESR);
    r.flags = static_cast<uint16_t>(both ? (r.flags | kRowInArea) : (r.flags & ~kRowInArea));
  }
}

// Builds the list that HemSectionStationsApply reads back. Station 1234 in the section gives
// "+1234 ,", with the first mark "+1234Ч,"; outside the section but marked with the second it
// gives "-1234Н,". Stations with neither flag nor mark are left out.
std::string HemSectionStationsText(const std::vector<HemStationRow>& rows) {
  std::string text;
  std::vector<int32_t> written;
  for (const HemStationRow& r : rows) {
    if (r.SecondESR != 0 || r.FirstESR == 0) continue;
    if (!(r.flags & (kRowInArea | kRowChMark | kRowNMark))) continue;
    // A station may have several rows; the first one that has a flag or mark speaks for it and the
    // rest are skipped.
    bool seen = false;
    for (int32_t w : written) seen = seen || w == r.FirstESR;
    if (seen) continue;
    written.push_back(r.FirstESR);
    // The mark is a single byte of code page 1251, the form in which the reader compares the last
    // byte of an entry.
    const char mark = (r.flags & kRowChMark) ? '\xD7' : (r.flags & kRowNMark) ? '\xCD' : ' ';
    // Room for a sign, ten digits, the mark, the comma and the end, so no 32-bit station number is
    // cut.
    char item[32];
    std::snprintf(item, sizeof item, "%+d%c,", (r.flags & kRowInArea) ? r.FirstESR : -r.FirstESR, mark);
    text += item;
  }
  return text;
}

bool HemSectionStationsWrite(const THemGlobal& g) {
  const std::string text = HemSectionStationsText(g.stationRows);
  if (ProfileWriteString("ГИД", "листДУ", text.c_str())) return true;
  LogError("Не удалось записать [ГИД] листДУ=%s", text.c_str());
  return false;
}

void HemSectionStationsApply(std::vector<HemStationRow>& rows, std::string_view text) {
  // No list means that everything is the own section. Span rows get the flag here too, so the span
  // update is not needed, and the marks stay as they were.
  if (text.empty()) {
    for (HemStationRow& r : rows) r.flags |= kRowInArea;
    return;
  }
  for (HemStationRow& r : rows) r.flags = static_cast<uint16_t>(r.flags & ~(kRowInArea | kRowChMark | kRowNMark));
  int32_t chStation = 0, nStation = 0;
  while (!text.empty()) {
    const size_t end = text.find(',');
    const std::string entry(text.substr(0, end));
    // The last entry needs no comma after it, and a trailing comma just ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (entry.empty()) continue;
    // The number is bounded to station codes; anything else names none.
    const long long value = std::strtoll(entry.c_str(), nullptr, 10);
    // strtoll saturates on overlong digits, so those fall outside the bounds as well. The bound
    // also lets the value be negated and narrowed without overflow. Text without digits gives 0,
    // which names no station.
    if (value < -kMaxStationCode || value > kMaxStationCode) continue;
    // The sign tells only whether the station is in the section: "-1234Н" leaves 1234 out of it
    // and still gives it the mark.
    const int32_t station = static_cast<int32_t>(value < 0 ? -value : value);
    if (value > 0)
      for (HemStationRow& r : rows)
        if (r.SecondESR == 0 && r.FirstESR == station) r.flags |= kRowInArea;
    const unsigned char last = static_cast<unsigned char>(entry.back());
    // 'Ч' 'ч' and 'Н' 'н' in code page 1251.
    if (last == 0xD7 || last == 0xF7) chStation = station;
    // A later entry with the same mark replaces an earlier one, so the last one in the text wins.
    if (last == 0xCD || last == 0xED) nStation = station;
  }
  // One station row carries each mark.
  bool chGiven = false, nGiven = false;
  // The section flag went to every row of a station, but a mark goes only to the first row, hence
  // the two given flags.
  for (HemStationRow& r : rows) {
    if (r.SecondESR != 0 || r.FirstESR == 0) continue;
    if (!chGiven && chStation != 0 && r.FirstESR == chStation) {
      r.flags |= kRowChMark;
      chGiven = true;
    }
    if (!nGiven && nStation != 0 && r.FirstESR == nStation) {
      r.flags |= kRowNMark;
      nGiven = true;
    }
  }
  // Comes last because the span rows were cleared above and depend on the finished station rows.
  HemSectionSpansUpdate(rows);
}

// Reads at most 512 characters. False means that no list was stored and that every row was
// therefore put in the section.
bool HemSectionStationsRead(THemGlobal& g) {
  char text[513] = {};
  ProfileReadString("ГИД", "листДУ", "", text, sizeof text);
  HemSectionStationsApply(g.stationRows, text);
  return text[0] != '\0';
}
