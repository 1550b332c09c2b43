/*
 * Prints windows and drawn pages to a printer, a PDF document or a PNG picture. TPrinter holds the
 * chosen target, and its PrintWindow and PreviewWindow share PaintWindow, which resizes the live
 * window to the page's proportions, grabs it and restores it. Two global counters tell the
 * window's own code that it is being laid out for a page and whether that page is real output.
 * TPrintDC instead lets the caller draw pages through a painter, in the order StartDoc, StartPage,
 * EndPage, EndDoc.
 */
#include "wl/printer.h"

#include <QDir>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "impl.h"

namespace wl {

std::vector<std::string> InstalledPrinters() {
  std::vector<std::string> names;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
  return names;
}

std::string DefaultPrinterName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

namespace {
// Counters rather than flags, so that nested layouts work: the state ends with the outermost
// leave. Each enter needs a leave with the same `toPaper`.
int g_printLayout = 0;
int g_printingToPaper = 0;

// a * b / c rounded to the nearest integer, with a 64-bit intermediate.
int MulDiv(int a, int b, int c) {
  // Rounds halves away from zero, so 7 * 1 / 2 gives 4. A zero divisor gives 0.
  return c == 0 ? 0 : static_cast<int>(std::llround(static_cast<double>(int64_t{a} * b) / c));
}

// An A4 page lying on its side, in pixels at 96 per inch.
constexpr int kPicturePageWidth = 1123, kPicturePageHeight = 794;
// 96 dots per inch divided by 0.0254 metres, rounded up.
constexpr int kPictureDotsPerMeter = 3780;
}  // namespace

bool PrintLayout() { return g_printLayout > 0; }
bool PrintingToPaper() { return g_printingToPaper > 0; }
void EnterPrintLayout(bool toPaper) {
  ++g_printLayout;
  if (toPaper) ++g_printingToPaper;
}
void LeavePrintLayout(bool toPaper) {
  --g_printLayout;
  if (toPaper) --g_printingToPaper;
}

// Finds the largest area of 297 to 210 proportions that fits the page. At equal resolutions an
// upright page of 794 x 1123 allows a height of 794 * 210 / 297 = 561, so the result is 794 x 561.
// Without a usable resolution the whole page is taken.
TSize PrintedArea(int width, int height, int resX, int resY) {
  if (resX <= 0 || resY <= 0) return {width, height};
  // The inner MulDiv expresses the height in horizontal pixels, which matters when the two
  // resolutions differ.
  const int fullHeightWidth = MulDiv(MulDiv(height, resX, resY), 297, 210);
  const int fullWidthHeight = MulDiv(MulDiv(width, resY, resX), 210, 297);
  if (fullHeightWidth < width) return {fullHeightWidth, height};
  if (fullWidthHeight < height) return {width, fullWidthHeight};
  // Reached when the page already has these proportions to within rounding.
  return {fullHeightWidth, fullWidthHeight};
}

// A picture target made by ToFile is valid but has no printer, so `valid` alone does not permit
// using the pointer.
struct TPrinter::Impl {
  std::unique_ptr<QPrinter> printer;
  bool valid = false;
  std::string pictureFile;  // pages go to this picture instead
  std::string pdfFile;      // the PDF document of ToFile
};

TPrinter::TPrinter() : impl_(std::make_unique<Impl>()) {
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // Without a default printer the object stays invalid, until LoadSetup or an accepted PrintDialog
  // supplies one.
  impl_->valid = !info.isNull();
  if (impl_->valid) impl_->printer = std::make_unique<QPrinter>(info);
}

TPrinter::~TPrinter() = default;

std::unique_ptr<TPrinter> TPrinter::ToFile(const std::string& path, bool landscape) {
  auto p = std::make_unique<TPrinter>();
  // The ending counts in either case, so "A.PDF" is a document too. Every other name becomes a
  // picture, whose page always lies on its side whatever `landscape` says.
  const bool pdf = path.size() >= 4 && QString::fromStdString(path.substr(path.size() - 4)).toLower() == ".pdf";
  if (pdf) {
    p->impl_->printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    p->impl_->printer->setOutputFormat(QPrinter::PdfFormat);
    p->impl_->printer->setOutputFileName(QString::fromStdString(path));
    p->impl_->printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    p->impl_->pdfFile = path;
  } else {
    p->impl_->printer.reset();
    p->impl_->pictureFile = path;
  }
  p->impl_->valid = true;
  return p;
}

unsigned TPrinter::GetError() const { return impl_->valid ? kNoError : kNoDefaultPrinter; }

std::string TPrinter::FileName() const {
  return !impl_->pictureFile.empty() ? impl_->pictureFile : impl_->pdfFile;
}

std::string TPrinter::DeviceName() const {
  // Must come first, because a picture target is valid while its printer is null.
  if (!impl_->pictureFile.empty()) return impl_->pictureFile;
  return impl_->valid ? impl_->printer->printerName().toStdString() : std::string();
}

// The file holds the printer's name on one line and 1 for landscape on the next; a missing second
// line means portrait. An unknown printer gives false and leaves the current one in place.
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
  if (!impl_->valid || !impl_->printer) return false;
  // Written under a temporary name and then renamed over the target, so the old set-up is not
  // truncated while the new one is being written. The inner block closes the stream before the
  // rename.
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
// Null when the window, its Impl or its widget is missing; the Qt dialogs then open without a
// parent.
QWidget* WidgetOf(TWindow* w) { return w && w->Impl() ? w->Impl()->widget : nullptr; }

// The counters are lowered however the painting ends.
struct PrintLayoutScope {
  explicit PrintLayoutScope(bool toPaper) : toPaper_(toPaper) {
    ++g_printLayout;
    if (toPaper_) ++g_printingToPaper;
  }
  ~PrintLayoutScope() {
    --g_printLayout;
    if (toPaper_) --g_printingToPaper;
  }
  bool toPaper_;
};

// The window is given, for the time of the page, the client size of the
// printed area in screen pixels, so that it lays itself out for the
// page's proportions; it paints itself and its children into a picture
// that fills the printed area.
void PaintWindow(QPaintDevice& device, QWidget* widget, bool toPaper) {
  QPainter p(&device);
  const QRect page = p.viewport();
  const int devX = device.logicalDpiX(), devY = device.logicalDpiY();
  const TSize area = PrintedArea(page.width(), page.height(), devX, devY);
  // Converts printer dots to screen pixels: 6600 dots at 600 per inch are 1056 pixels at 96. The
  // lower limit of 1 keeps the widget from getting an empty size.
  const QSize client(std::max(1, MulDiv(area.cx, widget->logicalDpiX(), devX)),
                     std::max(1, MulDiv(area.cy, widget->logicalDpiY(), devY)));
  const QSize saved = widget->size();
  QPixmap picture;
  {
    // Resize, grab and restore all happen inside the scope, so size and paint handlers that ask
    // PrintLayout() get true throughout.
    PrintLayoutScope scope(toPaper);
    widget->resize(client);
    picture = widget->grab();
    widget->resize(saved);
  }
  // Scales the screen-resolution picture up or down to the printed area, at the page's top left.
  p.drawPixmap(QRect(page.topLeft(), QSize(area.cx, area.cy)), picture);
}
}  // namespace

