#pragma once
// The tree control (template class "SysTreeView32"): items in levels, each
// with a text, a data value and two images of an image list (one shown
// while the item is not selected, one while it is). Expanding or
// collapsing an item by the user (click on its button, double click, keys)
// and every change of the selection are told to the parent as WM_NOTIFY
// with an NMTREEVIEW record (wParam the control's id); as with the system's
// tree, the program's own Expand is not told.
// Texts are UTF-8.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "wl/dialog.h"

namespace wl {

// An item of a tree; 0 is none. Handles stay valid until their item is
// deleted and are never reused by the same control.
using HTREEITEM = uintptr_t;
inline constexpr HTREEITEM TVI_ROOT = 0;

// Notification codes of WM_NOTIFY.
inline constexpr int TVN_SELCHANGED = -402;
inline constexpr int TVN_ITEMEXPANDED = -406;
// A left click on the tree: an NMTREEVIEW whose itemNew is the item under
// the mouse (hItem 0: none) and whose action is where it was hit.
inline constexpr int NM_CLICK = -2;
// A left double click on the tree, told as NM_CLICK is (before the item is
// expanded or collapsed).
inline constexpr int NM_DBLCLK = -3;
// A key pressed in the tree: an NMTREEVIEW whose action is the virtual key
// and whose itemNew is the caret item. A non-zero answer of the parent
// takes the key (no default processing).
inline constexpr int TVN_KEYDOWN = -412;
enum : unsigned { TVHT_NOWHERE = 0x1, TVHT_ONITEMICON = 0x2, TVHT_ONITEMLABEL = 0x4 };
// The keys the tree tells (others go their default way untold).
enum : unsigned { VK_SPACE = 0x20 };

// How Expand acts, and the action an NMTREEVIEW of TVN_ITEMEXPANDED names.
enum : unsigned { TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3 };
// The selection's kind for SelectItem.
enum : unsigned { TVGN_CARET = 0x9 };

struct TVITEM {
  HTREEITEM hItem = 0;
  int iImage = -1;
  int iSelectedImage = -1;
  intptr_t lParam = 0;  // the item's data
};

// The record of TVN_SELCHANGED (itemOld: the item left, itemNew: the one
// selected) and TVN_ITEMEXPANDED (itemNew: the item, action TVE_EXPAND or
// TVE_COLLAPSE).
struct NMTREEVIEW {
  NMHDR hdr;
  unsigned action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
};

// A list of images of one size, made to grow by `grow` images at a time.
// The pictures come from files, or from the language pack's pictures of a
// module by id.
class TImageList {
 public:
  TImageList(int cx, int cy, int initialCount = 0, int grow = 4);
  ~TImageList();
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  // Adds the picture of a file (UTF-8 path) scaled to the list's size; a
  // file that is missing or no picture adds an empty image. The new image's
  // index.
  int AddFile(const std::string& pathUtf8);
  // Adds the picture `id` of the module's language pack (empty when the
  // pack names none).
  int AddPicture(TModule* module, unsigned id);
  // Adds the icon `id` of the module's language pack (empty when none).
  int AddIcon(TModule* module, unsigned id);
  int GetImageCount() const;
  bool IsEmptyImage(int index) const;
  int Width() const { return cx_; }
  int Height() const { return cy_; }

  struct Impl;
  Impl* GetImpl() const { return impl_.get(); }

 private:
  int cx_, cy_;
  std::unique_ptr<Impl> impl_;
};

class TTreeWindow : public TControl {
 public:
  TTreeWindow(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  // Bound to the control `resourceId` of the parent dialog's template.
  TTreeWindow(TWindow* parent, int resourceId, TModule* module = nullptr);

  // The list of the items' images; none shows no images. The list is the
  // caller's and must outlive the control's use of it.
  void SetImageList(TImageList* images);
  TImageList* GetImageList() const { return images_; }

  // A new last child of `parent` (TVI_ROOT: a top-level item); 0 when the
  // control has no window or the parent is no item of it.
  HTREEITEM InsertItem(HTREEITEM parent, const std::string& textUtf8, intptr_t data = 0, int image = -1,
                       int selectedImage = -1);
  // The same as the first child (`first`) or the last.
  HTREEITEM InsertItemAt(HTREEITEM parent, bool first, const std::string& textUtf8, intptr_t data = 0, int image = -1,
                         int selectedImage = -1);
  bool DeleteItem(HTREEITEM item);  // with its children
  void DeleteAllItems();
  int GetCount() const;  // all items, at every level

  std::string GetItemText(HTREEITEM item) const;
  bool SetItemText(HTREEITEM item, const std::string& textUtf8);
  // Reads the item's image, selected image and data into `item` (its hItem
  // names the item); false when it is no item of this tree.
  bool GetItem(TVITEM& item) const;
  bool SetItemImage(HTREEITEM item, int image, int selectedImage);
  intptr_t GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, intptr_t data);

  HTREEITEM GetRoot() const;  // the first top-level item
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetChild(HTREEITEM item) const;  // the first child
  HTREEITEM GetNextSibling(HTREEITEM item) const;

  // TVGN_CARET: the item becomes the selected one (0 clears the selection),
  // its ancestors expanded so that it shows.
  bool SelectItem(HTREEITEM item, unsigned how = TVGN_CARET);
  HTREEITEM GetSelection() const;
  // Expands, collapses or toggles an item with children; not told to the
  // parent.
  bool Expand(HTREEITEM item, unsigned how);
  bool IsExpanded(HTREEITEM item) const;

 protected:
  void MakeWidget() override;

 private:
  friend struct TreeAccess;
  TImageList* images_ = nullptr;
  // The items by handle; the widget owns them.
  std::unordered_map<HTREEITEM, void*> items_;
  HTREEITEM nextHandle_ = 1;
  HTREEITEM selected_ = 0;  // the selected item as last told
};

namespace testing {

// A left click on an item's text, given at once to the toolkit as the
// mouse gives it; false when it is no shown item of the tree.
bool ClickTreeItem(TTreeWindow& tree, HTREEITEM item);
// A double click on an item's text (which expands or collapses it).
bool DoubleClickTreeItem(TTreeWindow& tree, HTREEITEM item);
// A left click on an item's picture.
bool ClickTreeItemPicture(TTreeWindow& tree, HTREEITEM item);
// The space bar pressed in the tree (the only key it tells).
bool PressTreeKey(TTreeWindow& tree, unsigned virtualKey);
// The image an item shows now (its selected image while it is selected);
// -1 for none.
int ShownTreeImage(TTreeWindow& tree, HTREEITEM item);

}  // namespace testing

}  // namespace wl
