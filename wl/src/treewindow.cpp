// The tree control over a tree widget of one column, and its image list.
// Each item keeps its handle, data and both image indices in roles of its
// own; the icon it shows carries the normal image for the normal mode and
// the selected image for the selected mode, so the view picks the right one.
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QList>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "impl.h"
#include "wl/langpack.h"
#include "wl/treewindow.h"

namespace wl {

// Puts a Win32-style tree control on a one-column QTreeWidget, together with the image list it
// draws from. Callers hold numeric handles; items_ maps each handle to its Qt item and the item
// carries the handle back in a data role, so the two have to change together. Widget signals and
// event filters turn user input into WM_NOTIFY messages to the parent window. Some changes made by
// the program are kept from the parent, by blocked signals or by a property set on the widget. The
// testing functions send mouse and key events into the same path.
struct TImageList::Impl {
  QList<QPixmap> images;  // a null pixmap: an empty image
};

TImageList::TImageList(int cx, int cy, int initialCount, int grow) : cx_(cx), cy_(cy), impl_(std::make_unique<Impl>()) {
  impl_->images.reserve(initialCount > 0 ? initialCount : grow > 0 ? grow : 0);
}

TImageList::~TImageList() = default;

int TImageList::AddFile(const std::string& pathUtf8) {
  EnsureToolkit();
  QPixmap picture;
  if (!pathUtf8.empty() && picture.load(FromUtf8(pathUtf8)))
    picture = picture.scaled(cx_, cy_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  else
    picture = QPixmap();
  // A picture that could not be loaded still takes an entry, so the indices of later ones do not
  // shift.
  impl_->images.push_back(picture);
  return static_cast<int>(impl_->images.size()) - 1;
}

int TImageList::AddPicture(TModule* module, unsigned id) {
  return AddFile(module && module->Pack() ? module->Pack()->PicturePath(id) : std::string());
}

int TImageList::AddIcon(TModule* module, unsigned id) {
  return AddFile(module && module->Pack() ? module->Pack()->IconPath(id) : std::string());
}

int TImageList::GetImageCount() const { return static_cast<int>(impl_->images.size()); }

bool TImageList::IsEmptyImage(int index) const {
  return index < 0 || index >= GetImageCount() || impl_->images[index].isNull();
}

// What the control's sources share about its items.
struct TreeAccess {
  static constexpr int kHandleRole = Qt::UserRole;
  static constexpr int kDataRole = Qt::UserRole + 1;
  static constexpr int kImageRole = Qt::UserRole + 2;
  static constexpr int kSelectedImageRole = Qt::UserRole + 3;

  static QTreeWidget* Tree(const TTreeWindow& t) { return qobject_cast<QTreeWidget*>(t.Impl()->widget.data()); }
  // Handles of deleted items are no longer in the map, so they give null rather than a dangling
  // pointer.
  static QTreeWidgetItem* Item(const TTreeWindow& t, HTREEITEM h) {
    auto it = t.items_.find(h);
    return it == t.items_.end() ? nullptr : static_cast<QTreeWidgetItem*>(it->second);
  }
  // Null gives 0, the value for no item, so GetParentItem can pass a top-level item's null parent
  // straight in.
  static HTREEITEM HandleOf(const QTreeWidgetItem* item) {
    return item ? static_cast<HTREEITEM>(item->data(0, kHandleRole).toULongLong()) : 0;
  }
  static TVITEM Record(const QTreeWidgetItem* item) {
    TVITEM r;
    // The default record stands for no item, as in a click on empty space or a selection that had
    // no predecessor.
    if (!item) return r;
    r.hItem = HandleOf(item);
    r.iImage = item->data(0, kImageRole).toInt();
    r.iSelectedImage = item->data(0, kSelectedImageRole).toInt();
    r.lParam = static_cast<intptr_t>(item->data(0, kDataRole).toLongLong());
    return r;
  }
  static QPixmap Picture(const TTreeWindow& t, int index) {
    // An item may name an image the list does not have, or the tree may have no list at all; both
    // give a null pixmap.
    if (!t.images_ || index < 0 || index >= t.images_->GetImageCount()) return {};
    return t.images_->GetImpl()->images[index];
  }
  // The icon of both images (none when neither has a picture).
  static void ShowImages(const TTreeWindow& t, QTreeWidgetItem* item) {
    const QPixmap normal = Picture(t, item->data(0, kImageRole).toInt());
    const QPixmap selected = Picture(t, item->data(0, kSelectedImageRole).toInt());
    if (normal.isNull() && selected.isNull()) {
      item->setData(0, Qt::DecorationRole, QVariant());
      return;
    }
    QIcon icon;
    // A missing picture is replaced by the other one, so the item keeps an icon in both states.
    icon.addPixmap(normal.isNull() ? selected : normal, QIcon::Normal);
    icon.addPixmap(selected.isNull() ? normal : selected, QIcon::Selected);
    item->setData(0, Qt::DecorationRole, icon);
  }
  // Drops the whole subtree from items_ but deletes no Qt item. It reads each handle from the
  // item, so the items must still exist.
  static void Forget(TTreeWindow& t, QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) Forget(t, item->child(i));
    t.items_.erase(HandleOf(item));
  }
  static void Notify(THandle parent, THandle self, unsigned id, int code, unsigned action, const TVITEM& before,
                     const TVITEM& after) {
    NMTREEVIEW n;
    n.hdr.hwndFrom = self;
    n.hdr.idFrom = id;
    n.hdr.code = code;
    n.action = action;
    n.itemOld = before;
    n.itemNew = after;
    // The record lives on this stack frame, so the parent has to take what it needs before
    // SendMessage returns.
    wl::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
  }
};

namespace {
// Set while the program itself expands or collapses, which is not told.
constexpr const char* kQuietExpand = "wlTreeQuietExpand";

// Where on its row a point of the view's viewport hits an item: its
// picture is the first icon width (and a small margin) of its place.
unsigned HitOf(QTreeWidget* t, QTreeWidgetItem* item, const QPoint& at) {
  if (!item) return TVHT_NOWHERE;
  const QRect place = t->visualItemRect(item);
  const bool picture = !item->data(0, Qt::DecorationRole).isNull();
  // With a row starting at 20 and icons 16 wide, x up to 38 counts as the picture and 39 as the
  // label. A row without a picture is all label.
  return picture && at.x() < place.left() + t->iconSize().width() + 3 ? TVHT_ONITEMICON : TVHT_ONITEMLABEL;
}

// Tells the parent of the left clicks (released over the viewport) and of
// the keys pressed in the tree.
class TreeInput : public QObject {
 public:
  TreeInput(QTreeWidget* tree, THandle parent, THandle self, unsigned id)
      : QObject(tree), tree_(tree), viewport_(tree->viewport()), parent_(parent), self_(self), id_(id) {}
  // The viewport is known from the start: events still come while the tree
  // is being destroyed, when it may no longer be asked for it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == viewport_ && e->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      QTreeWidgetItem* item = tree_->itemAt(m->position().toPoint());
      // The record is a copy taken before the message goes out, as the parent may delete the item
      // while handling it.
      TVITEM hit = TreeAccess::Record(item);
      TreeAccess::Notify(parent_, self_, id_, NM_CLICK, HitOf(tree_, item, m->position().toPoint()), {}, hit);
      return false;
    }
    // Qt reports a double click as press, release, double click, release, so the parent gets
    // NM_CLICK, NM_DBLCLK and NM_CLICK again.
    if (watched == viewport_ && e->type() == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() != Qt::LeftButton) return false;
      QTreeWidgetItem* item = tree_->itemAt(m->position().toPoint());
      TreeAccess::Notify(parent_, self_, id_, NM_DBLCLK, HitOf(tree_, item, m->position().toPoint()), {},
                         TreeAccess::Record(item));
      return false;
    }
    if (watched == tree_ && e->type() == QEvent::KeyPress) {
      const unsigned key = VirtualKeyOf(static_cast<QKeyEvent*>(e));
      if (key == 0) return false;
      // Not sent through Notify, because the answer counts: a nonzero one makes the filter return
      // true and the tree does not see the key.
      NMTREEVIEW n;
      n.hdr.hwndFrom = self_;
      n.hdr.idFrom = id_;
      n.hdr.code = TVN_KEYDOWN;
      n.action = key;
      n.itemNew = TreeAccess::Record(tree_->currentItem());
      return wl::SendMessage(parent_, WM_NOTIFY, static_cast<WPARAM>(id_), reinterpret_cast<LPARAM>(&n)) != 0;
    }
    return false;
  }

 private:
  static unsigned VirtualKeyOf(QKeyEvent* e) {
    switch (e->key()) {
      case Qt::Key_Space: return VK_SPACE;
      default: return 0;
    }
  }
  QTreeWidget* tree_;
  QObject* viewport_;
  THandle parent_, self_;
  unsigned id_;
};
}  // namespace

