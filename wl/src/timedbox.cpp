// The timed message box and the self-closing window mixin.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "impl.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/msgbox.h"
#include "wl/timedbox.h"

namespace {
// Shows a message box that answers for the user when its time runs out, and gives windows a way to
// close themselves after a delay. TimedMessageBox builds the dialog and runs it; SetupWindow fills
// in text, icon, buttons and default, then starts a timer, and a button command or the timer ends
// the box through Destroy with the answer's id. The steps of SetupWindow depend on each other's
// results, so their order matters. Both the end time and the ticks read the clock through one
// replaceable pointer.
time_t (*g_clock)() = nullptr;
time_t Now() { return g_clock ? g_clock() : std::time(nullptr); }

// Button ids in the order the box keeps them.
constexpr int kButtonIds[7] = {wl::IDABORT, wl::IDCANCEL, wl::IDIGNORE, wl::IDNO, wl::IDOK, wl::IDRETRY, wl::IDYES};
}  // namespace

// Null brings back std::time. An open box compares its stored end time with whatever clock is set
// at each tick.
void SetTimedBoxClock(time_t (*clock)()) { g_clock = clock; }

TTimeMessageBox::TTimeMessageBox(wl::TWindow* parent, const char* text, const char* caption, int style, int seconds,
                                 int defaultAnswer, int countdownButton, const wl::TResId& templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module),
      Text(text),
      Caption(caption),
      Style(style),
      Seconds(seconds),
      DefaultAnswer(defaultAnswer),
      CountdownButton(countdownButton) {
  // Every button is attached whatever the style; ArrangeButtons hides them all and shows those the
  // style asks for.
  for (int id : kButtonIds) Buttons.push_back(new wl::TButton(this, id));
  TextCtl = new wl::TStatic(this, 102, static_cast<unsigned>(std::strlen(text ? text : "")) + 1);
  IconCtl = new wl::TStatic(this, 101, 2);
}

TTimeMessageBox::~TTimeMessageBox() = default;

DEFINE_RESPONSE_TABLE1(TTimeMessageBox, TRpcDialog,
  wl::EvTimerMsg(&TTimeMessageBox::EvTimer),
  wl::EvCommandAndId(wl::IDABORT, &TTimeMessageBox::CmButton),
  wl::EvCommandAndId(wl::IDIGNORE, &TTimeMessageBox::CmButton),
  wl::EvCommandAndId(wl::IDOK, &TTimeMessageBox::CmButton),
  wl::EvCommandAndId(wl::IDCANCEL, &TTimeMessageBox::CmButton),
  wl::EvCommandAndId(wl::IDNO, &TTimeMessageBox::CmButton),
  wl::EvCommandAndId(wl::IDRETRY, &TTimeMessageBox::CmButton),
  wl::EvCommandAndId(wl::IDYES, &TTimeMessageBox::CmButton))

void TTimeMessageBox::CmButton(unsigned id) { Destroy(static_cast<int>(id)); }

wl::TButton* TTimeMessageBox::ButtonById(int id) const {
  for (wl::TButton* b : Buttons)
    if (b->Attr.Id == id) return b;
  return nullptr;
}

