// Station items, menu operations and the merge of the menu texts.
#include "frame/MenuTexts.h"

#include <algorithm>
#include <cstdio>

#include "Se/StationIdentity.h"
#include "Station/StationShell.h"
#include "frame/MainFrame.h"
#include "platform/codepage.h"
#include "wl/lang.h"

using wl::TMenuItem;

namespace {

// TMenuItem keeps its text in UTF-8, while the functions here take and return UTF-16, so every
// text crosses this pair on its way in or out.
std::u16string Wide(const std::string& utf8) { return plat::Utf8ToUtf16(utf8); }
std::string Utf8(const std::u16string& wide) { return plat::Utf16ToUtf8(wide); }
std::u16string FromCp1251(const std::string& text) { return plat::ToUtf16(text, plat::CodePage::Cp1251); }

// The key by which a pop-up is matched: its identifier + 1, a run-time
// range by its representative.
unsigned PopupKey(unsigned id) {
  // A popup with id 499 has key 500, so its counterpart is the popup that directly holds command
  // 500.
  unsigned key = id + 1;
  if (key >= kCmOutsideReportFirst && key <= kCmOutsideReportLast) return kCmReportTra;
  if (key >= kCmStationWindowFirst && key <= kCmStationWindowLast) return kCmStationWindowFirst;
  return key;
}

// Looks at this level only and skips nested popups, so a command deeper down does not count as
// held.
bool HoldsCommand(const MenuLevel& level, unsigned id) {
  for (const TMenuItem& it : level)
    if (!it.separator && !it.IsPopup() && it.id == id) return true;
  return false;
}

}  // namespace

// The search stops at the first item with this id; if that is a plain command the result is null.
// Nested levels are not searched. The pointer refers into the menu's own storage and must not be
// kept across an insert or erase at this level.
MenuLevel* FindMenuOfCommand(MenuLevel& menu, unsigned id) {
  for (TMenuItem& it : menu)
    if (!it.separator && it.id == id) return it.IsPopup() ? &it.popup : nullptr;
  return nullptr;
}

int IndexOfCommand(const MenuLevel& menu, unsigned id) {
  for (size_t i = 0; i < menu.size(); ++i)
    if (!menu[i].separator && menu[i].id == id) return static_cast<int>(i);
  return -1;
}