TTreeWindow::TTreeWindow(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {}

TTreeWindow::TTreeWindow(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TTreeWindow::MakeWidget() {
  auto* t = new QTreeWidget(OwnerWidget(GetParent()));
  t->setColumnCount(1);
  t->setHeaderHidden(true);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setIconSize(QSize(16, 16));
  t->setExpandsOnDoubleClick(true);
  // The handlers below keep copies of these, so both handles have to be known when the widget is
  // made.
  const THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  const unsigned id = static_cast<unsigned>(Attr.Id);
  auto expanded = [t, ph, self, id](QTreeWidgetItem* item, unsigned action) {
    if (t->property(kQuietExpand).toBool()) return;
    TreeAccess::Notify(ph, self, id, TVN_ITEMEXPANDED, action, {}, TreeAccess::Record(item));
  };
  QObject::connect(t, &QTreeWidget::itemExpanded, t, [expanded](QTreeWidgetItem* item) { expanded(item, TVE_EXPAND); });
  QObject::connect(t, &QTreeWidget::itemCollapsed, t, [expanded](QTreeWidgetItem* item) { expanded(item, TVE_COLLAPSE); });
  // The view makes an item current without selecting it when it takes the
  // focus; only a change of the selected item is told.
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [t, ph, self, id] {
    // Looked up at each signal rather than captured, so the signal is ignored once the handle no
    // longer leads to this control.
    auto* me = dynamic_cast<TTreeWindow*>(GetWindowPtr(self));
    if (!me) return;
    const QList<QTreeWidgetItem*> now = t->selectedItems();
    const HTREEITEM taken = now.isEmpty() ? 0 : TreeAccess::HandleOf(now.front());
    if (taken == me->selected_) return;
    const TVITEM before = TreeAccess::Record(TreeAccess::Item(*me, me->selected_));
    // Stored before the message goes out, so if the parent selects another item while handling it,
    // that change is compared with the new value.
    me->selected_ = taken;
    TreeAccess::Notify(ph, self, id, TVN_SELCHANGED, 0, before, TreeAccess::Record(TreeAccess::Item(*me, taken)));
  });
  // Mouse events arrive at the viewport and keys at the tree itself, so each needs a filter.
  t->viewport()->installEventFilter(new TreeInput(t, ph, self, id));
  t->installEventFilter(new TreeInput(t, ph, self, id));
  Impl()->widget = t;
}

// The list is not owned and is read again by later inserts and image changes, so it has to outlive
// that use. Icons are built from its present pictures: one added later shows only when
// SetItemImage or another SetImageList rebuilds the icon.
void TTreeWindow::SetImageList(TImageList* images) {
  images_ = images;
  if (QTreeWidget* t = TreeAccess::Tree(*this)) {
    if (images) t->setIconSize(QSize(images->Width(), images->Height()));
    for (auto& [handle, item] : items_) TreeAccess::ShowImages(*this, static_cast<QTreeWidgetItem*>(item));
  }
}

HTREEITEM TTreeWindow::InsertItem(HTREEITEM parent, const std::string& textUtf8, intptr_t data, int image,
                                  int selectedImage) {
  return InsertItemAt(parent, false, textUtf8, data, image, selectedImage);
}

HTREEITEM TTreeWindow::InsertItemAt(HTREEITEM parent, bool first, const std::string& textUtf8, intptr_t data, int image,
                                    int selectedImage) {
  QTreeWidget* t = TreeAccess::Tree(*this);
  if (!t) return 0;
  QTreeWidgetItem* above = nullptr;
  if (parent != TVI_ROOT && !(above = TreeAccess::Item(*this, parent))) return 0;
  auto* item = new QTreeWidgetItem();
  // The counter only goes up, past DeleteAllItems too, so an old handle does not come to mean a
  // new item.
  const HTREEITEM handle = nextHandle_++;
  item->setText(0, FromUtf8(textUtf8));
  item->setData(0, TreeAccess::kHandleRole, QVariant::fromValue<qulonglong>(handle));
  item->setData(0, TreeAccess::kDataRole, QVariant::fromValue<qlonglong>(data));
  item->setData(0, TreeAccess::kImageRole, image);
  item->setData(0, TreeAccess::kSelectedImageRole, selectedImage);
  TreeAccess::ShowImages(*this, item);
  items_[handle] = item;
  // The first item of an empty tree would become the current one: that is
  // no selection the user or the program made.
  const QSignalBlocker quiet(t);
  // From here the Qt tree owns the item; items_ only points to it.
  if (above)
    first ? above->insertChild(0, item) : above->addChild(item);
  else
    first ? t->insertTopLevelItem(0, item) : t->addTopLevelItem(item);
  return handle;
}

bool TTreeWindow::DeleteItem(HTREEITEM handle) {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  if (!item) return false;
  TreeAccess::Forget(*this, item);
  // A selected descendant is caught as well, because Forget has dropped the whole subtree. This
  // comes before the delete, so the signal handler compares any new selection with 0 and reports
  // no old item.
  if (!TreeAccess::Item(*this, selected_)) selected_ = 0;  // the item left is gone: none is told
  delete item;  // the widget tells a selection that moves away
  return true;
}

void TTreeWindow::DeleteAllItems() {
  QTreeWidget* t = TreeAccess::Tree(*this);
  items_.clear();
  selected_ = 0;
  if (t) {
    // Blocks the widget's own signals, so clearing is not told to the parent; the model's signals
    // still reach the view.
    const QSignalBlocker quiet(t);
    t->clear();
  }
}

int TTreeWindow::GetCount() const { return static_cast<int>(items_.size()); }

std::string TTreeWindow::GetItemText(HTREEITEM handle) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  return item ? item->text(0).toStdString() : std::string();
}

