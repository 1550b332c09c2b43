#pragma once
// Common controls of dialogs: the report-style list view (columns, rows
// with item data and a small image, single selection, sorting by a column)
// and the track bar. Texts are UTF-8.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wl/dialog.h"

namespace wl {

// Notification codes sent to the parent as WM_COMMAND (control id, code).
enum : unsigned {
  LVN_SELCHANGE = 1,     // the selected row changed (or none is selected)
  LVN_DBLCLK = 2,
  LVN_COLUMNCLICK = 3,   // a column's header was clicked (ClickedColumn)
  LVN_CLICK = 4,         // a row was clicked once (ClickedColumn: the cell's column)
  LVN_KEYDOWN = 5,       // a key was pressed in the list (PressedKey); a non-zero answer takes it
  LVN_CHECKCHANGED = 6,  // the user switched a row's check box (ClickedRow)
  TBN_POSCHANGED = 1,    // the track bar's position moved
  TCN_SELCHANGE = 1,     // the tab control's current tab changed
};

// The comparison of two rows by their item data for TListView::SortItems:
// negative when the first sorts before the second, 0 when equal.
class TLwComparator {
 public:
  virtual ~TLwComparator() = default;
  virtual int Compare(intptr_t itemData1, intptr_t itemData2, intptr_t lParam) const = 0;
};

class TListView : public TControl {
 public:
  TListView(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TListView(TWindow* parent, int resourceId, TModule* module = nullptr);

  // -1 when the control has no window.
  int InsertColumn(int index, const std::string& headerUtf8, int widthPixels);
  int GetColumnCount() const;
  std::string GetColumnHeader(int column) const;
  // Drops the columns from `first` on, with their cells.
  void DeleteColumnsFrom(int first);
  // A row at `index` (-1: at the end) with the text of column 0; its index.
  int InsertItem(int index, const std::string& textUtf8, int image = -1);
  bool SetItemText(int item, int column, const std::string& textUtf8);
  std::string GetItemText(int item, int column) const;
  // The rows' small images (16 x 16), image i from file i (UTF-8 paths; a
  // file that is missing or no picture gives an empty image); the number
  // of pictures loaded.
  int SetSmallImages(const std::vector<std::string>& filesUtf8);
  // The same from one picture cut into images `imageWidth` pixels wide,
  // from the left; pixels of `maskColor` (a Windows colour value) are see
  // through. The number of images; 0 for a missing file or a width below 1.
  int SetImageStrip(const std::string& fileUtf8, int imageWidth, uint32_t maskColor);
  bool SetItemImage(int item, int image);
  int GetItemImage(int item) const;  // -1: none
  // A cell's image from the same images (column 0: the row's image); -1
  // for a cell without one or no such cell.
  bool SetSubItemImage(int item, int column, int image);
  int GetSubItemImage(int item, int column) const;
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
  // Sorts the rows by the comparator over their item data (equal rows keep
  // their order); the selected rows stay selected.
  void SortItems(const TLwComparator& comparator, intptr_t lParam);
  // The header's order: entry i is the column shown at place i.
  std::vector<int> GetColumnOrder() const;
  bool SetColumnOrder(const std::vector<int>& order);
  int GetColumnWidth(int column) const;
  bool SetColumnWidth(int column, int widthPixels);
  // A cell's rectangle in the list's client area; a column below 0 gives
  // the row's.
  bool GetCellRect(int row, int column, TRect& rect) const;
  bool IsItemSelected(int item) const;
  bool SetItemSelected(int item, bool on);
  bool EnsureVisible(int item);
  // Several rows may be selected at once (with Ctrl and Shift, or
  // SetItemSelected); off by default.
  void SetMultipleSelection(bool on);
  int GetSelectedCount() const;
  // The column of the last header click or row click, and the row of the
  // last row click; -1 before any.
  int ClickedColumn() const;
  int ClickedRow() const;
  // The x (client area) of the last press or double click of the mouse;
  // -1 before any.
  int ClickedX() const;
  // The key of the last LVN_KEYDOWN (the virtual-key code of letters,
  // digits, space and Insert) and whether Ctrl was held; 0 before any.
  unsigned PressedKey() const;
  bool PressedWithControl() const;
  // A row's background as a Windows colour value (red in the low byte);
  // kDefaultColor gives the list's own background back.
  enum : uint32_t { kDefaultColor = 0xFF000000u };
  bool SetItemBackground(int item, uint32_t color);
  uint32_t GetItemBackground(int item) const;
  // A check box before each row's text, which the user switches with a
  // click (a report view's check-box style); off by default. Rows inserted
  // after it is on start unchecked.
  void SetCheckBoxes(bool on);
  bool SetItemChecked(int item, bool on);
  bool IsItemChecked(int item) const;
  // The row shown at the top (-1: none), and how many rows the client area
  // shows whole (0 when a row has no height).
  int GetTopIndex() const;
  int CountPerPage() const;
  // Tells the parent when the rows scroll: WM_VSCROLL with SB_THUMBPOSITION
  // and the new top row in wParam's high word, the list's handle in lParam.
  // Off by default; set before the list is created.
  void SetScrollNotify(bool on) { scrollNotify_ = on; }

 protected:
  void MakeWidget() override;

 private:
  bool scrollNotify_ = false;
};

// The list view of the program's tables: grid lines, full-row selection
// and movable columns, an arrow in the header of the sorted column, a
// column layout kept per list under HKCU "SOFTWARE\Ambrin\VEL" + the list's
// name ("ColumnOrder", "ColumnWidth": 32-bit integers), and an editor of
// numeric cells (control 1312) laid over the cell being edited.
class TListWindowEx : public TListView {
 public:
  TListWindowEx(TWindow* parent, int id, int x, int y, int w, int h, const std::string& registryName,
                int columnCount, TModule* module = nullptr);
  TListWindowEx(TWindow* parent, int resourceId, TModule* module, const std::string& registryName, int columnCount);

