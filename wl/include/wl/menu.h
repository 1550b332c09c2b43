#pragma once
// Menus: a tree of items in the form the packs describe, loaded by id from a
// module and then changed by the program (items removed, inserted, checked,
// given a check-mark picture). A frame shows its menu as the menu bar
// (TMDIFrame::SetMenu, DrawMenuBar); any window can show one pop-up of a
// menu at a screen point. Texts given and returned are narrow, in the
// interface code page. GUI thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "wl/langpack.h"
#include "wl/window.h"

namespace wl {

class TMenu {
 public:
  TMenu() = default;
  explicit TMenu(std::vector<TMenuItem> items) : items_(std::move(items)) {}

  // The menu `id` of the module's pack; none when it holds no such menu.
  static std::unique_ptr<TMenu> Load(const TModule* module, unsigned id);

  std::vector<TMenuItem>& Items() { return items_; }
  const std::vector<TMenuItem>& Items() const { return items_; }
  size_t GetMenuItemCount() const { return items_.size(); }

  // The first item (not a pop-up) of the command at any depth, or none.
  TMenuItem* FindCommand(unsigned id);
  // The item list that holds the command at any depth and its position
  // there; none when the command is not in the menu.
  std::vector<TMenuItem>* ListHolding(unsigned id, size_t* index);
  // Removes the first item of the command (RemoveMenu by command); with
  // `alsoNext` the item that follows it in its list goes too. False when
  // the command is not in the menu.
  bool RemoveCommand(unsigned id, bool alsoNext = false);
  // Removes every item of the command at any depth; returns how many went.
  int RemoveCommandEverywhere(unsigned id, bool alsoNext = false);
  // The pop-up item whose text equals `title`: among the top-level items
  // first, then at any depth. None when no pop-up has that text.
  TMenuItem* FindPopup(const char* title);
  // Removes the pop-up whose text equals `title` from the list that holds
  // it; false when none.
  bool RemovePopup(const char* title);
  // The pop-up item (innermost) that holds the command, or none.
  TMenuItem* PopupHolding(unsigned id);
  bool CheckCommand(unsigned id, bool checked);
  bool IsChecked(unsigned id);
  bool Contains(unsigned id) { return FindCommand(id) != nullptr; }

  // Changes count: the frame that shows the menu rebuilds its bar when the
  // count moved (the program calls DrawMenuBar after its changes).
  unsigned Changes() const { return changes_; }
  void Touch() { ++changes_; }

  // Items in the interface code page.
  static std::string ItemText(const TMenuItem& item);
  static TMenuItem MakeCommand(unsigned id, const char* text);
  static TMenuItem MakePopup(const char* text, std::vector<TMenuItem> items = {});
  static TMenuItem MakeSeparator();

  // A picture shown beside an item in place of the plain check mark, from
  // the pack's picture `resId` of `module` (none clears it).
  void SetCheckPicture(unsigned id, const TModule* module, unsigned resId);
  std::string CheckPicturePath(unsigned id) const;
  // The same from the pack's bitmap `resId` (a check-mark bitmap).
  void SetCheckBitmap(unsigned id, const TModule* module, unsigned resId);

 private:
  // The picture file beside item `id` (empty: the plain check mark).
  void SetCheckPath(unsigned id, const std::string& path);

  std::vector<TMenuItem> items_;
  std::vector<std::pair<unsigned, std::string>> checkPictures_;
  unsigned changes_ = 0;
};

// Shows the items of a pop-up at a screen point (modal, as a context menu);
// the chosen command is posted to `owner` as WM_COMMAND. Under the
// offscreen platform nothing can be chosen: the menu is built, then closed.
// Returns the command chosen, 0 for none. A non-zero `defaultId` makes that
// command the menu's default item.
unsigned TrackPopupMenu(const std::vector<TMenuItem>& items, TWindow& owner, TPoint screen, unsigned defaultId = 0);

// The pop-up TrackPopupMenu showed last, by a number that grows with each
// one shown (0: none yet), and whether it is still open: no command chosen,
// not dismissed, its owner still there. Closing it chooses nothing.
unsigned LastPopupMenu();
bool PopupMenuOpen(unsigned popup);
void ClosePopupMenu(unsigned popup);

}  // namespace wl