bool TTreeWindow::SetItemText(HTREEITEM handle, const std::string& textUtf8) {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  if (!item) return false;
  item->setText(0, FromUtf8(textUtf8));
  return true;
}

bool TTreeWindow::GetItem(TVITEM& record) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, record.hItem);
  if (!item) return false;
  record = TreeAccess::Record(item);
  return true;
}

// The indices are stored as given even when the list has no such image; GetItem returns them,
// while the view shows the other picture if there is one.
bool TTreeWindow::SetItemImage(HTREEITEM handle, int image, int selectedImage) {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  if (!item) return false;
  item->setData(0, TreeAccess::kImageRole, image);
  item->setData(0, TreeAccess::kSelectedImageRole, selectedImage);
  TreeAccess::ShowImages(*this, item);
  return true;
}

intptr_t TTreeWindow::GetItemData(HTREEITEM handle) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  // 0 may be the stored data or an unknown handle; GetItem tells the two apart.
  return item ? static_cast<intptr_t>(item->data(0, TreeAccess::kDataRole).toLongLong()) : 0;
}

bool TTreeWindow::SetItemData(HTREEITEM handle, intptr_t data) {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  if (!item) return false;
  item->setData(0, TreeAccess::kDataRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

HTREEITEM TTreeWindow::GetRoot() const {
  QTreeWidget* t = TreeAccess::Tree(*this);
  return t && t->topLevelItemCount() > 0 ? TreeAccess::HandleOf(t->topLevelItem(0)) : 0;
}

HTREEITEM TTreeWindow::GetParentItem(HTREEITEM handle) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  return item ? TreeAccess::HandleOf(item->parent()) : 0;
}

HTREEITEM TTreeWindow::GetChild(HTREEITEM handle) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  return item && item->childCount() > 0 ? TreeAccess::HandleOf(item->child(0)) : 0;
}

