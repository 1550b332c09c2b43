#include "wl/programlist.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

#include "impl.h"

namespace wl {

namespace {
// The property by which the program's own copy of the layer (built with
// the default prefix) tags its windows' widgets with their handles.
constexpr const char* kProgramHandleTag = "wl" "Handle";

QTreeWidget* FindProgramList(THandle handle) {
  if (handle == kNoHandle || !qApp) return nullptr;
  for (QWidget* w : QApplication::allWidgets()) {
    const QVariant h = w->property(kProgramHandleTag);
    if (h.isValid() && h.value<THandle>() == handle) return qobject_cast<QTreeWidget*>(w);
  }
  return nullptr;
}

int CopyCut(const QString& text, char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  // A 1251 or 1257 character is one byte: cutting the characters cuts the
  // bytes the same.
  const std::string narrow = ToCp(text.left(size - 1));
  const int n = std::min(static_cast<int>(narrow.size()), size - 1);
  std::memcpy(buffer, narrow.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}
}  // namespace

struct TProgramListView::Impl {
  QPointer<QTreeWidget> tree;
};

TProgramListView::TProgramListView(THandle handle) : impl_(std::make_unique<Impl>()) {
  impl_->tree = FindProgramList(handle);
}

TProgramListView::~TProgramListView() = default;

bool TProgramListView::IsAttached() const { return !impl_->tree.isNull(); }

int TProgramListView::GetColumnCount() const { return impl_->tree ? impl_->tree->columnCount() : 0; }

int TProgramListView::GetItemCount() const { return impl_->tree ? impl_->tree->topLevelItemCount() : 0; }

int TProgramListView::GetColumnHeader(int column, char* buffer, int size) const {
  QTreeWidget* t = impl_->tree;
  const bool known = t && column >= 0 && column < t->columnCount();
  return CopyCut(known ? t->headerItem()->text(column) : QString(), buffer, size);
}

int TProgramListView::GetItemText(int item, int column, char* buffer, int size) const {
  QTreeWidget* t = impl_->tree;
  QTreeWidgetItem* i = t && column >= 0 && column < t->columnCount() ? t->topLevelItem(item) : nullptr;
  return CopyCut(i ? i->text(column) : QString(), buffer, size);
}

}  // namespace wl
