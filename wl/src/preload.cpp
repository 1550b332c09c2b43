// The start-up progress window.
#include <cstdio>
#include <ctime>

#include "platform/tick.h"
#include "wl/lang.h"
#include "wl/preload.h"
#include "wl/shade.h"

namespace {
// Optional callbacks; a null one means timing off, no trace, or the platform's tick count.
bool (*g_timing)() = nullptr;
void (*g_trace)(const char*) = nullptr;
uint32_t (*g_ticks)() = nullptr;
// Shared by all steps and windows, and not reset when a step begins.
uint32_t g_lastGaugeTick = 0;

bool TimingOn() { return g_timing && g_timing(); }
void Trace(const std::string& line) {
  if (g_trace) g_trace(line.c_str());
}
uint32_t Ticks() { return g_ticks ? g_ticks() : plat::GetTickCount(); }

std::string TimeOfDay() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// Output beyond 1199 bytes is cut off. Strings must be passed as C strings, since the arguments go
// straight to snprintf.
template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buf[1200];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}
}  // namespace

// The constructor does not set this; the destructor clears it only if it points to the window
// being destroyed.
CPreLoadWindow* CPreLoadWindow::Instance = nullptr;

void CPreLoadWindow::SetTimingSetting(bool (*reader)()) { g_timing = reader; }
void CPreLoadWindow::SetTraceSink(void (*sink)(const char*)) { g_trace = sink; }
void CPreLoadWindow::SetTickSource(uint32_t (*ticks)()) { g_ticks = ticks; }

CPreLoadWindow::CPreLoadWindow(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module)
    : TRpcDialog(parent, resId, module) {
  List = new wl::TListBox(this, 101);
  // Gauge and placeholder share an id; SetupWindow moves the gauge to where the dialog put the
  // placeholder. The range of 1000 matches the permille values of SetProgress.
  Gauge = new wl::TShadeGauge(this, "0%", 102, 0, 290, 357, 22, true, 1);
  Gauge->SetRange(0, 1000);
  Gauge->SetNativeUse(false);
  Placeholder = new wl::TStatic(this, 102);
}

CPreLoadWindow::~CPreLoadWindow() {
  if (IsWindow() && TimingOn()) {
    // The list is traced before Destroy, while its window still holds the lines.
    List->SetSelIndex(List->AddString(TimeOfDay().c_str()));
    Trace("Распечатка процесса загрузки");
    for (int i = 0; i < List->GetCount(); ++i) Trace(Format("%02d: %s", i, List->GetString(i).c_str()));
    Trace("Конец распечатки процесса загрузки");
  }
  HasStep = false;
  StepText.clear();
  if (IsWindow()) Destroy(wl::IDCANCEL);
  if (Instance == this) Instance = nullptr;
}

DEFINE_RESPONSE_TABLE1(CPreLoadWindow, TRpcDialog,
  wl::EvSizeMsg())

void CPreLoadWindow::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (Placeholder->IsWindow() && Gauge->IsWindow()) {
    wl::TRect r = Placeholder->GetWindowRect();
    // The placeholder's place comes in screen coordinates, but MoveWindow needs them relative to
    // this dialog.
    wl::TPoint tl = ScreenToClient(r.TopLeft());
    Gauge->MoveWindow(wl::TRect(wl::TPoint(tl.x, tl.y), r.Size()), true);
  }
  Gauge->SetValue(0);
  Gauge->SetLed(0, 90);
  Gauge->SetColor(0x800000);
  List->SetSelIndex(List->AddString(TimeOfDay().c_str()));
}

// With timing on, the start line stays and EndStep appends another. Otherwise LinePos remembers
// the line, and EndStep replaces it with the result.
void CPreLoadWindow::BeginStep(const char* text, int showCount) {
  ShowCount = showCount;
  StepText = std::string(text ? text : "") + "...";
  HasStep = true;
  if (TimingOn()) {
    List->AddString(Format(ResourceText(12950).narrow, StepText.c_str(), TimeOfDay().c_str()).c_str());
  } else {
    LinePos = List->AddString(StepText.c_str());
    if (LinePos < 0) Trace(Format("Не могу добавить строку \"%s\" в список", StepText.c_str()));
  }
  List->SetSelIndex(List->GetCount() - 1);
  SetProgress(0, 0);
}

// 3 of 8 gives 375 permille, shown as 37.5. A value of 0, also the result for a zero total, skips
// the rate limit and clears the caption, so steps can reset the gauge at once.
void CPreLoadWindow::SetProgress(int done, int total) {
  // In 64 bits: a large `done` must not overflow the product.
  long long permille = total == 0 ? 0 : static_cast<long long>(done) * 1000 / total;
  std::string caption;
  if (permille != 0) {
    uint32_t now = Ticks();
    // At most one update in 500 ms; others are dropped, even the last of a step. Unsigned
    // subtraction survives the wrap of the counter: from 0xFFFFFF00 to 0x200 is 768.
    if (now - g_lastGaugeTick <= 500) return;
    g_lastGaugeTick = now;
    caption = Format(ResourceText(12948).narrow, permille * 0.1);
    if (ShowCount) caption += Format(ResourceText(12949).narrow, done, total);
  }
  Gauge->SetValue(static_cast<int>(permille));
  Gauge->SetCaption(caption.c_str());
  // Painted at once, without waiting for the message loop.
  UpdateWindow();
  Gauge->UpdateWindow();
}

void CPreLoadWindow::EndStep(int errors) {
  if (!HasStep) return;  // no step is open: nothing to close
  std::string line = errors == 0 ? Format("%s OK", StepText.c_str()) : Format("%s %d ERRORS", StepText.c_str(), errors);
  if (TimingOn()) {
    line += ResourceText(14408).narrow;
    line += TimeOfDay();
    List->AddString(line.c_str());
  } else {
    List->DeleteString(LinePos);
    List->InsertString(line.c_str(), LinePos);
  }
  List->SetSelIndex(List->GetCount() - 1);
  SetProgress(0, 0);
  LinePos = 0;
  HasStep = false;
  StepText.clear();
}

// Opens a step for the lifetime of this object; with a null window it does nothing.
PreLoadStep::PreLoadStep(CPreLoadWindow* window, const char* text, long long total)
    : active_(window != nullptr), window_(window), text_(text) {
  if (active_) window_->BeginStep(text_, 0);
  // Halve until done * 1000 cannot overflow 32 bits.
  while (total > 2147483) {
    // A total of 5000000 is halved twice to 1250000, so shift_ is 2. Progress shifts `done` alike,
    // and 2500000 becomes 625000, still one half.
    total >>= 1;
    ++shift_;
  }
  total_ = static_cast<int>(total);
}

// Closes the step as successful, also when the scope is left by an exception.
PreLoadStep::~PreLoadStep() {
  if (active_) window_->EndStep(0);
}

void PreLoadStep::Progress(long long done) {
  if (active_) window_->SetProgress(static_cast<int>(done >> shift_), total_);
}