// Top-level items have no Qt parent, so their order is asked of the widget. Of top-level A, B and
// C, B is at 1 and gives C at 2; for C the next index 3 equals the count and the result is 0.
HTREEITEM TTreeWindow::GetNextSibling(HTREEITEM handle) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  if (!item) return 0;
  if (QTreeWidgetItem* above = item->parent()) {
    const int i = above->indexOfChild(item) + 1;
    return i < above->childCount() ? TreeAccess::HandleOf(above->child(i)) : 0;
  }
  QTreeWidget* t = item->treeWidget();
  const int i = t ? t->indexOfTopLevelItem(item) + 1 : 0;
  return t && i < t->topLevelItemCount() ? TreeAccess::HandleOf(t->topLevelItem(i)) : 0;
}

// Selecting is not silenced as expanding is: a changed selection sends TVN_SELCHANGED before this
// returns. Any how other than TVGN_CARET is refused, and handle 0 clears the selection.
bool TTreeWindow::SelectItem(HTREEITEM handle, unsigned how) {
  QTreeWidget* t = TreeAccess::Tree(*this);
  if (!t || how != TVGN_CARET) return false;
  if (handle == 0) {
    t->setCurrentItem(nullptr);
    t->clearSelection();
    return true;
  }
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  if (!item) return false;
  {
    // Opens every ancestor so the item can be seen. The property has to be reset afterwards, or
    // the user's own expanding would no longer be told.
    t->setProperty(kQuietExpand, true);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
    t->setProperty(kQuietExpand, false);
  }
  t->setCurrentItem(item);
  t->scrollToItem(item);
  return true;
}

