// The report-style list view and the track bar.
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QIcon>
#include <QBitmap>
#include <QPixmap>
#include <QScrollBar>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include <cstdlib>
#include <cstring>
#include <numeric>

#include "impl.h"
#include "platform/registry.h"
#include "wl/listview.h"
#include "wl/scrollbar.h"
#include "wl/testing.h"

namespace wl {

namespace {

// Wraps Qt item views, tab bars and sliders as window controls that report to their parent by
// messages. Each MakeWidget creates the Qt widget and connects its signals to SendMessage calls;
// the other methods look the widget up again and return a neutral value when there is none.
// Details of the last click or key are stored as properties on the widget before the message goes
// out, so the parent can ask for them while handling it. On top of the plain list come cell
// editing with saved column layouts, and items that span several rows. The testing functions drive
// the same paths with made-up mouse events.
constexpr int kDataRole = Qt::UserRole;
// Holds an index into the list's small images. The index is stored apart from the icon, so the
// icons can be renewed when the images change.
constexpr int kImageRole = Qt::UserRole + 1;
// The check state last told to the parent (a change by the user differs).
constexpr int kToldCheckRole = Qt::UserRole + 2;
// The column of the last click on the header or on a row.
constexpr const char* kClickedColumn = "wlClickedColumn";
// Measured from the left edge of the viewport and kept for double clicks as well.
constexpr const char* kClickedX = "wlClickedX";
constexpr const char* kClickedRow = "wlClickedRow";
// Holds a virtual-key code, or 0 for a key that is not reported to the parent.
constexpr const char* kPressedKey = "wlPressedKey";
constexpr const char* kPressedControl = "wlPressedControl";

// Tells the list's parent of each key pressed in the list; a key the
// parent answers with a non-zero result goes no further.
// Keeps the x of the last mouse press in the list's client area, for the
// handlers that look where a row was hit.
class ListPressFilter : public QObject {
 public:
  explicit ListPressFilter(QObject* owner) : QObject(owner) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Qt sends the second press of a double click as its own event type, so both are watched. The
    // filter sits on the viewport, whose parent is the tree that carries the property.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
      if (QObject* tree = watched->parent()) tree->setProperty(kClickedX, static_cast<QMouseEvent*>(e)->position().toPoint().x());
    return QObject::eventFilter(watched, e);
  }
};

// Reports Insert, Space, digits and letters to the parent as LVN_KEYDOWN. Other keys, such as the
// arrows, go straight on to the list, after the stored key has been set to 0.
class ListKeyFilter : public QObject {
 public:
  ListKeyFilter(QObject* owner, wl::THandle parent, wl::THandle self, uint16_t id)
      : QObject(owner), parent_(parent), self_(self), id_(id) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    // Qt's codes of letters, digits and space are the virtual-key codes.
    const int k = key->key();
    // Qt's code for Insert differs from the virtual-key code, so it is translated separately.
    const bool insert = k == Qt::Key_Insert;
    const bool plain =
        insert || k == Qt::Key_Space || (k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z);
    // Stored before the message is sent: the parent reads the key through PressedKey while
    // handling it.
    watched->setProperty(kPressedKey, insert ? static_cast<int>(wl::VK_INSERT) : plain ? k : 0);
    watched->setProperty(kPressedControl, (key->modifiers() & Qt::ControlModifier) != 0);
    if (!plain) return QObject::eventFilter(watched, e);
    const wl::LRESULT taken = wl::SendMessage(parent_, wl::WM_COMMAND, wl::MakeWParam(id_, wl::LVN_KEYDOWN),
                                              static_cast<wl::LPARAM>(self_));
    // A key the parent has taken must not reach the list, which would otherwise use letters for
    // its own search.
    return taken != 0;
  }

 private:
  wl::THandle parent_, self_;
  uint16_t id_;
};

// Null until MakeWidget has run and after the widget is gone, which is why the methods below test
// it.
QTreeWidget* Tree(const TWindow* w) { return qobject_cast<QTreeWidget*>(w->Impl()->widget.data()); }

// The small images of a list view live on its widget.
constexpr const char* kSmallImages = "wlSmallImages";
// Whether rows show check boxes; new rows follow it too.
constexpr const char* kCheckBoxes = "wlCheckBoxes";

// Shows the item's image from the list's small images (none when the
// index has no image).
// A cell of another column shows one only when it was given an image.
void ShowImage(QTreeWidget* t, QTreeWidgetItem* item) {
  const QList<QIcon> images = t->property(kSmallImages).value<QList<QIcon>>();
  for (int column = 0; column < t->columnCount(); ++column) {
    const QVariant given = item->data(column, kImageRole);
    // For column 0 the test does not apply: there a missing index reads as 0 and shows the first
    // image.
    if (column > 0 && !given.isValid()) continue;
    const int image = given.toInt();
    // An index outside the list, such as -1, removes the icon.
    item->setData(column, Qt::DecorationRole,
                  image >= 0 && image < images.size() ? QVariant(images[image]) : QVariant());
  }
}
// The same lookup for the track bar, null under the same conditions.
QSlider* Slider(const TWindow* w) { return qobject_cast<QSlider*>(w->Impl()->widget.data()); }

}  // namespace

