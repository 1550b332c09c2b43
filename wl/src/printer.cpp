#include "wl/printer.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>
#include <fstream>

#include "impl.h"

namespace wl {

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  return names;
}

std::string DefaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;
  bool valid = false;
};

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  impl_->valid = !info.isNull();
  if (impl_->valid) impl_->printer = std::make_unique<QPrinter>(info);
}

TPrinter::~TPrinter() = default;

unsigned TPrinter::GetError() const { return impl_->valid ? kNoError : kNoDefaultPrinter; }

std::string TPrinter::DeviceName() const {
  return impl_->valid ? impl_->printer->printerName().toStdString() : std::string();
}

bool TPrinter::LoadSetup(const std::string& path) {
  std::ifstream in(path);
  std::string name;
  int landscape = 0;
  if (!std::getline(in, name)) return false;
  in >> landscape;
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return false;
  impl_->printer = std::make_unique<QPrinter>(info);
  impl_->printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  impl_->valid = true;
  return true;
}

bool TPrinter::SaveSetup(const std::string& path) const {
  if (!impl_->valid) return false;
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << impl_->printer->printerName().toStdString() << "\n"
        << (impl_->printer->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0) << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

namespace {
QWidget* WidgetOf(TWindow* w) { return w && w->Impl() ? w->Impl()->widget : nullptr; }

void PaintWindow(QPrinter& printer, QWidget* widget) {
  QPainter p(&printer);
  QPixmap picture = widget->grab();
  QRect page = p.viewport();
  QSize size = picture.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  p.drawPixmap(QRect(page.topLeft(), size), picture);
}
}  // namespace

bool TPrinter::Setup(TWindow* parent) {
  if (!impl_->valid) return false;
  QPageSetupDialog dlg(impl_->printer.get(), WidgetOf(parent));
  return dlg.exec() == QDialog::Accepted;
}

bool TPrinter::PrintWindow(TWindow& window, const char* documentName) {
  QWidget* w = WidgetOf(&window);
  if (!impl_->valid || !w) return false;
  impl_->printer->setDocName(QString::fromStdString(documentName ? documentName : ""));
  PaintWindow(*impl_->printer, w);
  return true;
}

bool TPrinter::PreviewWindow(TWindow& window, const char* title) {
  QWidget* w = WidgetOf(&window);
  if (!impl_->valid || !w) return false;
  QPrintPreviewDialog dlg(impl_->printer.get(), WidgetOf(window.GetParent()));
  dlg.setWindowTitle(FromCp(title ? title : ""));
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, [w](QPrinter* pr) { PaintWindow(*pr, w); });
  dlg.exec();
  return true;
}

}  // namespace wl
