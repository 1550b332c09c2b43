// The owner-data list view: a count of rows over a model that asks the
// window for each cell's text as the view draws it.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <vector>

#include "impl.h"
#include "wl/listview.h"

namespace wl {

namespace {

// Shows a list whose cell texts are not stored but fetched from a callback while the view draws.
// The model holds the row count, the headers and the alignments, and the view's widget owns it.
// TVirtualListView finds both through View and Rows, which give null while there is no widget, so
// its methods then do nothing or return an empty answer. The text source alone is also kept in the
// window and handed to a model created later.
class VirtualRows : public QAbstractTableModel {
 public:
  explicit VirtualRows(QObject* owner) : QAbstractTableModel(owner) {}

  TVirtualListView::TextSource source;

  // A valid parent has no rows, which keeps the model a flat table although a tree view shows it.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= static_cast<int>(headers_.size()))
      return QVariant();
    if (role == Qt::DisplayRole) return source ? FromUtf8(source(index.row(), index.column())) : QString();
    if (role == Qt::TextAlignmentRole) return (aligns_[index.column()] | Qt::AlignVCenter).toInt();
    return QVariant();
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(headers_.size())) return QVariant();
    if (role == Qt::DisplayRole) return headers_[section];
    if (role == Qt::TextAlignmentRole) return (aligns_[section] | Qt::AlignVCenter).toInt();
    return QVariant();
  }

  // The position is clamped, so 10 in a list of two columns inserts at 2. Headers and alignments
  // must grow together, since data and headerData read both with the same index.
  int InsertColumn(int at, const QString& header, Qt::Alignment align) {
    at = std::clamp(at, 0, static_cast<int>(headers_.size()));
    beginInsertColumns(QModelIndex(), at, at);
    headers_.insert(headers_.begin() + at, header);
    aligns_.insert(aligns_.begin() + at, align);
    endInsertColumns();
    return at;
  }
  void SetRows(int count) {
    count = std::max(count, 0);
    if (count > rows_) {
      // The toolkit wants the first and last new row, and the count changed between the begin and
      // end calls. Going from 3 to 5 rows announces 3 to 4.
      beginInsertRows(QModelIndex(), rows_, count - 1);
      rows_ = count;
      endInsertRows();
    } else if (count < rows_) {
      // Going from 5 to 3 rows removes 3 to 4; the rows before them keep their selection.
      beginRemoveRows(QModelIndex(), count, rows_ - 1);
      rows_ = count;
      endRemoveRows();
    }
    // The rows held may show other entries now.
    if (rows_ > 0 && !headers_.empty())
      emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(headers_.size()) - 1));
  }
  int Rows() const { return rows_; }

 private:
  int rows_ = 0;
  std::vector<QString> headers_;
  std::vector<Qt::Alignment> aligns_;
};

QTreeView* View(const TWindow* w) { return qobject_cast<QTreeView*>(w->Impl()->widget.data()); }
VirtualRows* Rows(const TWindow* w) {
  QTreeView* v = View(w);
  return v ? dynamic_cast<VirtualRows*>(v->model()) : nullptr;
}

}  // namespace

TVirtualListView::TVirtualListView(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {}

TVirtualListView::TVirtualListView(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {}

void TVirtualListView::MakeWidget() {
  auto* v = new QTreeView(OwnerWidget(GetParent()));
  auto* rows = new VirtualRows(v);
  rows->source = source_;
  v->setModel(rows);
  v->setRootIsDecorated(false);
  v->setItemsExpandable(false);
  // Lets the view measure one row and use its height for all, instead of asking the source for
  // every row of a long list.
  v->setUniformRowHeights(true);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->header()->setStretchLastSection(true);
  Impl()->widget = v;
}

// Replacing the source repaints nothing by itself; SetItemCount, even with the same count, reports
// the cells as changed.
void TVirtualListView::SetTextSource(TextSource source) {
  source_ = std::move(source);
  if (VirtualRows* r = Rows(this)) r->source = source_;
}

// Needs the widget: before it exists the result is -1 and the column is not remembered. The width
// is set at the clamped position, not at the one asked for.
int TVirtualListView::InsertColumn(int index, const std::string& headerUtf8, int widthPixels, Align align) {
  VirtualRows* r = Rows(this);
  if (!r) return -1;
  const Qt::Alignment a = align == Align::Centre ? Qt::AlignHCenter : align == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
  const int at = r->InsertColumn(index, FromUtf8(headerUtf8), a);
  View(this)->setColumnWidth(at, widthPixels);
  return at;
}

int TVirtualListView::GetColumnCount() const {
  VirtualRows* r = Rows(this);
  return r ? r->columnCount(QModelIndex()) : 0;
}

void TVirtualListView::SetItemCount(int count) {
  if (VirtualRows* r = Rows(this)) r->SetRows(count);
}

int TVirtualListView::GetItemCount() const {
  VirtualRows* r = Rows(this);
  return r ? r->Rows() : 0;
}

// The row under the top left corner, or -1 when no row lies there, as in an empty list.
int TVirtualListView::GetTopIndex() const {
  QTreeView* v = View(this);
  if (!v) return -1;
  const QModelIndex top = v->indexAt(QPoint(0, 0));
  return top.isValid() ? top.row() : -1;
}

int TVirtualListView::CountPerPage() const {
  QTreeView* v = View(this);
  VirtualRows* r = Rows(this);
  if (!v || !r) return 0;
  int rowHeight = r->Rows() > 0 ? v->sizeHintForRow(0) : -1;
  // Without a row to measure, the height is estimated from the font. The division drops a partly
  // visible row: 200 pixels at 18 each give 11.
  if (rowHeight <= 0) rowHeight = v->fontMetrics().height() + 2;
  return rowHeight > 0 ? v->viewport()->height() / rowHeight : 0;
}

bool TVirtualListView::EnsureVisible(int row) {
  QTreeView* v = View(this);
  VirtualRows* r = Rows(this);
  if (!v || !r || row < 0 || row >= r->Rows()) return false;
  v->scrollTo(r->index(row, 0));
  return true;
}

// Asks the source again through the model, so the text is the current one and may differ from what
// was last drawn.
std::string TVirtualListView::GetItemText(int row, int column) const {
  VirtualRows* r = Rows(this);
  if (!r || row < 0 || row >= r->Rows() || column < 0 || column >= r->columnCount(QModelIndex())) return {};
  return r->data(r->index(row, column), Qt::DisplayRole).toString().toStdString();
}

int TVirtualListView::GetSelectedIndex() const {
  QTreeView* v = View(this);
  if (!v || !v->selectionModel()) return -1;
  const QModelIndexList rows = v->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace wl