TListView::TListView(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {}

TListView::TListView(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

// The connections capture handles and the id by value, not this object. They have the tree as
// their context, so they end with it. The parent's handle and the control's id are those at the
// time of creation.
void TListView::MakeWidget() {
  auto* t = new QTreeWidget(OwnerWidget(GetParent()));
  t->setRootIsDecorated(false);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setUniformRowHeights(true);
  // A new tree has one column; the list starts with none, and InsertColumn adds them.
  t->setColumnCount(0);
  t->header()->setStretchLastSection(false);
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  // Sent for changes made by the program as well, except where a method blocks the tree's signals.
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [ph, self, id] {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_SELCHANGE), static_cast<LPARAM>(self));
  });
  t->viewport()->installEventFilter(new ListPressFilter(t));
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [t, ph, self, id](QTreeWidgetItem* item, int column) {
    // Column and row are stored first, so that ClickedColumn and ClickedRow are right when the
    // parent handles the message.
    t->setProperty(kClickedColumn, column);
    t->setProperty(kClickedRow, t->indexOfTopLevelItem(item));
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_DBLCLK), static_cast<LPARAM>(self));
  });
  QObject::connect(t, &QTreeWidget::itemClicked, t, [t, ph, self, id](QTreeWidgetItem* item, int column) {
    t->setProperty(kClickedColumn, column);
    t->setProperty(kClickedRow, t->indexOfTopLevelItem(item));
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_CLICK), static_cast<LPARAM>(self));
  });
  // Qt emits this signal for any change of an item, such as its text, colour or icon. Comparing
  // with the state last told singles out real changes of the check box.
  QObject::connect(t, &QTreeWidget::itemChanged, t, [t, ph, self, id](QTreeWidgetItem* item, int column) {
    if (column != 0 || !t->property(kCheckBoxes).toBool()) return;
    const bool checked = item->checkState(0) == Qt::Checked;
    if (item->data(0, kToldCheckRole).toBool() == checked) return;
    // Storing the new state emits the signal again. As it is stored before the message goes out,
    // the nested call finds both states equal and returns.
    item->setData(0, kToldCheckRole, checked);
    t->setProperty(kClickedRow, t->indexOfTopLevelItem(item));
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_CHECKCHANGED), static_cast<LPARAM>(self));
  });
  t->header()->setSectionsClickable(true);
  QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [t, ph, self, id](int column) {
    // A header click sets the column only; the stored row remains that of the last row click.
    t->setProperty(kClickedColumn, column);
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_COLUMNCLICK), static_cast<LPARAM>(self));
  });
  t->installEventFilter(new ListKeyFilter(t, ph, self, id));
  // Looked at just once, here, so the flag has to be set before the widget is made.
  if (scrollNotify_)
    QObject::connect(t->verticalScrollBar(), &QScrollBar::valueChanged, t, [t, ph, self](int) {
      // The message carries the index of the top row and not the scroll bar's value; an empty list
      // reports 0. The position travels in 16 bits.
      const int top = t->indexOfTopLevelItem(t->itemAt(0, 0));
      wl::SendMessage(ph, WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, static_cast<uint16_t>(top < 0 ? 0 : top)),
                      static_cast<LPARAM>(self));
    });
  Impl()->widget = t;
}

int TListView::GetTopIndex() const {
  QTreeWidget* t = Tree(this);
  // With no row at the top, indexOfTopLevelItem gets null and gives -1.
  return t ? t->indexOfTopLevelItem(t->itemAt(0, 0)) : -1;
}

// Counts the rows that fit completely: a viewport of 205 pixels with rows of 20 gives 10. The
// height of row 0 stands for all of them.
int TListView::CountPerPage() const {
  QTreeWidget* t = Tree(this);
  if (!t) return 0;
  // A list without rows measures a blank one.
  const bool blank = t->topLevelItemCount() == 0;
  if (blank) t->addTopLevelItem(new QTreeWidgetItem());
  const int rowHeight = t->sizeHintForRow(0);
  // Taking the row out hands its ownership over, so it has to be deleted here.
  if (blank) delete t->takeTopLevelItem(0);
  return rowHeight > 0 ? t->viewport()->height() / rowHeight : 0;
}

// Qt can only add columns at the end, so all labels are collected, the new one is put in its place
// and the whole set is written back. With "A" and "B", inserting "C" at 1 gives "A", "C", "B". An
// index out of range means the end.
int TListView::InsertColumn(int index, const std::string& headerUtf8, int widthPixels) {
  QTreeWidget* t = Tree(this);
  if (!t) return -1;
  const int count = t->columnCount();
  if (index < 0 || index > count) index = count;
  QStringList headers;
  for (int c = 0; c < count; ++c) headers << t->headerItem()->text(c);
  headers.insert(index, FromUtf8(headerUtf8));
  t->setColumnCount(count + 1);
  t->setHeaderLabels(headers);
  t->setColumnWidth(index, widthPixels);
  return index;
}

int TListView::GetColumnCount() const {
  QTreeWidget* t = Tree(this);
  return t ? t->columnCount() : 0;
}

// Keeps the columns before first, so 0 removes all of them. An index out of range changes nothing.
void TListView::DeleteColumnsFrom(int first) {
  QTreeWidget* t = Tree(this);
  if (t && first >= 0 && first < t->columnCount()) t->setColumnCount(first);
}

std::string TListView::GetColumnHeader(int column) const {
  QTreeWidget* t = Tree(this);
  if (!t || column < 0 || column >= t->columnCount()) return {};
  return t->headerItem()->text(column).toStdString();
}

// The row is completed before it joins the tree, so setting its values emits no change signals. An
// index out of range appends. Returns the row's final index, or -1 without a widget.
int TListView::InsertItem(int index, const std::string& textUtf8, int image) {
  QTreeWidget* t = Tree(this);
  if (!t) return -1;
  const int count = t->topLevelItemCount();
  if (index < 0 || index > count) index = count;
  auto* item = new QTreeWidgetItem();
  item->setText(0, FromUtf8(textUtf8));
  item->setData(0, kImageRole, image);
  // A defined value from the start, so that SortItems always has a number to pass to the
  // comparator.
  item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
  ShowImage(t, item);
  if (t->property(kCheckBoxes).toBool()) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The flag alone shows no box; Qt draws one only when a check state is set.
    item->setCheckState(0, Qt::Unchecked);
  }
  const QSignalBlocker quiet(t);
  t->insertTopLevelItem(index, item);
  return index;
}

void TListView::SetCheckBoxes(bool on) {
  QTreeWidget* t = Tree(this);
  if (!t) return;
  t->setProperty(kCheckBoxes, on);
  // Changing flags and states would otherwise run the itemChanged handler for each row.
  const QSignalBlocker quiet(t);
  for (int i = 0; i < t->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = t->topLevelItem(i);
    if (on) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Existing rows start unchecked again, even if the boxes were already on.
      item->setCheckState(0, Qt::Unchecked);
    } else {
      item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
      // Removing the flag only stops the user from changing the box; clearing the state takes it
      // off the screen.
      item->setData(0, Qt::CheckStateRole, QVariant());
    }
  }
}

bool TListView::SetItemChecked(int item, bool on) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i || !t->property(kCheckBoxes).toBool()) return false;
  i->setData(0, kToldCheckRole, on);
  i->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  return true;
}

bool TListView::IsItemChecked(int item) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  return i && t->property(kCheckBoxes).toBool() && i->checkState(0) == Qt::Checked;
}