bool TPrinter::Setup(TWindow* parent, const std::string& caption) {
  // A file has no page set-up of its own to choose.
  if (!impl_->valid || !impl_->printer || !impl_->pdfFile.empty()) return false;
  QPageSetupDialog dlg(impl_->printer.get(), WidgetOf(parent));
  if (!caption.empty()) dlg.setWindowTitle(FromCp(caption));
  return dlg.exec() == QDialog::Accepted;
}

bool TPrinter::ChoosePrinter(TWindow* parent, const std::string& caption) {
  // Only a real printer can be exchanged; both kinds of file target are refused.
  if (!impl_->valid || !impl_->printer || !impl_->pdfFile.empty() || !impl_->pictureFile.empty()) return false;
  QPrintDialog dlg(impl_->printer.get(), WidgetOf(parent));
  dlg.setWindowTitle(FromCp(caption));
  dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
  return dlg.exec() == QDialog::Accepted;
}

bool TPrinter::PrintWindow(TWindow& window, const char* documentName) {
  QWidget* w = WidgetOf(&window);
  if (!impl_->valid || !w) return false;
  // The picture branch comes before any use of the printer, which is null for such a target.
  if (!impl_->pictureFile.empty()) {
    QImage page(kPicturePageWidth, kPicturePageHeight, QImage::Format_RGB32);
    page.setDotsPerMeterX(kPictureDotsPerMeter);
    page.setDotsPerMeterY(kPictureDotsPerMeter);
    page.fill(Qt::white);
    PaintWindow(page, w, true);
    return page.save(QString::fromStdString(impl_->pictureFile), "PNG");
  }
  impl_->printer->setDocName(FromCp(documentName ? documentName : ""));
  PaintWindow(*impl_->printer, w, true);
  return true;
}

