// The error window with its countdown.
#include <QLabel>

#include <cstdio>
#include <cstring>

#include "impl.h"
#include "platform/codepage.h"
#include "wl/msgbox.h"
#include "qzlib/error.h"
#include "wl/errorwindow.h"
#include "wl/geometry.h"
#include "wl/uicp.h"

namespace {
// Shows an error message in a dialog that can close itself after a countdown. Both entry points go
// through ShowInErrorWindow, which runs the dialog, or a plain message box when there is no
// template. SetupWindow reads the message's code page, so that must be set before Execute. The
// timer's end and the OK button both stop the timer before they destroy the window, with different
// results.
constexpr unsigned kCountdownTimer = 200;
}

DEFINE_RESPONSE_TABLE1(TErrorWindow, TRpcDialog,
  wl::EvCommand(wl::IDOK, &TErrorWindow::CmOk))

TErrorWindow::TErrorWindow(const char* message, const char* caption, int seconds)
    : TRpcDialog(nullptr, 126, wl::GetApplicationObject()), message_(message), caption_(caption), seconds_(seconds) {
  YieldAtIdle = false;
  ok_ = new wl::TButton(this, wl::IDOK);
  // message_ stays a pointer to the caller's text, which must live until the window is done; the
  // extra 1 is for the ending null.
  text_ = new wl::TStatic(this, 101, static_cast<unsigned>(std::strlen(message ? message : "")) + 1);
}

void TErrorWindow::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (caption_) SetCaption(caption_);
  if (messageCp_ && messageCp_ != UiCodePage()) {
    if (auto* l = qobject_cast<QLabel*>(text_->Impl()->widget.data())) l->setText(wl::FromCp(message_ ? message_ : "", messageCp_));
  } else {
    text_->SetText(message_);
  }
  if (seconds_ != -1) {
    timerId_ = kCountdownTimer;
    // If no timer starts, the id goes back to 0 and the window waits for OK.
    if (!SetTimer(timerId_, 1000)) timerId_ = 0;
    UpdateCaption();
  }
  // Wholly inside the desktop's work area.
  wl::TRect r = GetWindowRect(), desk;
  GetDesktopRect(desk);
  int dx = 0, dy = 0;
  if (r.right > desk.right) dx = desk.right - r.right;
  // Checked after the right edge, so a window wider than the desktop keeps its left side visible;
  // top and bottom work alike.
  if (r.left + dx < desk.left) dx = desk.left - r.left;
  if (r.bottom > desk.bottom) dy = desk.bottom - r.bottom;
  if (r.top + dy < desk.top) dy = desk.top - r.top;
  if (dx || dy) MoveWindow(r.Offset(dx, dy));
}

void TErrorWindow::UpdateCaption() {
  char text[32];
  std::snprintf(text, sizeof text, "OK (%d)", seconds_);
  ok_->SetCaption(text);
}

void TErrorWindow::EvTimer(unsigned timerId) {
  TRpcDialog::EvTimer(timerId);
  // From 15 the ticks show 14 down to 0, and the sixteenth makes it -1 and closes the window. That
  // -1 also skips the caption update below.
  if (timerId_ != 0 && timerId == timerId_ && --seconds_ < 0) {
    KillTimer(timerId_);
    timerId_ = 0;
    Destroy(kErrorWindowTimedOut);
  }
  // Without a countdown the template's caption stays.
  if (seconds_ != -1 && ok_->IsWindow()) UpdateCaption();
}

void TErrorWindow::CmOk() {
  if (timerId_ != 0) KillTimer(timerId_);
  timerId_ = 0;
  Destroy(wl::IDOK);
}

namespace {
void ShowInErrorWindow(const char* message, unsigned codePage) {
  wl::EnsureToolkit();
  wl::FlushInputMessages();
  TErrorWindow w(message, "ERROR", 15);
  w.SetMessageCodePage(codePage);
  if (w.HasTemplate()) {
    w.Execute();
    return;
  }
  // No language pack yet (a failure early in the start-up): the message
  // must still be seen.
  std::string text = message ? message : "";
  // Code page 0 means the text is already in the interface's own code page.
  if (codePage && codePage != UiCodePage())
    text = plat::FromUtf16(plat::ToUtf16(text, static_cast<plat::CodePage>(codePage)), static_cast<plat::CodePage>(UiCodePage()));
  wl::MessageBox(wl::kNoHandle, text.c_str(), "ERROR", wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST);
}
}  // namespace

void ShowErrorWindow(const char* message) { ShowInErrorWindow(message, 0); }

void InstallErrorWindowForFatalStop() {
  fatal_hooks::SetShowError([](const std::string& message) { ShowInErrorWindow(message.c_str(), 1251); });
}