// Each file keeps its position, and one that fails to load leaves an empty icon. With three files
// of which the second fails, index 2 is still the third file and the result is 2. The result is
// therefore not the length of the list.
int TListView::SetSmallImages(const std::vector<std::string>& filesUtf8) {
  QTreeWidget* t = Tree(this);
  if (!t) return 0;
  QList<QIcon> images;
  int loaded = 0;
  for (const std::string& f : filesUtf8) {
    QPixmap picture;
    if (!f.empty() && picture.load(FromUtf8(f))) ++loaded;
    images.push_back(picture.isNull() ? QIcon() : QIcon(picture));
  }
  t->setProperty(kSmallImages, QVariant::fromValue(images));
  t->setIconSize(QSize(16, 16));
  // Rows hold only indexes, so their icons have to be fetched anew from the new list.
  for (int i = 0; i < t->topLevelItemCount(); ++i) ShowImage(t, t->topLevelItem(i));
  return loaded;
}

// Cuts a strip into images of equal width and returns their number. If the file cannot be loaded,
// the result is 0 and the former images stay.
int TListView::SetImageStrip(const std::string& fileUtf8, int imageWidth, uint32_t maskColor) {
  QTreeWidget* t = Tree(this);
  QPixmap strip;
  if (!t || imageWidth < 1 || fileUtf8.empty() || !strip.load(FromUtf8(fileUtf8))) return 0;
  // The colour has red in its lowest byte: 0x0000FF is pure red.
  const QColor mask(static_cast<int>(maskColor & 0xFF), static_cast<int>((maskColor >> 8) & 0xFF),
                    static_cast<int>((maskColor >> 16) & 0xFF));
  // Pixels of this colour become transparent. Done before cutting, so each piece takes its part of
  // the mask along.
  strip.setMask(strip.createMaskFromColor(mask, Qt::MaskInColor));
  QList<QIcon> images;
  // An incomplete piece at the end is dropped: a strip of 50 pixels cut by 16 gives 3 images,
  // starting at 0, 16 and 32.
  for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth) images.push_back(QIcon(strip.copy(x, 0, imageWidth, strip.height())));
  t->setProperty(kSmallImages, QVariant::fromValue(images));
  t->setIconSize(QSize(imageWidth, strip.height()));
  for (int i = 0; i < t->topLevelItemCount(); ++i) ShowImage(t, t->topLevelItem(i));
  return static_cast<int>(images.size());
}

bool TListView::SetItemText(int item, int column, const std::string& textUtf8) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  // Qt would accept a column beyond the header and store the text unseen, so the range is checked
  // here.
  if (!i || column < 0 || column >= t->columnCount()) return false;
  i->setText(column, FromUtf8(textUtf8));
  return true;
}

std::string TListView::GetItemText(int item, int column) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  // A missing row gives the same empty text as an empty cell.
  return i ? i->text(column).toStdString() : std::string();
}

bool TListView::SetItemImage(int item, int image) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i) return false;
  i->setData(0, kImageRole, image);
  ShowImage(t, i);
  return true;
}

int TListView::GetItemImage(int item) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  // -1 means that the row does not exist, or that it was given -1 for no image.
  return i ? i->data(0, kImageRole).toInt() : -1;
}

// Once given an index, a cell of a further column takes part in ShowImage; before that its icon is
// left alone.
bool TListView::SetSubItemImage(int item, int column, int image) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i || column < 0 || column >= t->columnCount()) return false;
  i->setData(column, kImageRole, image);
  ShowImage(t, i);
  return true;
}

int TListView::GetSubItemImage(int item, int column) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i || column < 0 || column >= t->columnCount()) return -1;
  const QVariant given = i->data(column, kImageRole);
  // An unset value would convert to 0, which is a real image index; the validity test keeps the
  // two apart.
  return given.isValid() ? given.toInt() : -1;
}

bool TListView::SetItemData(int item, intptr_t data) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i) return false;
  i->setData(0, kDataRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

intptr_t TListView::GetItemData(int item) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  // 0 stands both for a missing row and for a row whose value is 0; callers that need the
  // difference check the row number first.
  return i ? static_cast<intptr_t>(i->data(0, kDataRole).toLongLong()) : 0;
}

// takeTopLevelItem passes the row to the caller, hence the delete. Rows below move up by one, so
// indexes held elsewhere change.
bool TListView::DeleteItem(int item) {
  QTreeWidget* t = Tree(this);
  if (!t || item < 0 || item >= t->topLevelItemCount()) return false;
  delete t->takeTopLevelItem(item);
  return true;
}

void TListView::DeleteAllItems() {
  if (QTreeWidget* t = Tree(this)) t->clear();
}

int TListView::GetItemCount() const {
  QTreeWidget* t = Tree(this);
  return t ? t->topLevelItemCount() : 0;
}

// With multiple selection this is the first item of Qt's selection list, which need not be the
// topmost row.
int TListView::GetSelectedIndex() const {
  QTreeWidget* t = Tree(this);
  if (!t) return -1;
  const QList<QTreeWidgetItem*> selected = t->selectedItems();
  return selected.isEmpty() ? -1 : t->indexOfTopLevelItem(selected.first());
}

// A negative index clears the selection and counts as success; a row that does not exist leaves
// the selection as it is. Signals are not blocked, so the parent hears LVN_SELCHANGE just as after
// a user's click.
bool TListView::SetSelectedIndex(int item) {
  QTreeWidget* t = Tree(this);
  if (!t) return false;
  if (item < 0) {
    t->clearSelection();
    return true;
  }
  QTreeWidgetItem* i = t->topLevelItem(item);
  if (!i) return false;
  t->clearSelection();
  i->setSelected(true);
  // Moves the keyboard position too; otherwise the arrow keys would continue from the former row.
  t->setCurrentItem(i);
  return true;
}