void TTimeMessageBox::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (Style & (0x1000 | 0x40000)) ModifyExStyle(0, wl::WS_EX_TOPMOST);
  if (Style & 0x4000) ModifyExStyle(0, wl::WS_EX_CONTEXTHELP);
  if (Style & 0x10000) BringToForeground();
  SetCaption(Caption);
  TextCtl->SetText(Text);

  // These bits hold one number, not separate flags: 0x30 is a choice of its own. Zero and values
  // from 0x50 up give neither sound nor picture.
  int icon = Style & 0xF0;
  if (icon >= 0x10 && icon <= 0x40) {
    wl::MessageBeep(static_cast<unsigned>(icon));
    Icon = std::make_unique<wl::TDib>();
    bool loaded = false;
    if (icon == 0x10) {
      // The error icon lives in the language pack.
      wl::TModule* m = LanguageModule();
      loaded = m && m->Pack() && Icon->LoadFile(m->Pack()->PicturePath(18));
    } else {
      QStyle::StandardPixmap sp = icon == 0x20 ? QStyle::SP_MessageBoxQuestion
                                : icon == 0x30 ? QStyle::SP_MessageBoxWarning
                                               : QStyle::SP_MessageBoxInformation;
      QIcon qi = QApplication::style()->standardIcon(sp);
      Icon->GetImpl()->image = qi.pixmap(32, 32).toImage();
      loaded = Icon->IsOk();
    }
    if (!loaded) Icon.reset();
  }
  if (Icon) {
    IconCtl->SetIcon(Icon.get());
    wl::TRect ir = wl::ChildRect(IconCtl), tr = wl::ChildRect(TextCtl);
    // Only the left edge moves, so the text's width changes; FitText wraps to that width and has
    // to run afterwards.
    tr.left = ir.right + 10;
    TextCtl->MoveWindow(tr);
  }
  // ArrangeButtons centres in the client width and takes the row's top from a button, both of
  // which FitText may change. It also fills in a zero DefaultAnswer before ChooseDefault uses it.
  FitText();
  ArrangeButtons();
  ChooseDefault();
  if (Seconds != -1) {
    // An absolute end keeps late ticks from lengthening the wait: at clock 1000 with 30 seconds it
    // is 1030. Zero seconds ends the box on the first tick.
    EndTime = static_cast<int>(Now()) + Seconds;
    SetTimer(kTimerId, 100);
  }
  KeepOnScreen();
}