bool TPrinter::PreviewWindow(TWindow& window, const char* title) {
  QWidget* w = WidgetOf(&window);
  if (!impl_->valid || !impl_->printer || !w) return false;
  QPrintPreviewDialog dlg(impl_->printer.get(), WidgetOf(window.GetParent()));
  dlg.setWindowTitle(FromCp(title ? title : ""));
  // The dialog may ask for its pages again, for instance after a change of orientation, and the
  // window is then laid out anew each time. With `toPaper` false, PrintingToPaper() does not count
  // the preview as output.
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, [w](QPrinter* pr) { PaintWindow(*pr, w, false); });
  dlg.exec();
  return true;
}

// ---------------------------------------------------------------------------
// The print dialog and the printer's pages

bool TPrinter::PrintDialog(TWindow* parent, const std::string& documentName) {
  // A picture target is refused, and a PDF target only takes the document name, without a dialog.
  // True means that printing may go on.
  if (!impl_->pictureFile.empty()) return false;
  if (!impl_->pdfFile.empty()) {
    impl_->printer->setDocName(FromCp(documentName));
    return true;
  }
  if (!impl_->printer) {
    // No printer installed: the PDF file printer, its file named after the
    // document in the current folder.
    impl_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impl_->printer->setOutputFormat(QPrinter::PdfFormat);
    impl_->printer->setOutputFileName(QDir::current().absoluteFilePath(FromCp(documentName) + QStringLiteral(".pdf")));
  }
  impl_->printer->setDocName(FromCp(documentName));
  QPrintDialog dlg(impl_->printer.get(), WidgetOf(parent));
  if (dlg.exec() != QDialog::Accepted) return false;
  // Set only after acceptance, so cancelling on a machine without a printer leaves the object
  // invalid.
  impl_->valid = true;
  return true;
}

struct TPrintDC::Pages {
  // Borrowed from the TPrinter, which must outlive this object and must not replace its printer
  // meanwhile, as LoadSetup does.
  QPrinter* printer = nullptr;
  QPainter painter;
  bool inDoc = false;
  bool firstPagePending = false;
};

TPrintDC::TPrintDC(TPrinter& printer) : pages_(std::make_unique<Pages>()) {
  EnsureToolkit();
  // For a picture target or an invalid printer the pointer stays null; StartDoc then fails and the
  // measures are 0.
  if (printer.impl_->valid && printer.impl_->pictureFile.empty()) pages_->printer = printer.impl_->printer.get();
  // The painter is attached before it is active; it lives in the heap-held Pages, so its address
  // stays the same.
  SetDcPainter(*this, &pages_->painter);
}

TPrintDC::~TPrintDC() {
  // Finishes a document that was left open without EndDoc.
  if (pages_->painter.isActive()) pages_->painter.end();
}

bool TPrintDC::StartDoc(const std::string& documentName) {
  if (!pages_->printer || pages_->inDoc) return false;
  pages_->printer->setDocName(FromCp(documentName));
  if (!pages_->painter.begin(pages_->printer)) return false;
  pages_->inDoc = true;
  pages_->firstPagePending = true;
  // Beginning a painter resets its pen, font and other settings, so the state already set on the
  // DC has to be applied again.
  ApplyDcState(*this);
  return true;
}

bool TPrintDC::StartPage() {
  if (!pages_->inDoc) return false;
  // Starting the painter has already opened the first page; calling newPage here would put out a
  // blank sheet.
  if (pages_->firstPagePending) {
    pages_->firstPagePending = false;
    return true;
  }
  return pages_->printer->newPage();
}

// Ends nothing itself: the page is finished by the next StartPage or by EndDoc.
bool TPrintDC::EndPage() { return pages_->inDoc; }

bool TPrintDC::EndDoc() {
  if (!pages_->inDoc) return false;
  // Cleared first, so the document counts as closed even if the painter reports a failure.
  pages_->inDoc = false;
  return pages_->painter.end();
}

int TPrintDC::HorzSizeMm() const {
  // The printable width without margins, cut to whole millimetres: 287.8 gives 287.
  return pages_->printer ? static_cast<int>(pages_->printer->pageLayout().paintRect(QPageLayout::Millimeter).width()) : 0;
}
int TPrintDC::VertSizeMm() const {
  return pages_->printer ? static_cast<int>(pages_->printer->pageLayout().paintRect(QPageLayout::Millimeter).height()) : 0;
}
int TPrintDC::LogPixelsX() const { return pages_->printer ? pages_->printer->logicalDpiX() : 0; }
int TPrintDC::LogPixelsY() const { return pages_->printer ? pages_->printer->logicalDpiY() : 0; }
TSize TPrintDC::PageSizePx() const {
  if (!pages_->printer) return {0, 0};
  // The printable area in dots at the printer's current resolution.
  const QRect r = pages_->printer->pageLayout().paintRectPixels(pages_->printer->resolution());
  return {r.width(), r.height()};
}

}  // namespace wl