// This and the next two return -1 until the matching event has happened. They keep the last value
// afterwards, so they are meant to be read while the message is handled.
int TListView::ClickedColumn() const {
  QTreeWidget* t = Tree(this);
  const QVariant v = t ? t->property(kClickedColumn) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

int TListView::ClickedX() const {
  QTreeWidget* t = Tree(this);
  const QVariant v = t ? t->property(kClickedX) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

int TListView::ClickedRow() const {
  QTreeWidget* t = Tree(this);
  const QVariant v = t ? t->property(kClickedRow) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

// 0 means no key yet or one that is not reported.
unsigned TListView::PressedKey() const {
  QTreeWidget* t = Tree(this);
  const QVariant v = t ? t->property(kPressedKey) : QVariant();
  return v.isValid() ? v.toUInt() : 0;
}

bool TListView::PressedWithControl() const {
  QTreeWidget* t = Tree(this);
  return t && t->property(kPressedControl).toBool();
}

// Colours every column, so the row looks uniform. The lowest byte is red, and kDefaultColor sets
// an empty brush, which brings the normal background back. Columns added afterwards are not
// coloured.
bool TListView::SetItemBackground(int item, uint32_t color) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i) return false;
  const QBrush brush = color == kDefaultColor
                           ? QBrush()
                           : QBrush(QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                                           static_cast<int>((color >> 16) & 0xFF)));
  for (int c = 0; c < t->columnCount(); ++c) i->setBackground(c, brush);
  return true;
}

// Reads column 0 for the whole row, as SetItemBackground gives all columns the same brush.
uint32_t TListView::GetItemBackground(int item) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i || i->background(0).style() == Qt::NoBrush) return kDefaultColor;
  const QColor c = i->background(0).color();
  // Packs the bytes the way SetItemBackground unpacks them: red 255, green 128 and blue 0 give
  // 0x0080FF.
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
         static_cast<uint32_t>(c.blue()) << 16;
}

// Orders the rows by the numbers stored with SetItemData, not by their texts. All rows are taken
// out, sorted and put back with their selection, and the parent is told nothing. Rows that compare
// equal keep their order.
void TListView::SortItems(const TLwComparator& comparator, intptr_t lParam) {
  QTreeWidget* t = Tree(this);
  if (!t) return;
  const QSignalBlocker quiet(t);
  std::vector<std::pair<QTreeWidgetItem*, bool>> items;
  // Taking the top row each time collects them in their present order, which the stable sort
  // relies on for equal rows.
  while (t->topLevelItemCount() > 0) {
    QTreeWidgetItem* item = t->topLevelItem(0);
    // Has to be read before the row is taken out: the selection belongs to the tree, and a
    // detached row has none.
    const bool selected = item->isSelected();
    items.push_back({t->takeTopLevelItem(0), selected});
  }
  const auto data = [](const QTreeWidgetItem* item) { return static_cast<intptr_t>(item->data(0, kDataRole).toLongLong()); };
  std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
    // A negative result puts a before b. The comparator has to be consistent, as std::stable_sort
    // requires a strict ordering.
    return comparator.Compare(data(a.first), data(b.first), lParam) < 0;
  });
  for (const auto& [item, selected] : items) {
    t->addTopLevelItem(item);
    // Works only once the row is back in the tree.
    item->setSelected(selected);
  }
}

// Sorts by the cells' texts, so "10" comes before "9" in ascending order. For numeric order use
// SortItems with a comparator.
void TListView::SortByColumn(int column, bool ascending) {
  QTreeWidget* t = Tree(this);
  if (!t || column < 0 || column >= t->columnCount()) return;
  t->header()->setSortIndicatorShown(true);
  t->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

std::vector<int> TListView::GetColumnOrder() const {
  QTreeWidget* t = Tree(this);
  std::vector<int> order;
  if (!t) return order;
  // Walks the positions from left to right; each entry is the number of the column shown there.
  for (int v = 0; v < t->columnCount(); ++v) order.push_back(t->header()->logicalIndex(v));
  return order;
}

// The list may be shorter than the number of columns; those not named follow behind. It is checked
// completely first, so a repeated or unknown column leaves the header unchanged.
bool TListView::SetColumnOrder(const std::vector<int>& order) {
  QTreeWidget* t = Tree(this);
  if (!t) return false;
  const int n = t->columnCount();
  std::vector<bool> seen(static_cast<size_t>(n), false);
  for (int c : order) {
    if (c < 0 || c >= n || seen[static_cast<size_t>(c)]) return false;
    seen[static_cast<size_t>(c)] = true;
  }
  // Positions are settled from the left: after step v the first v + 1 are final, since later
  // columns come from further right. With {2, 0, 1} the first step moves column 2 to the front and
  // the others are then already in place.
  for (int v = 0; v < static_cast<int>(order.size()); ++v)
    t->header()->moveSection(t->header()->visualIndex(order[static_cast<size_t>(v)]), v);
  return true;
}

int TListView::GetColumnWidth(int column) const {
  QTreeWidget* t = Tree(this);
  // A column that does not exist has width 0; SaveColumns uses this for columns the header lacks.
  return t && column >= 0 && column < t->columnCount() ? t->columnWidth(column) : 0;
}

bool TListView::SetColumnWidth(int column, int widthPixels) {
  QTreeWidget* t = Tree(this);
  if (!t || column < 0 || column >= t->columnCount()) return false;
  t->setColumnWidth(column, widthPixels);
  return true;
}

bool TListView::IsItemSelected(int item) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  return i && i->isSelected();
}

bool TListView::SetItemSelected(int item, bool on) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i) return false;
  // Outside extended mode, selecting a row has to drop the previous one, which SetSelectedIndex
  // does.
  if (on && t->selectionMode() != QAbstractItemView::ExtendedSelection) return SetSelectedIndex(item);
  i->setSelected(on);
  return true;
}

void TListView::SetMultipleSelection(bool on) {
  if (QTreeWidget* t = Tree(this))
    t->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int TListView::GetSelectedCount() const {
  QTreeWidget* t = Tree(this);
  return t ? static_cast<int>(t->selectedItems().size()) : 0;
}

bool TListView::EnsureVisible(int item) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i) return false;
  t->scrollToItem(i);
  return true;
}

// ---------------------------------------------------------------------------
// TListViewSpec

namespace {
// Texts reach the control through a 250-byte buffer: 249 bytes at most,
// cut at a character boundary.
std::string Bounded(const std::string& utf8) {
  if (utf8.size() <= 249) return utf8;
  // Starts at byte 249 and steps back while that byte continues a character. If a two-byte letter
  // occupies bytes 248 and 249, the cut moves to 248 and the letter is left out whole.
  size_t end = 249;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}
}  // namespace

TListViewSpec::TListViewSpec(TWindow* parent, int resourceId, const std::string& registryName, int columnCount,
                             TModule* module)
    : TListWindowEx(parent, resourceId, module, registryName, columnCount) {}