  enum : int { kCellEditorId = 1312 };
  void SetRegistryName(const std::string& name);
  const std::string& RegistryKey() const { return registryKey_; }
  // The arrow in the header of `column` (ascending unless the list sorts
  // descending), or none.
  void SetSortImage(int column, bool on);
  void ClearSortImages();
  // -1: none; 0: the ascending arrow, 1: the descending one.
  int SortImageOf(int column) const;
  void SetSortDescending(bool descending) { descending_ = descending; }
  // The layout of the first `columnCount` columns' widths and the order
  // of all header columns.
  void LoadColumns();
  void SaveColumns();
  bool GetItemDataOf(int row, intptr_t& data) const;
  // Editing: the cell's text goes into the editor over the cell. Starting
  // another cell writes the edited one back (a number not 0 as decimal
  // text, 0 as a blank); ending the edit (also when the editor loses the
  // focus) writes a number of 1 or more, any other value as a blank.
  void StartCellEdit(int row, int column);
  void EndCellEdit();
  // A point (client area) on a cell other than the first column's starts
  // editing it; false when it hits no row.
  bool EditCellAt(TPoint at);
  // The cell being edited (-1, -1: none) and its editor.
  int EditedRow() const { return editRow_; }
  int EditedColumn() const { return editColumn_; }
  TEdit& CellEditor() const { return *editor_; }

 protected:
  void SetupWindow() override;

 private:
  void WriteBack(bool onlyPositive);
  std::string registryKey_;
  int columnCount_;
  TEdit* editor_;  // a child: the window deletes it
  int editRow_ = -1, editColumn_ = -1;
  bool descending_ = false;
  std::vector<int> sortImages_;
};

// A report-style list view that holds only its number of rows (an
// owner-data list): the texts of a cell are asked for when the cell comes
// into view, so a list of any length costs only the rows shown. Single
// selection of whole rows. Texts are UTF-8.
class TVirtualListView : public TControl {
 public:
  using TextSource = std::function<std::string(int row, int column)>;
  enum class Align { Left, Centre, Right };

  TVirtualListView(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TVirtualListView(TWindow* parent, int resourceId, TModule* module = nullptr);

  // Where the cells' texts come from; none gives empty cells.
  void SetTextSource(TextSource source);
  // -1 when the control has no window.
  int InsertColumn(int index, const std::string& headerUtf8, int widthPixels, Align align = Align::Left);
  int GetColumnCount() const;
  // The number of rows. Rows added at the end leave the rows on view where
  // they are; the texts of every row are asked for afresh.
  void SetItemCount(int count);
  int GetItemCount() const;
  void DeleteAllItems() { SetItemCount(0); }
  // The row shown at the top (-1: none), and how many rows the client area
  // shows whole.
  int GetTopIndex() const;
  int CountPerPage() const;
  bool EnsureVisible(int row);
  // The text the cell shows (asked of the source); empty outside the rows.
  std::string GetItemText(int row, int column) const;
  int GetSelectedIndex() const;  // -1: none

 protected:
  void MakeWidget() override;

 private:
  TextSource source_;
};

// A list view whose items may take several rows: an item's text is split
// into lines, one row each. Items lie in the control in item order; the
// first row of item i is the sum of the row counts of the items before it.
// Its column layout is kept under HKCU "SOFTWARE\Ambrin\VEL" + the
// list's name ("ColumnOrder", "ColumnWidth": 32-bit integers).
class TListViewSpec : public TListWindowEx {
 public:
  TListViewSpec(TWindow* parent, int resourceId, const std::string& registryName, int columnCount,
                TModule* module = nullptr);

  // "\r" becomes a blank; the text is cut at each "\n". An empty text is one
  // empty line; a text ending with "\n" has no empty last line.
  static std::vector<std::string> SplitLines(const std::string& text);
  // -1 for a negative item.
  int FirstRow(int item) const;
  // -1 when no item owns the row.
  int ItemOfRow(int row) const;
  int ItemCount() const { return static_cast<int>(rows_.size()); }
  // The item's lines as rows at the end; the new item's index.
  int AddItem(const std::string& textUtf8, int image = -1);
  // The item's lines as rows from the first row of item `at` on.
  int InsertItemAt(const std::string& textUtf8, int at, int image = -1);
  // Sets `column` of the item's rows to the text's lines (rows added at the
  // end when the item has fewer; surplus rows get empty texts); true when
  // every text was set.
  bool SetItemLines(int item, int column, const std::string& textUtf8);
  bool GetItemDataOf(int item, intptr_t& data) const;
  bool IsItemSel(int item) const;
  bool SetItemSel(int item, bool on);
  bool EnsureItemVisible(int item);
  void DeleteAll();

 private:
  std::vector<int> rows_;  // rows of each item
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

// A row of tabs; a change of the current tab tells the parent
// (TCN_SELCHANGE). Texts are UTF-8.
class TTabControl : public TControl {
 public:
  TTabControl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TTabControl(TWindow* parent, int resourceId, TModule* module = nullptr);
  // The tab's index; -1 when the control has no window.
  int Add(const std::string& textUtf8);
  int GetCount() const;
  int GetSel() const;  // -1: none
  // Makes the tab current without telling the parent.
  bool SetSel(int index);
  std::string GetText(int index) const;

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
