// The clock text, the date text and the floating clock window.
#include "frame/Clock.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Dspr/ForecastShell.h"
#include "Layout/PanelZones.h"
#include "Net/PeerExchange.h"
#include "frame/RegKeys.h"
#include "qzlib/GameClock.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "shell/ExchangeMode.h"
#include "wl/drag.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/uicp.h"

namespace {


// Game time from which ClockText counts its elapsed seconds; zero until SetClockStartTime is
// called.
int32_t g_clockStart = 0;
int g_showDate = -1;  // -1: not read yet

bool ShowDateOnClock() {
  // The first successful read is kept, so a later change of the setting shows only after
  // ForgetClockTextSettings puts -1 back. The early return below leaves -1 in place, so the
  // setting is still read once a settings file is known.
  if (g_showDate < 0) {
    // Before a settings file is set there is nothing to read (and the
    // settings layer would stop the program).
    if (ProfileFilePath().empty()) return false;
    g_showDate = ProfileReadBool("настройка", "Показывать_Дату_На_Часах", false) ? 1 : 0;
  }
  return g_showDate == 1;
}

// A format text of the pack may hold only %d directives (at most `count`)
// before it is given to the C library's scanf or printf with ints.
bool IntFormat(const char* format, int count) {
  // A null format is refused here, so a failed resource lookup can be passed in directly.
  if (!format) return false;
  int n = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // "%%" prints a percent sign and takes no argument, so it is not counted.
    if (*p == '%') continue;
    while (*p >= '0' && *p <= '9') ++p;
    // After the width digits only 'd' will do: "%02d" passes, while "%s", "%ld" and a lone '%' at
    // the end of the text are refused.
    if (*p != 'd') return false;
    ++n;
  }
  // Fewer directives than `count` is accepted: printf ignores spare arguments, and sscanf leaves
  // the spare targets as they were.
  return n <= count;
}

// A null module means the current language module. A missing module, pack or string gives an empty
// text, not an error.
std::string ModuleText(const wl::TModule* module, uint32_t id) {
  const wl::TModule* m = module ? module : LanguageModule();
  const std::u16string* s = m && m->Pack() ? m->Pack()->FindString(id) : nullptr;
  if (!s) return {};
  return WideToAnsiCp(*s, UiCodePage());
}

// Reading and writing the placement share this format, so what WriteClockPlacement saves
// ReadClockPlacement can parse. A pack text that fails the check is replaced by the plain comma
// form.
const char* PlacementFormat() {
  const char* f = ResourceText(kClockPlacementFormat).narrow;
  return IntFormat(f, 5) ? f : "%d,%d,%d,%d,%d";
}

// Set by CreateClockWindow once the window exists and cleared by the window's destructor.
PopupTimeWindow* g_clockWindow = nullptr;

}  // namespace

// Collects the outside values ClockText needs in one place. The start time and the date setting
// are not among them; ClockText takes those from this file's own variables.
ClockFacts CurrentClockFacts() {
  ClockFacts f;
  f.now = GameClock::Instance().Now();
  f.exchangeMode = ExchangeMode();
  const HemNetState& s = HemNetState::Instance();
  f.hemRoleNotTracking = s.HasRole() && !s.IsTrackingServer();
  f.forecastTotal = ForecastStationsTotal();
  f.forecastDone = ForecastStationsDone();
  return f;
}

void SetClockStartTime(int32_t gameTime) { g_clockStart = gameTime; }
int32_t ClockStartTime() { return g_clockStart; }
void ForgetClockTextSettings() { g_showDate = -1; }

std::string ClockText() { return ClockText(CurrentClockFacts()); }

// With a start of 1000, now at 1010 and 3 of 8 forecasts done, Field mode gives the time followed
// by "/10 - 3/8".
std::string ClockText(const ClockFacts& src) {
  int32_t now = src.now;
  time_t t = now;
  tm fields{};
  localtime_r(&t, &fields);
  int32_t elapsed = now - g_clockStart;
  int32_t total = src.forecastTotal;
  const Exchange mode = src.exchangeMode;
  bool hemRole = src.hemRoleNotTracking;
  char text[128];
  // Only the time is shown outside Field mode, for a hem role that is not tracking, and while at
  // most 5 seconds have passed with no forecast total. With a total of 0, an elapsed 5 still gives
  // the plain time and 6 adds "/6".
  if (mode != Exchange::Field || hemRole || (elapsed <= 5 && total <= 0)) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
  } else {
    int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d/%d", fields.tm_hour, fields.tm_min, fields.tm_sec, elapsed);
    // snprintf returns the length it wanted to write, which may exceed the buffer, so n is checked
    // before it serves as an offset.
    if (total != 0 && n > 0 && static_cast<size_t>(n) < sizeof text) {
      int32_t done = src.forecastDone;
      std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " - %d/%d", done, total);
    }
  }
  std::string out = text;
  if (ShowDateOnClock()) {
    char date[32];
    // tm_mon counts from 0 and tm_year from 1900, so 0 and 124 print as 01 and 2024. The leading
    // space parts the date from the time.
    std::snprintf(date, sizeof date, " %02u/%02u/%04u", static_cast<unsigned>(fields.tm_mday),
                  static_cast<unsigned>(fields.tm_mon + 1), static_cast<unsigned>(fields.tm_year + 1900));
    out += date;
  }
  return out;
}