// Makes one entry per row to be shown. A carriage return becomes a space, so "a\r\nb" gives "a "
// and "b". An empty text still gives one empty line, because an item needs at least one row; a
// line end at the very end adds none.
std::vector<std::string> TListViewSpec::SplitLines(const std::string& text) {
  std::string rest = text;
  for (char& c : rest)
    if (c == '\r') c = ' ';
  std::vector<std::string> lines;
  if (rest.empty()) return {std::string()};
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    lines.push_back(rest.substr(0, nl));
    rest = nl == std::string::npos ? std::string() : rest.substr(nl + 1);
  }
  return lines;
}

// rows_ holds the number of rows of each item, so the first row is the sum of the counts before
// it. With counts 2, 1 and 3, item 2 starts at row 3, and item 3, one past the end, gives 6, the
// place for appending.
int TListViewSpec::FirstRow(int item) const {
  if (item < 0) return -1;
  const size_t n = std::min(static_cast<size_t>(item), rows_.size());
  return std::accumulate(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(n), 0);
}

// The reverse of FirstRow: with counts 2, 1 and 3, row 2 belongs to item 1 and row 5 to item 2.
// Rows past the last item give -1.
int TListViewSpec::ItemOfRow(int row) const {
  if (row < 0) return -1;
  int first = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (row < first + rows_[i]) return static_cast<int>(i);
    first += rows_[i];
  }
  return -1;
}

int TListViewSpec::AddItem(const std::string& textUtf8, int image) {
  return InsertItemAt(textUtf8, ItemCount(), image);
}

// An item inserted before others gets its row count at its place, so that
// the row table keeps matching the control.
int TListViewSpec::InsertItemAt(const std::string& textUtf8, int at, int image) {
  // A position out of range means the end, as in InsertItem.
  if (at < 0 || at > ItemCount()) at = ItemCount();
  const std::vector<std::string> lines = SplitLines(textUtf8);
  const int first = FirstRow(at);
  for (size_t l = 0; l < lines.size(); ++l)
    if (InsertItem(first + static_cast<int>(l), Bounded(lines[l]), image) < 0) return -1;
  // Entered only after all rows are in the control; until then FirstRow still reckons with the
  // former state.
  rows_.insert(rows_.begin() + at, static_cast<int>(lines.size()));
  return at;
}

bool TListViewSpec::SetItemLines(int item, int column, const std::string& textUtf8) {
  if (item < 0 || item >= ItemCount()) return false;
  const std::vector<std::string> lines = SplitLines(textUtf8);
  int& count = rows_[static_cast<size_t>(item)];
  // Rows for the missing lines go to the end of the control: only the last
  // item grows in place.
  while (count < static_cast<int>(lines.size())) {
    if (InsertItem(-1, std::string()) < 0) return false;
    ++count;
  }
  // Each row is attempted even if an earlier one failed; the result is true only if all succeeded.
  bool all = true;
  const int first = FirstRow(item);
  // Rows beyond the new text are blanked, so a shorter text leaves nothing of the old one: two
  // lines in an item of three rows empty the third cell.
  for (int r = 0; r < count; ++r)
    all &= SetItemText(first + r, column, r < static_cast<int>(lines.size()) ? Bounded(lines[static_cast<size_t>(r)])
                                                                             : std::string());
  return all;
}

bool TListViewSpec::GetItemDataOf(int item, intptr_t& data) const {
  if (item < 0 || item >= ItemCount()) return false;
  // The value is kept on the item's first row only, and selection and scrolling below use that row
  // as well.
  data = GetItemData(FirstRow(item));
  return true;
}

bool TListViewSpec::IsItemSel(int item) const {
  return item >= 0 && item < ItemCount() && IsItemSelected(FirstRow(item));
}

bool TListViewSpec::SetItemSel(int item, bool on) {
  return item >= 0 && item < ItemCount() && SetItemSelected(FirstRow(item), on);
}

bool TListViewSpec::EnsureItemVisible(int item) {
  return item >= 0 && item < ItemCount() && EnsureVisible(FirstRow(item));
}

void TListViewSpec::DeleteAll() {
  // The row table and the control have to be emptied together, or item numbers would no longer
  // match the rows.
  rows_.clear();
  DeleteAllItems();
}

namespace {
// Writes each value as four bytes, lowest first, whatever the machine's own byte order: 258
// becomes 02 01 00 00.
std::string Int32s(const std::vector<int>& values) {
  std::string bytes(values.size() * 4, '\0');
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t v = static_cast<uint32_t>(values[i]);
    for (int b = 0; b < 4; ++b) bytes[i * 4 + static_cast<size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
  }
  return bytes;
}
// Reads at most count values and ignores an incomplete one at the end: 10 bytes give 2 values even
// if 3 are wanted.
std::vector<int> FromInt32s(const std::string& bytes, size_t count) {
  std::vector<int> values;
  for (size_t i = 0; i < count && (i + 1) * 4 <= bytes.size(); ++i) {
    uint32_t v = 0;
    // The cast to unsigned char keeps bytes from 0x80 up from being widened as negative numbers.
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i * 4 + static_cast<size_t>(b)])) << (8 * b);
    values.push_back(static_cast<int>(v));
  }
  return values;
}
}  // namespace

// ---------------------------------------------------------------------------
// TListWindowEx

namespace {

// Ends the edit of a cell when its editor loses the focus.
class CellEditorFocus : public QObject {
 public:
  // Keeps the list's handle rather than a pointer and looks the window up at each event, as the
  // list may have gone by then.
  CellEditorFocus(THandle list, QObject* parent) : QObject(parent), list_(list) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The focus going to the list itself (a click on another cell) leaves
    // the edit to the cell that the click starts.
    if (e->type() == QEvent::FocusOut)
      if (auto* l = dynamic_cast<TListWindowEx*>(GetWindowPtr(list_))) {
        QWidget* list = l->Impl()->widget.data();
        QWidget* now = QApplication::focusWidget();
        // The edit also ends when no widget of the program has the focus, as when another program
        // is activated.
        if (!list || !now || (now != list && !list->isAncestorOf(now))) l->EndCellEdit();
      }
    return QObject::eventFilter(watched, e);
  }
 private:
  THandle list_;
};