// Grows (or shrinks) the box and its text control to the text's size,
// moving the buttons down by the change of height.
void TTimeMessageBox::FitText() {
  QWidget* tw = TextCtl->Impl()->widget;
  if (!tw) return;
  wl::TRect tr = wl::ChildRect(TextCtl);
  QFontMetrics fm(tw->font());
  QRect need = fm.boundingRect(QRect(0, 0, std::max(1, tr.Width()), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                               wl::FromCp(Text ? Text : ""));
  // Either difference may be negative. A control of 200 by 40 and a need of 150 by 60 give dw -50
  // and dh 20, so the box gets narrower and taller.
  if (need.height() < tr.Height() && need.width() < tr.Width()) return;
  int dw = need.width() - tr.Width(), dh = need.height() - tr.Height();
  wl::TRect box = GetWindowRect();
  box.right += dw;
  box.bottom += dh;
  // Centred in the work area of the parent's monitor, or the cursor's.
  TScreenFacts& f = ScreenFacts();
  wl::TWindow* owner = wl::RealWindow(GetParent());
  int monitor = owner && owner->IsWindow() ? f.MonitorFromRect(owner->GetWindowRect()) : -1;
  if (monitor < 0) monitor = f.MonitorFromPoint(f.CursorPos());
  wl::TRect mon, work;
  if (f.MonitorInfo(monitor, mon, work))
    box.MoveTo(work.left + (work.Width() - box.Width()) / 2, work.top + (work.Height() - box.Height()) / 2);
  MoveWindow(box);
  for (wl::TButton* b : Buttons) {
    wl::TRect br = wl::ChildRect(b);
    b->MoveWindow(br.Offset(0, dh));
  }
  tr.right += dw;
  tr.bottom += dh;
  TextCtl->MoveWindow(tr);
}

void TTimeMessageBox::ArrangeButtons() {
  std::vector<int> ids;
  switch (Style & 0x0F) {
    case 1: ids = {wl::IDOK, wl::IDCANCEL}; break;
    case 2: ids = {wl::IDABORT, wl::IDRETRY, wl::IDIGNORE}; break;
    case 3: ids = {wl::IDYES, wl::IDNO, wl::IDCANCEL}; break;
    case 4: ids = {wl::IDYES, wl::IDNO}; break;
    case 5: ids = {wl::IDRETRY, wl::IDCANCEL}; break;
    default: ids = {wl::IDOK}; break;
  }
  for (wl::TButton* b : Buttons) {
    b->EnableWindow(false);
    b->Show(wl::SW_HIDE);
  }
  wl::TButton* first = ButtonById(ids[0]);
  if (!first || !first->IsWindow()) return;
  wl::TRect fr = wl::ChildRect(first);
  int w = fr.Width(), n = static_cast<int>(ids.size());
  wl::TRect client = GetClientRect();
  // The n buttons take n widths and n - 1 gaps of 6: three of 75 need 237, so in a client area 400
  // wide the row starts at 200 - 118 = 82.
  int left = client.Width() / 2 + client.left - (n * (w + 6) - 6) / 2;
  for (int id : ids) {
    wl::TButton* b = ButtonById(id);
    if (!b) continue;
    wl::TRect br = wl::ChildRect(b);
    b->MoveWindow(wl::TRect(left, fr.top, left + w, fr.top + br.Height()));
    b->Show(wl::SW_SHOW);
    b->EnableWindow(true);
    left += w + 6;
  }
  if (DefaultAnswer == 0) DefaultAnswer = ids[0];
}

void TTimeMessageBox::ChooseDefault() {
  if (CountdownButton == 0) CountdownButton = DefaultAnswer;
  // The old mark goes first: old and new default may be the same button, which would otherwise
  // lose it.
  if (wl::TButton* old = ButtonById(GetDefaultId())) old->SetStyle(wl::BS_PUSHBUTTON);
  SetDefaultId(DefaultAnswer);
  if (wl::TButton* b = ButtonById(DefaultAnswer)) {
    b->SetStyle(wl::BS_DEFPUSHBUTTON);
    b->SetFocus();
  }
}

void TTimeMessageBox::EvTimer(unsigned timerId) {
  TRpcDialog::EvTimer(timerId);
  if (Seconds == -1) return;  // no countdown: other timers do not end the box
  int now = static_cast<int>(Now());
  if (now >= EndTime) {
    Destroy(DefaultAnswer);
    return;
  }
  wl::TButton* b = CountdownButton ? ButtonById(CountdownButton) : nullptr;
  if (!b || !b->IsWindow()) return;
  // After the first tick the caption already carries a countdown, so that is cut off before the
  // new one is added: "OK (12)" becomes "OK", then "OK (11)".
  std::string text = b->GetCaption().substr(0, 20);
  size_t cut = text.find_first_of(" (");
  if (cut != std::string::npos) text.resize(cut);
  char line[64];
  std::snprintf(line, sizeof line, "%s (%d)", text.c_str(), EndTime - now);
  b->SetCaption(line);
}

// Button and time-out both end here. The test mirrors SetupWindow, which starts no timer for -1.
void TTimeMessageBox::Destroy(int retVal) {
  if (Seconds != -1) KillTimer(kTimerId);
  TRpcDialog::Destroy(retVal);
}

int TimedMessageBox(wl::THandle owner, const char* text, const char* caption, int style, int seconds,
                    int defaultAnswer, int countdownButton) {
  // Declared before box, so the wrapped owner is destroyed after the dialog that has it as parent.
  std::unique_ptr<wl::TTempWindow> parent;
  if (owner != wl::kNoHandle) parent = std::make_unique<wl::TTempWindow>(owner);
  TTimeMessageBox box(parent.get(), text, caption, style, seconds, defaultAnswer, countdownButton, 49,
                      parent ? nullptr : wl::GetApplicationObject());
  return box.Execute();
}

TTimerHideWindow::TTimerHideWindow(int seconds, int result) : Timeout(seconds * 1000), Result(result), TimerId(std::rand()) {}

DEFINE_RESPONSE_TABLE1(TTimerHideWindow, wl::TWindow,
  wl::EvTimerMsg(&TTimerHideWindow::EvTimer))

void TTimerHideWindow::SetupWindow() { SetTimer(static_cast<unsigned>(TimerId), static_cast<unsigned>(Timeout)); }

// Other timers' ticks go on to the base class. Its own timer is killed before Destroy, so it fires
// once.
void TTimerHideWindow::EvTimer(unsigned timerId) {
  if (timerId != static_cast<unsigned>(TimerId)) {
    wl::TWindow::EvTimer(timerId);
    return;
  }
  KillTimer(timerId);
  Destroy(Result);
}
