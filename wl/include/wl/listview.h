#pragma once
// Common controls of dialogs: the report-style list view (columns, rows
// with item data and a small image, single selection, sorting by a column)
// and the track bar. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/dialog.h"

namespace wl {

// Notification codes sent to the parent as WM_COMMAND (control id, code).
enum : unsigned {
  LVN_SELCHANGE = 1,     // the selected row changed (or none is selected)
  LVN_DBLCLK = 2,
  TBN_POSCHANGED = 1,    // the track bar's position moved
};

class TListView : public TControl {
 public:
  TListView(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TListView(TWindow* parent, int resourceId, TModule* module = nullptr);

  // -1 when the control has no window.
  int InsertColumn(int index, const std::string& headerUtf8, int widthPixels);
  int GetColumnCount() const;
  std::string GetColumnHeader(int column) const;
  // A row at `index` (-1: at the end) with the text of column 0; its index.
  int InsertItem(int index, const std::string& textUtf8, int image = -1);
  bool SetItemText(int item, int column, const std::string& textUtf8);
  std::string GetItemText(int item, int column) const;
  bool SetItemImage(int item, int image);
  int GetItemImage(int item) const;  // -1: none
  bool SetItemData(int item, intptr_t data);
  intptr_t GetItemData(int item) const;
  bool DeleteItem(int item);
  void DeleteAllItems();
  int GetItemCount() const;
  // -1: none.
  int GetSelectedIndex() const;
  bool SetSelectedIndex(int item);  // -1 clears the selection
  // Sorts the rows by the text of `column`, ascending or not; the images of
  // the rows' sort indicator are the header's.
  void SortByColumn(int column, bool ascending);

 protected:
  void MakeWidget() override;
};

// A list box that reports a context-menu request to its parent: WM_NOTIFY
// with a TMenuListNotify record, for a right click on the selected item
// (the pointer's screen position) or the context-menu key while an item is
// selected (the top-left corner of that item, on the screen).
enum : int { LBN_CONTEXTMENU = 1025 };
struct TMenuListNotify {
  NMHDR hdr;
  int32_t item = -1;
  int32_t x = 0, y = 0;
};

class TMenuListBox : public TListBox {
 public:
  TMenuListBox(TWindow* parent, int resourceId, TModule* module = nullptr) : TListBox(parent, resourceId, module) {}
 protected:
  void MakeWidget() override;
};

class TTrackBar : public TControl {
 public:
  TTrackBar(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TTrackBar(TWindow* parent, int resourceId, TModule* module = nullptr);
  void SetRange(int min, int max);
  void GetRange(int& min, int& max) const;
  void SetPosition(int pos);
  int GetPosition() const;

 protected:
  void MakeWidget() override;
};

}  // namespace wl