// The editor's text (its first 30 characters) as a decimal number; 0 when
// it is none.
long CellNumber(const TEdit& editor) {
  const std::string text = editor.GetTextUtf8().substr(0, 30);
  // Reads the leading number and ignores what follows: "12ab" gives 12 and "abc" gives 0.
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

// columnCount_ is the number of columns that can be edited, counted from column 1; it also sets
// the least amount of layout data that LoadColumns accepts.
TListWindowEx::TListWindowEx(TWindow* parent, int id, int x, int y, int w, int h, const std::string& registryName,
                             int columnCount, TModule* module)
    : TListView(parent, id, x, y, w, h, module), columnCount_(columnCount),
      editor_(new TEdit(this, kCellEditorId, "", 148, 143, 32, 20, 255)) {
  SetRegistryName(registryName);
}

TListWindowEx::TListWindowEx(TWindow* parent, int resourceId, TModule* module, const std::string& registryName,
                             int columnCount)
    : TListView(parent, resourceId, module), columnCount_(columnCount),
      editor_(new TEdit(this, kCellEditorId, "", 148, 143, 32, 20, 255)) {
  SetRegistryName(registryName);
}

// The name is appended without a separator, so it has to bring its own backslash if it is to be a
// subkey.
void TListWindowEx::SetRegistryName(const std::string& name) { registryKey_ = "SOFTWARE\\Ambrin\\VEL" + name; }

void TListWindowEx::SetupWindow() {
  TListView::SetupWindow();
  if (QTreeWidget* t = Tree(this)) {
    t->setAllColumnsShowFocus(true);
    // Lets the user rearrange the columns; SaveColumns stores the result.
    t->header()->setSectionsMovable(true);
    t->header()->setHighlightSections(true);
    if (QWidget* e = editor_->Impl()->widget.data()) {
      // As a child of the viewport, the editor shares its coordinates with the cell rectangles
      // that StartCellEdit computes.
      e->setParent(t->viewport());
      // Belongs to the editor's widget and is destroyed with it.
      e->installEventFilter(new CellEditorFocus(GetHandle(), e));
    }
  }
  EndCellEdit();
  editor_->Show(SW_HIDE);
}

// Shows the sorting arrow on a column: image 0 for descending, 1 for ascending and -1 for none.
// The direction comes from descending_, which therefore has to be set before the call. Other
// columns keep their arrows; ClearSortImages removes them.
void TListWindowEx::SetSortImage(int column, bool on) {
  QTreeWidget* t = Tree(this);
  if (!t || column < 0 || column >= t->columnCount()) return;
  // Grows with the header; new entries start at -1, meaning no arrow.
  if (static_cast<int>(sortImages_.size()) < t->columnCount()) sortImages_.resize(static_cast<size_t>(t->columnCount()), -1);
  const int image = on ? (descending_ ? 0 : 1) : -1;
  sortImages_[static_cast<size_t>(column)] = image;
  const QStyle::StandardPixmap arrow = image == 1 ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown;
  t->headerItem()->setIcon(column, image < 0 ? QIcon() : t->style()->standardIcon(arrow));
}

void TListWindowEx::ClearSortImages() {
  for (int c = GetColumnCount() - 1; c >= 0; --c) SetSortImage(c, false);
}

// -1 also stands for a column that never had an arrow or does not exist.
int TListWindowEx::SortImageOf(int column) const {
  return column >= 0 && column < static_cast<int>(sortImages_.size()) ? sortImages_[static_cast<size_t>(column)] : -1;
}

bool TListWindowEx::GetItemDataOf(int row, intptr_t& data) const {
  if (row < 0 || row >= GetItemCount()) return false;
  data = GetItemData(row);
  return true;
}

// Gives the rectangle of a cell or, with a negative column, of the whole row. It is measured from
// the corner of the list and not of the viewport, so it includes the offset made by the header.
bool TListView::GetCellRect(int row, int column, TRect& rect) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* item = t ? t->topLevelItem(row) : nullptr;
  if (!item || column >= t->columnCount()) return false;
  QRect r = t->visualItemRect(item);
  if (column >= 0) {
    const QRect cell = t->visualRect(t->model()->index(row, column));
    if (!cell.isValid()) return false;
    r = cell;
  }
  if (!r.isValid()) return false;
  // EditCellAt subtracts the same offset on the way back.
  r.translate(t->viewport()->pos());
  rect = FromQRect(r);
  return true;
}

// Puts the editor's number into the cell being edited; a number that is not to be shown becomes a
// space. With onlyPositive false, -5 is kept and 0 is blanked; with true, -5 is blanked too. Needs
// editRow_ and editColumn_ still set.
void TListWindowEx::WriteBack(bool onlyPositive) {
  const long n = CellNumber(*editor_);
  const bool shown = onlyPositive ? n >= 1 : n != 0;
  SetItemText(editRow_, editColumn_, shown ? std::to_string(n) : std::string(" "));
}

void TListWindowEx::StartCellEdit(int row, int column) {
  // Clicking the cell already being edited must not reload the text and discard what was typed.
  if (row == editRow_ && column == editColumn_) return;
  QTreeWidget* t = Tree(this);
  if (editRow_ != -1 && editColumn_ != -1) {
    WriteBack(false);
    // Cleared after WriteBack, which needs them, and before the editor is hidden: hiding can take
    // the focus away, and EndCellEdit, called from the focus filter, then finds nothing to do.
    editRow_ = editColumn_ = -1;
    editor_->Show(SW_HIDE);
    if (t) t->setFocus();
  }
  // A negative row or column just ends the open edit and records the pair.
  if (!t || row < 0 || column < 0) {
    editRow_ = row;
    editColumn_ = column;
    return;
  }
  QTreeWidgetItem* item = t->topLevelItem(row);
  if (!item || column >= t->columnCount()) return;
  QRect r = t->visualRect(t->model()->index(row, column));
  if (!r.isValid()) return;
  // Leaves a pixel free on the left, right and bottom, so the editor does not cover the cell's
  // border.
  r.adjust(1, 0, -1, -1);
  editRow_ = row;
  editColumn_ = column;
  // The same limit of 30 that CellNumber applies when reading the text back.
  editor_->SetTextUtf8(GetItemText(row, column).substr(0, 30));
  if (QWidget* e = editor_->Impl()->widget.data()) {
    e->setGeometry(r);
    e->show();
    e->raise();
    // The edit lasts as long as the editor has the focus; losing it to something outside the list
    // ends the edit through CellEditorFocus.
    e->setFocus();
  }
}