HTREEITEM TTreeWindow::GetSelection() const {
  QTreeWidget* t = TreeAccess::Tree(*this);
  QTreeWidgetItem* item = t ? t->currentItem() : nullptr;
  // An item that is current but not selected gives 0, in line with what the parent was told.
  return item && item->isSelected() ? TreeAccess::HandleOf(item) : 0;
}

// False means nothing changed: an unknown handle, an item without children or an unknown how. True
// also comes back when the item already was in the wanted state.
bool TTreeWindow::Expand(HTREEITEM handle, unsigned how) {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  QTreeWidget* t = TreeAccess::Tree(*this);
  if (!item || !t || item->childCount() == 0) return false;
  bool open = item->isExpanded();
  switch (how) {
    case TVE_EXPAND: open = true; break;
    case TVE_COLLAPSE: open = false; break;
    case TVE_TOGGLE: open = !open; break;
    default: return false;
  }
  t->setProperty(kQuietExpand, true);
  item->setExpanded(open);
  t->setProperty(kQuietExpand, false);
  return true;
}

bool TTreeWindow::IsExpanded(HTREEITEM handle) const {
  QTreeWidgetItem* item = TreeAccess::Item(*this, handle);
  return item && item->isExpanded();
}

namespace testing {

namespace {

// A press and release (and, for a double click, the second press) of the
// left button at the middle of the item's text, given to the view at once.
bool ClickItem(TTreeWindow& tree, HTREEITEM handle, bool twice) {
  QTreeWidget* t = TreeAccess::Tree(tree);
  QTreeWidgetItem* item = t ? TreeAccess::Item(tree, handle) : nullptr;
  if (!item) return false;
  const QRect place = t->visualItemRect(item);
  // An item in a closed branch has no valid rectangle, and one scrolled out of view is refused;
  // this does not scroll.
  if (!place.isValid() || !t->viewport()->rect().intersects(place)) return false;
  QWidget* v = t->viewport();
  const QPointF local(place.center()), global = v->mapToGlobal(local);
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    // sendEvent delivers at once, so the event can live on the stack and the parent has its
    // messages when the click returns.
    QMouseEvent e(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  if (twice) {
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  }
  return true;
}

}  // namespace

bool ClickTreeItem(TTreeWindow& tree, HTREEITEM item) { return ClickItem(tree, item, false); }

bool ClickTreeItemPicture(TTreeWindow& tree, HTREEITEM handle) {
  QTreeWidget* t = TreeAccess::Tree(tree);
  QTreeWidgetItem* item = t ? TreeAccess::Item(tree, handle) : nullptr;
  if (!item) return false;
  t->scrollToItem(item);
  const QRect place = t->visualItemRect(item);
  if (!place.isValid()) return false;
  QWidget* v = t->viewport();
  // The middle of the picture, within what HitOf counts as the icon: a row at 20 with icons 16
  // wide gives x 29, below the limit of 39.
  const QPointF local(place.left() + t->iconSize().width() / 2 + 1, place.center().y()), global = v->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(v, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(v, &release);
  return true;
}

bool PressTreeKey(TTreeWindow& tree, unsigned virtualKey) {
  QTreeWidget* t = TreeAccess::Tree(tree);
  if (!t) return false;
  if (virtualKey != VK_SPACE) return false;
  const int key = Qt::Key_Space;
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
  QApplication::sendEvent(t, &e);
  return true;
}
bool DoubleClickTreeItem(TTreeWindow& tree, HTREEITEM item) { return ClickItem(tree, item, true); }

// Tells the stored index, with -1 for an unknown handle. It does not show when the view fell back
// on the other picture.
int ShownTreeImage(TTreeWindow& tree, HTREEITEM handle) {
  QTreeWidgetItem* item = TreeAccess::Item(tree, handle);
  if (!item) return -1;
  return item->data(0, item->isSelected() ? TreeAccess::kSelectedImageRole : TreeAccess::kImageRole).toInt();
}

}  // namespace testing

}  // namespace wl
