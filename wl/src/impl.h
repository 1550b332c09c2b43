#pragma once
// Internals of the window layer shared by its sources (Qt lives here).
#include <QDialog>
#include <QImage>
#include <QEventLoop>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// The prefix of the widget properties by which the layer finds its own
// windows. A component library that carries a copy of the layer builds it
// with a prefix of its own, so that the program's copy and the library's
// never take each other's widgets (and handle numbers) for their windows.
#ifndef WL_TAG_PREFIX
#define WL_TAG_PREFIX "wl"
#endif
#define WL_TAG(name) WL_TAG_PREFIX name
#include <map>
#include <string>
#include <string_view>

#include "wl/dc.h"
#include "wl/window.h"

class QPainter;

namespace wl {

// The interface code page (1251, or 1257 for the Latvian interface).
unsigned UiCp();
QString FromCp(std::string_view narrow);
QString FromCp(std::string_view narrow, unsigned cp);
std::string ToCp(const QString& text);
std::string ToCp(const QString& text, unsigned cp);
// Sets a context's painter to the context's whole state (after begin()).
void ApplyDcState(TDC& dc);
// The painter a context of another kind draws with (not yet begun).
void SetDcPainter(TDC& dc, QPainter* painter);
inline QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

inline QRect ToQRect(const TRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline TRect FromQRect(const QRect& r) { return TRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

struct TWindowImpl {
  QPointer<QWidget> widget;
  std::map<unsigned, QTimer*> timers;
  bool modal = false;
  QEventLoop* loop = nullptr;
  int result = 0;
  bool destroying = false;
  unsigned cursor = 0;  // the picture id of the window's cursor, 0 the arrow
};

// The registry of window handles: a new handle for a window (top-level
// windows are also kept in the order they were made), and its removal.
THandle AddWindowHandle(TWindow* window, bool topLevel);
void RemoveWindowHandle(THandle handle);

// The virtual key (VK_*) of a key of the toolkit, 0 when it has none.
unsigned VirtualKeyOfToolkitKey(int key);
// The toolkit's key of a virtual key (VK_*, letters, digits), 0 for none.
int ToolkitKeyOfVirtualKey(unsigned virtualKey);
// The text of the tip shown last over a window (UTF-8, lines split by
// "\n"; empty once hidden).
std::string& ShownWindowTip();

// The window of a widget, or of its nearest ancestor that has one.
TWindow* WindowOfWidget(const QObject* object);
void TagWidget(QWidget* widget, THandle handle);
// A child's rectangle in its parent's client area.
TRect ChildRect(const TWindow* child);
// The window a wrapper of a handle stands for (itself for other windows).
TWindow* RealWindow(TWindow* w);
// The widget a window made with `parent` hangs on (a wrapped handle's too).
QWidget* OwnerWidget(const TWindow* parent);

// The top-level widgets of our windows forward their events here.
class TWindowWidget : public QWidget {
 public:
  TWindowWidget(TWindow* owner, QWidget* parent);
 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The mouse buttons become WM_LBUTTONDOWN .. WM_MBUTTONUP, with the
  // key-state flags and the client point; the second press of a double
  // click comes as a press and then as WM_xBUTTONDBLCLK.
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  // The tooltip request becomes the window's tip request (wl/tooltip.h).
  bool event(QEvent* e) override;
  // A key becomes WM_KEYDOWN (the virtual key) and, when it types a
  // character, WM_CHAR (the character in the interface code page).
  void keyPressEvent(QKeyEvent* e) override;
 private:
  THandle handle_;
};

class TDialogWidget : public QDialog {
 public:
  TDialogWidget(TWindow* owner, QWidget* parent);
  void reject() override;  // Escape: the cancel command
 protected:
  // A move of the mouse over the dialog or one of its controls becomes
  // WM_MOUSEMOVE with the dialog's client point.
  void mouseMoveEvent(QMouseEvent* e) override;
  bool event(QEvent* e) override;  // the controls track the mouse too
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
 private:
  THandle handle_;
};

// Paints a window through its Paint with a context over `painter`.
void PaintThrough(THandle handle, QPainter& painter, const QRect& rect);
// A context over a painter of the toolkit (owned by the caller).
std::unique_ptr<TDC> MakePainterDC(QPainter& painter);

struct TDib::Impl {
  QImage image;
};

// The font of the interface.
QFont InterfaceFont();

// Test hooks kept in the layer (set by wl/testing.h).
namespace hooks {
extern std::function<void(TWindow&)> modalShown;
}

// The width of a shown vertical scroll bar and the height of a shown
// horizontal one of a window (0 each when not shown).
TSize ShownScrollBars(const TWindow& window);

// Input flush of the error window: drops the queued input, posted messages
// 0x0010..0x020D and pending timer ticks of this thread.
void FlushInputMessages();

}  // namespace wl