// Stores the number and closes the editor; without an open edit it does nothing, so it may be
// called at any time. Unlike a move to another cell, it keeps only numbers from 1 up: -5 becomes a
// space.
void TListWindowEx::EndCellEdit() {
  if (editRow_ == -1 || editColumn_ == -1) return;
  const int row = editRow_, column = editColumn_;
  // Cleared before the cell is written and the editor hidden, because the loss of focus can call
  // this method again.
  editRow_ = editColumn_ = -1;
  const long n = CellNumber(*editor_);
  SetItemText(row, column, n >= 1 ? std::to_string(n) : std::string(" "));
  editor_->Show(SW_HIDE);
}

// Takes a point measured from the corner of the list. Returns true when a cell was hit, even if it
// is not editable: column 0 and columns above columnCount_ start no edit.
bool TListWindowEx::EditCellAt(TPoint at) {
  QTreeWidget* t = Tree(this);
  if (!t) return false;
  const QModelIndex index = t->indexAt(QPoint(at.x, at.y) - t->viewport()->pos());
  if (!index.isValid()) return false;
  if (index.column() >= 1 && index.column() <= columnCount_) StartCellEdit(index.row(), index.column());
  return true;
}

// Stores the order and widths of the columns as two binary values. Both are padded to at least
// columnCount_ entries, the least that LoadColumns accepts. With 3 header columns and a count of
// 5, the order is completed with 3 and 4, and the two extra widths are 0. If the key cannot be
// created, nothing is saved and no error is reported.
void TListWindowEx::SaveColumns() {
  if (!IsWindow() || GetColumnCount() == 0) return;
  const int headerItems = GetColumnCount();
  const int n = std::max(headerItems, columnCount_);
  std::vector<int> order = GetColumnOrder();
  for (int i = headerItems; i < n; ++i) order.push_back(i);
  std::vector<int> widths;
  for (int c = 0; c < n; ++c) widths.push_back(GetColumnWidth(c));
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, registryKey_, key) != plat::RegOk) return;
  key.SetBinary("ColumnOrder", Int32s(order));
  key.SetBinary("ColumnWidth", Int32s(widths));
}

// The columns have to be inserted before the call: an order is used only if it names every present
// column, and widths of absent columns are ignored. A missing key or value leaves the layout as it
// is.
void TListWindowEx::LoadColumns() {
  if (!IsWindow()) return;
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, registryKey_, key) != plat::RegOk) return;
  const size_t wanted = static_cast<size_t>(std::max(columnCount_, 0));
  auto binary = [&key](const char* name, std::string& bytes) {
    plat::RegValue v;
    // A value of another type is treated like a missing one.
    if (key.QueryValue(name, v) != plat::RegOk || v.type != plat::RegType::Binary) return false;
    bytes = v.data;
    return true;
  };
  std::string bytes;
  // Too little data means that the layout was saved for fewer columns; it is then left unused.
  if (binary("ColumnOrder", bytes) && bytes.size() >= 4 * wanted) {
    const std::vector<int> order = FromInt32s(bytes, static_cast<size_t>(GetColumnCount()));
    // SetColumnOrder checks the numbers again, so stored data with repeated or unknown columns
    // changes nothing.
    if (static_cast<int>(order.size()) == GetColumnCount()) SetColumnOrder(order);
  }
  if (binary("ColumnWidth", bytes) && bytes.size() >= 4 * wanted) {
    const std::vector<int> widths = FromInt32s(bytes, wanted);
    for (size_t c = 0; c < widths.size(); ++c) SetColumnWidth(static_cast<int>(c), widths[c]);
  }
}

// ---------------------------------------------------------------------------
// TMenuListBox

namespace {

// Asks the parent for a context menu on the selected entry by a WM_NOTIFY message with the entry's
// row and the screen position. Nothing is sent without a selected entry.
class MenuListWidget : public QListWidget {
 public:
  MenuListWidget(QWidget* parent, THandle parentHandle, THandle self, int id)
      : QListWidget(parent), parent_(parentHandle), self_(self), id_(id) {}

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override {
    QListWidgetItem* selected = currentItem();
    if (!selected || !selected->isSelected()) return;
    QPoint screen;
    if (e->reason() == QContextMenuEvent::Mouse) {
      // A right click beside the selected entry, or on another one, opens no menu.
      if (itemAt(e->pos()) != selected) return;
      screen = e->globalPos();
    } else {
      // For a request from the keyboard the mouse may be anywhere, so the menu goes to the entry's
      // upper left corner.
      screen = viewport()->mapToGlobal(visualItemRect(selected).topLeft());
    }
    // Lives on the stack: the pointer in the message is valid only while the parent handles it, so
    // the parent has to copy what it wants to keep.
    TMenuListNotify n;
    n.hdr.hwndFrom = self_;
    n.hdr.idFrom = static_cast<uintptr_t>(id_);
    n.hdr.code = LBN_CONTEXTMENU;
    n.item = row(selected);
    n.x = screen.x();
    n.y = screen.y();
    wl::SendMessage(parent_, WM_NOTIFY, static_cast<WPARAM>(id_), reinterpret_cast<LPARAM>(&n));
  }

 private:
  THandle parent_, self_;
  int id_;
};

}  // namespace

void TMenuListBox::MakeWidget() {
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  auto* l = new MenuListWidget(OwnerWidget(GetParent()), ph, self, Attr.Id);
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  // Comes for every change of the current row, including one made by the program.
  QObject::connect(l, &QListWidget::currentRowChanged, l, [ph, self, id](int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LBN_SELCHANGE), static_cast<LPARAM>(self));
  });
  QObject::connect(l, &QListWidget::itemDoubleClicked, l, [ph, self, id](QListWidgetItem*) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LBN_DBLCLK), static_cast<LPARAM>(self));
  });
  Impl()->widget = l;
}

// ---------------------------------------------------------------------------
// TTrackBar

