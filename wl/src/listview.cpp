// The report-style list view and the track bar.
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>

#include "impl.h"
#include "wl/listview.h"

namespace wl {

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

QTreeWidget* Tree(const TWindow* w) { return qobject_cast<QTreeWidget*>(w->Impl()->widget.data()); }
QSlider* Slider(const TWindow* w) { return qobject_cast<QSlider*>(w->Impl()->widget.data()); }

}  // namespace

TListView::TListView(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {}

TListView::TListView(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

void TListView::MakeWidget() {
  auto* t = new QTreeWidget(OwnerWidget(GetParent()));
  t->setRootIsDecorated(false);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setUniformRowHeights(true);
  t->setColumnCount(0);
  t->header()->setStretchLastSection(false);
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [ph, self, id] {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_SELCHANGE), static_cast<LPARAM>(self));
  });
  QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [ph, self, id](QTreeWidgetItem*, int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, LVN_DBLCLK), static_cast<LPARAM>(self));
  });
  Impl()->widget = t;
}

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

std::string TListView::GetColumnHeader(int column) const {
  QTreeWidget* t = Tree(this);
  if (!t || column < 0 || column >= t->columnCount()) return {};
  return t->headerItem()->text(column).toStdString();
}

int TListView::InsertItem(int index, const std::string& textUtf8, int image) {
  QTreeWidget* t = Tree(this);
  if (!t) return -1;
  const int count = t->topLevelItemCount();
  if (index < 0 || index > count) index = count;
  auto* item = new QTreeWidgetItem();
  item->setText(0, FromUtf8(textUtf8));
  item->setData(0, kImageRole, image);
  item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
  const QSignalBlocker quiet(t);
  t->insertTopLevelItem(index, item);
  return index;
}

bool TListView::SetItemText(int item, int column, const std::string& textUtf8) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i || column < 0 || column >= t->columnCount()) return false;
  i->setText(column, FromUtf8(textUtf8));
  return true;
}

std::string TListView::GetItemText(int item, int column) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  return i ? i->text(column).toStdString() : std::string();
}

bool TListView::SetItemImage(int item, int image) {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  if (!i) return false;
  i->setData(0, kImageRole, image);
  return true;
}

int TListView::GetItemImage(int item) const {
  QTreeWidget* t = Tree(this);
  QTreeWidgetItem* i = t ? t->topLevelItem(item) : nullptr;
  return i ? i->data(0, kImageRole).toInt() : -1;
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
  return i ? static_cast<intptr_t>(i->data(0, kDataRole).toLongLong()) : 0;
}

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

int TListView::GetSelectedIndex() const {
  QTreeWidget* t = Tree(this);
  if (!t) return -1;
  const QList<QTreeWidgetItem*> selected = t->selectedItems();
  return selected.isEmpty() ? -1 : t->indexOfTopLevelItem(selected.first());
}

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
  t->setCurrentItem(i);
  return true;
}

void TListView::SortByColumn(int column, bool ascending) {
  QTreeWidget* t = Tree(this);
  if (!t || column < 0 || column >= t->columnCount()) return;
  t->header()->setSortIndicatorShown(true);
  t->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// ---------------------------------------------------------------------------
// TMenuListBox

namespace {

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
      if (itemAt(e->pos()) != selected) return;
      screen = e->globalPos();
    } else {
      screen = viewport()->mapToGlobal(visualItemRect(selected).topLeft());
    }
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

void TTrackBar::MakeWidget() {
  auto* s = new QSlider(Qt::Horizontal, OwnerWidget(GetParent()));
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(1);
  s->setPageStep(1);
  THandle ph = GetParent() ? GetParent()->GetHandle() : kNoHandle, self = GetHandle();
  uint16_t id = static_cast<uint16_t>(Attr.Id);
  QObject::connect(s, &QSlider::valueChanged, s, [ph, self, id](int) {
    wl::SendMessage(ph, WM_COMMAND, MakeWParam(id, TBN_POSCHANGED), static_cast<LPARAM>(self));
  });
  Impl()->widget = s;
}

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
    s->setValue(pos);
  }
}

int TTrackBar::GetPosition() const {
  QSlider* s = Slider(this);
  return s ? s->value() : 0;
}

}  // namespace wl