// Builds day, month name, year and weekday name. With the fall-back year format the weekday stands
// in brackets: the format ends with "(" and the last append closes it.
std::string DateText(const wl::TModule* module, time_t time) {
  tm fields{};
  localtime_r(&time, &fields);
  char day[16];
  std::snprintf(day, sizeof day, "%2d ", fields.tm_mday);
  std::string out = day;
  // The month names must have consecutive ids starting with January, as tm_mon runs from 0 to 11.
  out += ModuleText(module, kTextFirstMonthName + static_cast<uint32_t>(fields.tm_mon));
  std::string yearFormat = ModuleText(module, kClockYearFormat);
  // The pack's text goes to snprintf as a format with one int, so it must pass the check first.
  if (!IntFormat(yearFormat.c_str(), 1)) yearFormat = " %d (";
  char year[128];
  std::snprintf(year, sizeof year, yearFormat.c_str(), fields.tm_year + 1900);
  out += year;
  // tm_wday is 0 for Sunday, so the weekday names must start there.
  out += ModuleText(module, kTextFirstWeekdayName + static_cast<uint32_t>(fields.tm_wday));
  out += ")";
  return out;
}

namespace {
// [отладка] "ОтдельноеОкноВремени" keeps the clock window's placement in the
// settings file while it reads as on (the placement text does); else the
// registry keeps it. Asked at each read and write of the placement, as the
// value changes with each write.
bool PlacementInSettings() {
  return !ProfileFilePath().empty() && ProfileReadBool("отладка", "ОтдельноеОкноВремени", false);
}
}  // namespace

// A value that is not found in the settings or the registry keeps the default that ClockPlacement
// gives it.
ClockPlacement ReadClockPlacement() {
  ClockPlacement p;
  if (PlacementInSettings()) {
    char text[256] = {};
    ProfileReadString("отладка", "ОтдельноеОкноВремени", "", text, sizeof text);
    // The defaults are loaded first because sscanf stops at the first mismatch: with the comma
    // format, "10,20" sets left and top and leaves the other three.
    int v[5] = {p.left, p.top, p.width, p.height, p.visible ? 1 : 0};
    std::sscanf(text, PlacementFormat(), &v[0], &v[1], &v[2], &v[3], &v[4]);
    p.left = v[0];
    p.top = v[1];
    p.width = v[2];
    p.height = v[3];
    p.visible = v[4] != 0;
    return p;
  }
  // The substitute registry has no part of other users, so the ".DEFAULT"
  // fall-back of the system has nothing to read here.
  TRegKey key = OpenRegKey(plat::RegHive::CurrentUser, kPopupTimeKey, KEY_READ);
  if (!key.IsOpen()) return p;
  uint32_t v = 0;
  // The registry holds unsigned values; the cast brings negative coordinates back, so 0xFFFFFFF6
  // reads as -10. The values are read independently, and one that is missing does not stop the
  // rest.
  if (key.key.GetDword("x", v) == plat::RegOk) p.left = static_cast<int32_t>(v);
  if (key.key.GetDword("y", v) == plat::RegOk) p.top = static_cast<int32_t>(v);
  if (key.key.GetDword("w", v) == plat::RegOk) p.width = static_cast<int32_t>(v);
  if (key.key.GetDword("h", v) == plat::RegOk) p.height = static_cast<int32_t>(v);
  if (key.key.GetDword("visible", v) == plat::RegOk) p.visible = v != 0;
  return p;
}

// Writes to the store that ReadClockPlacement would use at this moment.
void WriteClockPlacement(const ClockPlacement& p) {
  if (PlacementInSettings()) {
    char text[256];
    std::snprintf(text, sizeof text, PlacementFormat(), p.left, p.top, p.width, p.height, p.visible ? 1 : 0);
    ProfileWriteString("отладка", "ОтдельноеОкноВремени", text);
    return;
  }
  plat::RegKey key;
  // If the key can't be made, the placement is silently not saved.
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, kPopupTimeKey, key) != plat::RegOk) return;
  key.SetDword("x", static_cast<uint32_t>(p.left));
  key.SetDword("y", static_cast<uint32_t>(p.top));
  key.SetDword("w", static_cast<uint32_t>(p.width));
  key.SetDword("h", static_cast<uint32_t>(p.height));
  key.SetDword("visible", p.visible ? 1 : 0);
}