TTrackBar::TTrackBar(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {}

TTrackBar::TTrackBar(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

// ---------------------------------------------------------------------------
// TTabControl

namespace {
// Null without a widget, like Tree and Slider.
QTabBar* Tabs(const TWindow* w) { return qobject_cast<QTabBar*>(w->Impl()->widget.data()); }
}  // namespace

TTabControl::TTabControl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {}

TTabControl::TTabControl(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TTabControl::MakeWidget() {
  auto* b = new QTabBar(OwnerWidget(GetParent()));
  // Keeps the tabs at the width of their texts instead of stretching them over the whole bar.
  b->setExpanding(false);
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  // Add and SetSel block this signal, so a call to either of them is not reported.
  QObject::connect(b, &QTabBar::currentChanged, b, [ph, self, id](int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, TCN_SELCHANGE), static_cast<LPARAM>(self));
  });
  Impl()->widget = b;
}

int TTabControl::Add(const std::string& textUtf8) {
  QTabBar* b = Tabs(this);
  if (!b) return -1;
  // The first tab added becomes the current one, which would send the parent a selection message
  // while the control is still being filled.
  const QSignalBlocker quiet(b);
  return b->addTab(FromUtf8(textUtf8));
}

int TTabControl::GetCount() const {
  QTabBar* b = Tabs(this);
  return b ? b->count() : 0;
}

int TTabControl::GetSel() const {
  QTabBar* b = Tabs(this);
  return b ? b->currentIndex() : -1;
}

// An index out of range is refused and the current tab stays. On success the parent is not told,
// so the caller has to switch the page itself.
bool TTabControl::SetSel(int index) {
  QTabBar* b = Tabs(this);
  if (!b || index < 0 || index >= b->count()) return false;
  const QSignalBlocker quiet(b);
  b->setCurrentIndex(index);
  return true;
}

std::string TTabControl::GetText(int index) const {
  QTabBar* b = Tabs(this);
  // Qt returns an empty text for an index out of range, so no check is needed.
  return b ? b->tabText(index).toStdString() : std::string();
}

// ---------------------------------------------------------------------------

void TTrackBar::MakeWidget() {
  auto* s = new QSlider(Qt::Horizontal, OwnerWidget(GetParent()));
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(1);
  // A click beside the handle moves it by one position; Qt's default would be 10.
  s->setPageStep(1);
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  QObject::connect(s, &QSlider::valueChanged, s, [ph, self, id](int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, TBN_POSCHANGED), static_cast<LPARAM>(self));
  });
  Impl()->widget = s;
}

// Narrowing the range can move the position: at 8, a new range of 0 to 5 sets it to 5. The parent
// is not told, so read GetPosition again afterwards.
void TTrackBar::SetRange(int min, int max) {
  if (QSlider* s = Slider(this)) {
    const QSignalBlocker quiet(s);
    s->setRange(min, max);
  }
}

void TTrackBar::GetRange(int& min, int& max) const {
  QSlider* s = Slider(this);
  min = s ? s->minimum() : 0;
  max = s ? s->maximum() : 0;
}

// Set by the program: the parent hears no notification.
void TTrackBar::SetPosition(int pos) {
  if (QSlider* s = Slider(this)) {
    const QSignalBlocker quiet(s);
    // Qt limits the value to the range, so the range has to be set first.
    s->setValue(pos);
  }
}

int TTrackBar::GetPosition() const {
  QSlider* s = Slider(this);
  return s ? s->value() : 0;
}

namespace testing {

namespace {

// A press and a release of the left button at a point of the widget, given
// to it at once.
void LeftClick(QWidget* w, QPoint at) {
  const QPointF local(at), global = w->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers directly, so the messages sent to the parent during the click have been
  // handled when it returns.
  QApplication::sendEvent(w, &press);
  // The released button is named as the cause, but the set of held buttons is already empty.
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

}  // namespace

// Clicks the middle of the column's header: a section at 200 that is 120 wide is hit at 260. True
// means the click was delivered, not that the parent acted on it.
bool ClickColumnHeader(TListView& list, int column) {
  QTreeWidget* t = Tree(&list);
  if (!t || column < 0 || column >= t->columnCount()) return false;
  QHeaderView* header = t->header();
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  LeftClick(header->viewport(), QPoint(x, header->height() / 2));
  return true;
}

// Takes the height from the row and the horizontal position from the header, so it also works with
// rearranged columns. It does not scroll; the row and column should be in view.
bool ClickListCell(TListView& list, int row, int column) {
  QTreeWidget* t = Tree(&list);
  QTreeWidgetItem* item = t ? t->topLevelItem(row) : nullptr;
  if (!item || column < 0 || column >= t->columnCount()) return false;
  const QRect cell = t->visualItemRect(item);
  const int x = t->header()->sectionViewportPosition(column) + t->header()->sectionSize(column) / 2;
  LeftClick(t->viewport(), QPoint(x, cell.center().y()));
  return true;
}

// Clicks a row at a given distance from the viewport's left edge, for handlers that use ClickedX.
bool ClickListAt(TListView& list, int row, int x, bool twice) {
  QTreeWidget* t = Tree(&list);
  QTreeWidgetItem* item = t ? t->topLevelItem(row) : nullptr;
  if (!item) return false;
  const QPoint at(x, t->visualItemRect(item).center().y());
  LeftClick(t->viewport(), at);
  // A real double click also arrives as a whole click followed by a double-click press and a
  // release, so the list sees the usual sequence.
  if (twice) {
    const QPointF local(at), global = t->viewport()->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(t->viewport(), &release);
  }
  return true;
}

// Clicks the check box as a user would, so the change passes through itemChanged and the parent
// gets LVN_CHECKCHANGED. Fails when check boxes are off or there is no column.
bool ClickListCheckBox(TListView& list, int row) {
  QTreeWidget* t = Tree(&list);
  QTreeWidgetItem* item = t ? t->topLevelItem(row) : nullptr;
  if (!item || !t->property(kCheckBoxes).toBool() || t->columnCount() == 0) return false;
  // Where the style draws the row's check box in its first column.
  QStyleOptionViewItem option;
  option.initFrom(t->viewport());
  option.rect = t->visualItemRect(item);
  option.rect.setLeft(t->header()->sectionViewportPosition(0));
  option.rect.setWidth(t->header()->sectionSize(0));
  // The style reserves room for the box only if it is told that there is one; without this flag
  // the rectangle would not lie where the box is drawn.
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = item->text(0);
  const QRect box = t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, t);
  LeftClick(t->viewport(), box.center());
  return true;
}

}  // namespace testing

}  // namespace wl