// Here id is the popup's own id plus one: a popup with id 499 is deleted by passing 500. Plain
// commands are never removed.
void DeleteMenuCommand(MenuLevel& menu, unsigned id) {
  for (size_t i = 0; i < menu.size(); ++i)
    if (menu[i].IsPopup() && menu[i].id + 1 == id) {
      menu.erase(menu.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  // Reached only if this level had no match. The descent does not stop at a hit, so one matching
  // popup can go from each branch, and every popup visited is marked as a holder even if nothing
  // in it was deleted.
  for (TMenuItem& it : menu)
    if (it.IsPopup()) {
      DeleteMenuCommand(it.popup, id);
      it.popupHolder = true;
    }
}

std::u16string MenuItemText(const MenuLevel& menu, int position) {
  if (position < 0 || static_cast<size_t>(position) >= menu.size()) return {};
  return Wide(menu[static_cast<size_t>(position)].text);
}

void AppendMenuTextW(MenuLevel& menu, unsigned id, const std::u16string& text) {
  TMenuItem it;
  it.id = id;
  it.text = Utf8(text);
  menu.push_back(std::move(it));
}

void InsertMenuTextW(MenuLevel& menu, int position, unsigned id, const std::u16string& text) {
  TMenuItem it;
  it.id = id;
  it.text = Utf8(text);
  // A negative position or one past the end appends.
  size_t at = position < 0 || static_cast<size_t>(position) > menu.size() ? menu.size() : static_cast<size_t>(position);
  menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
}

MenuLevel* FindSubMenu(MenuLevel& menu, const std::u16string& text) {
  std::string utf8 = Utf8(text);
  for (TMenuItem& it : menu)
    if (it.IsPopup() && it.text == utf8) return &it.popup;
  return nullptr;
}

int IndexOfMenuText(const MenuLevel& menu, const std::u16string& text) {
  std::string utf8 = Utf8(text);
  // The whole text must match, including any key hint after a tab.
  for (size_t i = 0; i < menu.size(); ++i)
    if (!menu[i].separator && menu[i].text == utf8) return static_cast<int>(i);
  return -1;
}

// Returns 0 for an empty text, -1 if no item matches, else the one-based position: a hit at index
// 2 gives 3.
int EnableMenuItemByText(MenuLevel& menu, const std::u16string& text, bool enable) {
  if (text.empty()) return 0;
  int at = IndexOfMenuText(menu, text);
  if (at < 0) return -1;
  menu[static_cast<size_t>(at)].grayed = !enable;
  return at + 1;
}

bool DeleteSubMenuByText(MenuLevel& menu, const std::u16string& text) {
  std::string utf8 = Utf8(text);
  for (size_t i = 0; i < menu.size(); ++i)
    if (menu[i].IsPopup() && menu[i].text == utf8) {
      menu.erase(menu.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

void RemoveStationWindowSubmenu(wl::TMenu& menu) {
  if (MenuLevel* holder = FindMenuOfCommand(menu.Items(), kCmStationInput)) {
    DeleteMenuCommand(*holder, kCmStationWindowPopup);
    menu.Touch();
  }
}

StationItemFacts StationItemFactsOf(int32_t n) {
  StationItemFacts f;
  f.code = StationCode(n);
  f.displayName = StationDisplayName(f.code);
  f.shortName = StationShortName(n);
  f.codeShared = StationCodeShared(f.code);
  // The distinct name is filled only for a shared code, the same condition under which
  // StationMenuItemText reads it.
  if (f.codeShared) f.distinctName = StationDistinctName(n);
  return f;
}

std::u16string StationMenuItemText(const StationItemFacts& f, int32_t k) {
  const int32_t code = f.code;
  std::u16string text = FromCp1251(f.displayName);
  if (text.empty()) text = FromCp1251(f.shortName);
  if (text.empty()) text = u"???";
  if (f.codeShared) text += u" {" + FromCp1251(f.distinctName) + u"}";
  // Code 4210 adds " (04210)"; code 750 adds nothing.
  if (code < 700 || code > 799) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", code);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " (%s)", digits);
    text += FromCp1251(suffix);
  }
  static const char16_t kKeys[] = u"1234567890!@#$%^&*()";
  // k counts from zero: 0 shows "1", 9 shows "0", 10 shows "Shift+1", 19 shows "Shift+0", and
  // later stations get no hint.
  if (k >= 0 && k < 20) {
    text += u'\t';
    if (k < 10) text += kKeys[k];
    else text += std::u16string(u"Shift+") + kKeys[k - 10];
  }
  return text;
}

std::vector<ShownStation> ShownStations() {
  std::vector<ShownStation> shown;
  // The cap keeps kCmTrainGraphWindow + n from passing kCmStationWindowLast.
  const int32_t count = std::min<int32_t>(StationCount(), kCmStationWindowLast - kCmTrainGraphWindow);
  for (int32_t n = 1; n <= count; ++n)
    if (IsStationShown(n)) shown.push_back({n, StationItemFactsOf(n)});
  return shown;
}

void FillStationMenu(wl::TMenu& menu) { FillStationMenu(menu, ShownStations()); }

void FillStationMenu(wl::TMenu& menu, const std::vector<ShownStation>& stations) {
  TMenuItem* popup = menu.FindPopup(ResourceText(kTextPopupStations).narrow);
  if (!popup) return;
  MenuLevel& items = popup->popup;
  size_t at = 0;
  // Old station items go first, so refilling does not duplicate them. After an erase the next item
  // moves into index i, so i must not advance.
  for (size_t i = 0; i < items.size();) {
    if (!items[i].IsPopup() && items[i].id >= kCmStationWindowFirst && items[i].id <= kCmStationWindowLast) {
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      if (i < at) --at;
      continue;
    }
    ++i;
  }
  int32_t k = 0;
  for (const ShownStation& s : stations) {
    // A skipped station does not use up k, so the key hints stay consecutive. Stations are
    // inserted from the top, ahead of the items that remain.
    if (s.number < 1 || s.number > static_cast<int32_t>(kCmStationWindowLast - kCmTrainGraphWindow)) continue;
    InsertMenuTextW(items, static_cast<int>(at++), kCmTrainGraphWindow + static_cast<unsigned>(s.number),
                    StationMenuItemText(s.facts, k++));
  }
  popup->popupHolder = true;
  menu.Touch();
}

// With apply false nothing is changed and only the popups are checked. With apply true, a failure
// leaves the texts already merged in place, so a run with apply false first shows whether every
// popup has a match.
bool MergeMenuTexts(MenuLevel& live, const MenuLevel& fresh, bool apply, std::string* error) {
  for (TMenuItem& it : live) {
    if (it.separator && !it.IsPopup()) continue;
    if (it.IsPopup()) {
      unsigned key = PopupKey(it.id);
      const TMenuItem* match = nullptr;
      // The first fresh popup holding the key wins; titles are not compared, since they are what
      // may differ.
      for (const TMenuItem& f : fresh)
        if (f.IsPopup() && HoldsCommand(f.popup, key)) {
          match = &f;
          break;
        }
      if (!match) {
        if (error) {
          // Converting before cutting makes the limit 100 characters of one byte each, which keeps
          // the message within its buffer.
          std::string title = plat::FromUtf8(it.text, plat::CodePage::Cp1251).substr(0, 100);
          char text[300];
          std::snprintf(text, sizeof text, "Несоответствие описания подменю \"%s\"(id=%d)главного меню", title.c_str(),
                        static_cast<int>(key));
          *error = text;
        }
        return false;
      }
      // Nested popups are sought only inside the matched popup, not across the whole fresh menu.
      if (!MergeMenuTexts(it.popup, match->popup, apply, error)) return false;
      if (apply) it.text = Utf8(Wide(match->text).substr(0, 512));
      continue;
    }
    // A command without a counterpart keeps its text and is no error, unlike a popup.
    for (const TMenuItem& f : fresh)
      if (!f.separator && !f.IsPopup() && f.id == it.id) {
        // The cut is made on the UTF-16 form, so 512 counts UTF-16 units and not UTF-8 bytes.
        if (apply) it.text = Utf8(Wide(f.text).substr(0, 512));
        break;
      }
  }
  return true;
}