wl::TFont ClockFont() {
  wl::TFont f;  // the interface font
  f.height *= 2;
  f.weight = wl::FW_BOLD;
  f.face = "Times New Roman";
  return f;
}

// ---------------------------------------------------------------------------
// PopupTimeWindow

namespace {
constexpr unsigned kRefreshTimer = 1;
}

// Only records the placement, the font and the text source; the window itself appears with Create.
// A null source is allowed and gives an empty text.
PopupTimeWindow::PopupTimeWindow(wl::TWindow* owner, TextSource source, int left, int top, int width, int height,
                                 const wl::TFont& font)
    : wl::TWindow(owner, ResourceText(kClockCaption).narrow), source_(source), font_(font) {
  Attr.Style = wl::WS_POPUP | wl::WS_BORDER | wl::WS_THICKFRAME;
  Attr.ExStyle = wl::WS_EX_TOOLWINDOW;
  Attr.X = left;
  Attr.Y = top;
  Attr.W = width;
  Attr.H = height;
}

PopupTimeWindow::~PopupTimeWindow() {
  DestroyScreenObject();
  // A window whose Create failed was never registered, so the pointer is cleared only when it
  // names this one.
  if (g_clockWindow == this) g_clockWindow = nullptr;
}

void PopupTimeWindow::SetupWindow() {
  wl::TWindow::SetupWindow();
  // This one-pixel memory DC serves only to measure the font.
  wl::TMemoryDC probe(1, 1);
  probe.SelectObject(font_);
  wl::TTextMetrics tm = probe.GetTextMetrics();
  // The placement is the window rectangle (frame included), as it is saved.
  wl::TRect r(Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H);
  // A rectangle too small for the text is replaced at the same corner. With a maximum character
  // width of 30 and a height of 40, anything under 240 by 40 becomes 360 by 80.
  if (r.Width() < 8 * tm.maxCharWidth || r.Height() < tm.height)
    r = wl::TRect(r.left, r.top, r.left + 12 * tm.maxCharWidth, r.top + 2 * tm.height);
  MoveWindow(r);
  wl::EnableMouseDrag(*this);
  Refresh();
  // Five checks a second keep the shown second at most about 0.2 s late.
  SetTimer(kRefreshTimer, 200);
}

void PopupTimeWindow::Refresh() {
  std::string t = source_ ? source_() : std::string();
  // Most timer ticks fall within the same second, so an unchanged text causes no repaint.
  if (t == text_) return;
  text_ = t;
  Invalidate();
}

void PopupTimeWindow::EvTimer(unsigned timerId) {
  if (timerId != kRefreshTimer) return;
  Refresh();
  // The panel's clocks show the same game time.
  PanelClockElements(CurrentClockFacts().now);
}

void PopupTimeWindow::Paint(wl::TDC& dc, bool, wl::TRect&) {
  wl::TRect r = GetClientRect();
  dc.FillRect(r, wl::TBrush(wl::Rgb(255, 255, 225)));
  dc.SelectObject(font_);
  dc.SetBkMode(wl::TRANSPARENT);
  dc.SetTextColor(wl::Rgb(0, 0, 0));
  dc.DrawText(text_, r, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_SINGLELINE | wl::DT_NOPREFIX);
}

// Takes the rectangle with its frame, as SetupWindow passes it to MoveWindow, so the window does
// not change size over a save and restore.
ClockPlacement PopupTimeWindow::Placement() const {
  ClockPlacement p;
  wl::TRect r = GetWindowRect();
  p.left = r.left;
  p.top = r.top;
  p.width = r.Width();
  p.height = r.Height();
  p.visible = IsWindowVisible();
  return p;
}

PopupTimeWindow* ClockWindow() { return g_clockWindow; }

PopupTimeWindow* CreateClockWindow(wl::TWindow* mainWindow, bool panelExtensionPresent) {
  if (g_clockWindow) return g_clockWindow;
  // Done before ReadClockPlacement, which may already look this format up.
  RegisterResourceFormat(kClockPlacementFormat, "d d d d d");
  ClockPlacement p = ReadClockPlacement();
  // ClockText is overloaded; the TextSource parameter selects the form without arguments.
  auto* w = new PopupTimeWindow(mainWindow, &ClockText, p.left, p.top, p.width, p.height, ClockFont());
  if (!w->Create()) {
    delete w;
    return nullptr;
  }
  g_clockWindow = w;
  // With the panel extension present the window is still created, only hidden, because its timer
  // also refreshes the panel's clocks.
  w->Show(p.visible && !panelExtensionPresent ? wl::SW_SHOWNORMAL : wl::SW_HIDE);
  return w;
}

// The destructor clears the pointer, so a second call deletes null and does nothing.
void DestroyClockWindow() { delete g_clockWindow; }
