#pragma once
// The texts of the main menu at run time: the station items with their
// accelerator hints, the operations that find, enable and delete items,
// and the merge that copies the texts of another language onto the live
// menu.
//
// Identifiers follow one convention: a pop-up carries an identifier one
// less than a command it stands for. Two ranges are built at run time and
// matched by a representative: the station windows by the first of them,
// the outside programs' reports by the first text report. Wide texts are UTF-16; items keep UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "vel/CommandIds.h"
#include "wl/menu.h"

using MenuLevel = std::vector<wl::TMenuItem>;

// The sub-menu of the first item with the identifier; none for a plain
// command or when no item has it.
MenuLevel* FindMenuOfCommand(MenuLevel& menu, unsigned id);
// Position of the first item with the identifier, -1 when none.
int IndexOfCommand(const MenuLevel& menu, unsigned id);
// Removes the pop-up for command `id` (identifier id - 1) from this level;
// when this level has none, every pop-up whose identifier + 1 is `id`,
// looking into the other pop-ups as well.
void DeleteMenuCommand(MenuLevel& menu, unsigned id);
// The wide text of an item; empty out of range.
std::u16string MenuItemText(const MenuLevel& menu, int position);
void AppendMenuTextW(MenuLevel& menu, unsigned id, const std::u16string& text);
void InsertMenuTextW(MenuLevel& menu, int position, unsigned id, const std::u16string& text);
MenuLevel* FindSubMenu(MenuLevel& menu, const std::u16string& text);
int IndexOfMenuText(const MenuLevel& menu, const std::u16string& text);
// 0 without a text; the negative position (-1) when the text is missing;
// otherwise the item is enabled or grayed and its position + 1 returned.
int EnableMenuItemByText(MenuLevel& menu, const std::u16string& text, bool enable);
// Removes the pop-up with that text; false when none.
bool DeleteSubMenuByText(MenuLevel& menu, const std::u16string& text);
// Removes the station-window pop-up from the main menu's pop-up of the
// station input.
void RemoveStationWindowSubmenu(wl::TMenu& menu);

// What a station's item shows of the station table (1251 texts).
struct StationItemFacts {
  int32_t code = 0;
  std::string displayName;   // of the code
  std::string shortName;
  bool codeShared = false;   // another shown station has the code
  std::string distinctName;  // when the code is shared
};
// The facts of station n from the station table.
StationItemFacts StationItemFactsOf(int32_t n);
// The wide text of a station's item at visible index k (0 ..): the display
// name (else the short name, else "???"), " {distinct name}" when the code
// is shared, " (%05d)" for codes outside 700-799, and the hint: a tab and
// "1".."0" for k < 10, "Shift+1".."Shift+0" for k < 20, none after.
std::u16string StationMenuItemText(const StationItemFacts& station, int32_t k);
// A station shown on this workstation: its number and its item's facts.
struct ShownStation {
  int32_t number = 0;
  StationItemFacts facts;
};
// The stations of the station table shown here, in their order.
std::vector<ShownStation> ShownStations();
// Puts one item per station into the station list pop-up (the pop-up
// titled "Станции"), before its fixed items; the station items it held are
// replaced.
void FillStationMenu(wl::TMenu& menu, const std::vector<ShownStation>& stations);
// The same with the stations shown here.
void FillStationMenu(wl::TMenu& menu);

// Copies the texts of `fresh` onto `live`, level by level. A live pop-up
// without a counterpart in `fresh` is an error: with `apply` false nothing
// is changed and the function only tells (the error text, 1251, in
// `error`), so that a pack that lacks a pop-up can be refused before any
// text is copied.
bool MergeMenuTexts(MenuLevel& live, const MenuLevel& fresh, bool apply, std::string* error);
