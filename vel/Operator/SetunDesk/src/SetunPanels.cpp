// The panel windows of a "Setun" desk and their controls
// (SetunDesk/SetunPanels.h).
#include "SetunDesk/SetunPanels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Net/CommandRights.h"
#include "Net/ModelInterface.h"
#include "Net/StationRights.h"
#include "Operator/SetunMonitors.h"
#include "Se/StationIdentity.h"
#include "SharedSourceFiles/StationRoles.h"
#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "interlocking/Routes.h"
#include "qzlib/trace.h"
#include "engine/CommandRoad.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/geometry.h"
#include "wl/mdi.h"

namespace {

// Screen pixels per inch of the panels (the toolkit's logical resolution).
constexpr double kPixelsPerInch = 96.0;
// Multiplied into every inch value by Pixels: an item 2 inches wide gives 2 × 96 × 1.03 = 197.76,
// cut to 197 pixels.
constexpr double kPanelScale = 1.03;
// Descriptions from files: a coordinate beyond this many inches is cut to
// it, so that no pixel value overflows.
constexpr double kMaxInches = 100.0;
constexpr unsigned kMaxRichText = 100;
// The same value as kMenuToggleButtonId in TitleBar.h; the two have to change together.
constexpr int kMenuToggleId = 2000;
constexpr int kMenuToggleSize = 24;
constexpr uint32_t kGroupBoxStyle = 0x50020007;
constexpr uint32_t kRouteButtonStyle = 0x50010300;
// The commands of a panel come as a station window's clicks do.
constexpr int kPanelCommandSource = 515;

// Infinite and NaN coordinates become 0 before the clamp, because converting them to int would be
// undefined. The largest result is 100 × 96 × 1.03 = 9888 pixels either way, so sums of two such
// values stay far from overflow. The cast cuts toward zero and does not round.
int Pixels(double inches) {
  if (!std::isfinite(inches)) return 0;
  return static_cast<int>(std::clamp(inches, -kMaxInches, kMaxInches) * kPixelsPerInch * kPanelScale);
}

wl::TColor FaceColour() { return wl::GetSysColor(wl::COLOR_BTNFACE); }
// Both 0 and 0xFFFFFF stand for the system's button face colour, so a description cannot ask for a
// pure black or pure white background.
wl::TColor BackgroundOf(uint32_t colour) {
  return colour == 0xFFFFFF || colour == 0 ? FaceColour() : static_cast<wl::TColor>(colour);
}

// The tokens of a button list, split at "," and line breaks; none at all
// when a token is too long.
std::vector<std::string> Tokens(const std::string& list) {
  std::vector<std::string> out;
  std::string token;
  // Empty tokens are dropped, so "12,,34" and a list with "\r\n" between its names give no blank
  // entries. Spaces are kept as part of a token.
  const auto flush = [&] {
    if (!token.empty()) out.push_back(token);
    token.clear();
  };
  for (const char c : list) {
    if (c == ',' || c == '\n' || c == '\r') flush();
    else token += c;
  }
  flush();
  // One long token empties the whole list: a route asked for with a name missing could be a
  // different route. The bound of 11 leaves room for the station letter added later, which makes
  // 12, the most that SendText lets through.
  for (const std::string& t : out)
    if (t.size() > kMaxButtonToken) return {};
  return out;
}

// Touching edges count as inside. Both rectangles must be in the same coordinates: InsideOneOf
// passes screen rectangles, AssignIdentifiers those relative to the panel.
bool Contains(const wl::TRect& outer, const wl::TRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Sends a mode word with the station letter or a button name on the road;
// texts the sink cannot take and commands the workstation may not send
// are skipped.
void SendText(CommandRoad& road, int32_t station, const std::string& text, int press, int extra) {
  if (text.empty() || text.size() > kMaxCommandText) return;
  if (IsStationCommandBlocked(station, text.c_str())) return;
  OperatorCommand c;
  c.kind = OperatorCommand::Kind::Button;
  c.name = text;
  c.press = press;
  c.extra = extra;
  c.source = kPanelCommandSource;
  road.Execute(c);
}

// The station letter is the station number as one character after the word; "nabor_can" with its
// letter makes 10 characters, within the bound of SendText.
void SendModeCommand(CommandRoad& road, int32_t station, const char* word) {
  SendText(road, station, std::string(word) + static_cast<char>(station), 1, 1);
}

// The state of the first signal of a route (0 without one).
int SignalStateOf(recstore::DbAddr route, std::string& name) {
  recstore::DbAddr signal = 0;
  if (route == 0) return 0;
  RouteTypeAndFirstSignal(route, &signal);
  if (signal == 0) return 0;
  const o_base s(signal);
  name = s.BaseName();
  // The position is read as a signed 16-bit value, so a stored 0xFFFF becomes -1 and yields state
  // 0 instead of indexing the model's memory.
  const int32_t index = static_cast<int16_t>(s.HARD_POS);
  return index > 0 ? ModelMemory::Instance().StateOf(static_cast<uint32_t>(index)) : 0;
}

}  // namespace

void TraceScreenPlace(const std::string& panel, const std::string& what, int id, const wl::TWindow* w) {
  if (!w || !w->IsWindow() || !w->IsWindowVisible()) return;
  const wl::TRect r = w->GetWindowRect();
  DebugTrace().PrintFmt("Пульт \"%s\": %s (%d) на экране %d,%d", panel, what, id, (r.left + r.right) / 2,
                        (r.top + r.bottom) / 2);
  DebugTrace().Flush();
}

// Left edge and width are converted and cut separately, so the right edge may be a pixel short of
// converting their sum. Negative sizes become 0. With captionOffset, everything but the captioned
// frame moves up by the height of a window caption.
wl::TRect PanelItemRect(const PanelItem& item, bool captionOffset) {
  wl::TRect r(Pixels(item.x), Pixels(item.y), 0, 0);
  r.right = r.left + std::max(0, Pixels(item.width));
  r.bottom = r.top + std::max(0, Pixels(item.height));
  if (captionOffset && item.kind != kPanelFrame) r.Offset(0, -wl::GetSystemMetrics(wl::SM_CYCAPTION));
  return r;
}

// ---- CRouteButton ----

CRouteButton::CRouteButton(CBase_Trn_DC_Setun_Win* panel, int id, const PanelItem& item, const wl::TRect& r)
    : wl::TButton(panel, id, item.caption.c_str(), r.left, r.top, r.Width(), r.Height()),
      flags(item.flags),
      first(EmptySetunRequest()),
      second(EmptySetunRequest()),
      letter(panel->StationLetter()),
      panel_(panel) {
  Attr.Style = kRouteButtonStyle;
  // With either of these flags the button list is split into names and each gets the station
  // letter: "A,B" for station 5 gives "A" and "B", each followed by character 5. Without a letter
  // no names are made.
  if (flags & (kRouteTwoRequests | kRouteByList)) {
    if (letter == 0) return;
    for (const std::string& token : Tokens(item.buttonList)) names.push_back(token + static_cast<char>(letter));
    if ((flags & kRouteTwoRequests) && !names.empty()) {
      // Only buttons with two requests look up a route here. The second request takes the same
      // names with the other flag value, and is filled only when the first lookup found a route;
      // otherwise both stay empty requests.
      const recstore::DbAddr forward = RouteOfButtons(names, false);
      if (forward != 0) {
        first = SetunRouteRequest(forward, letter);
        second = SetunRouteRequest(RouteOfButtons(names, true), letter);
      }
    }
    return;
  }
  // A plain button has one name: its list exactly as written, with no letter added, or else its
  // caption with the letter.
  if (!item.buttonList.empty()) names.push_back(item.buttonList);
  else if (letter != 0) names.push_back(item.caption + static_cast<char>(letter));
}

void CRouteButton::SetupWindow() { wl::TButton::SetupWindow(); }

// Sets the identifier the window will be created with, so it has to be called before creation.
// Click and State choose their behaviour by the range this identifier falls in.
void CRouteButton::SetButtonId(int id) { Attr.Id = id; }

bool CRouteButton::InsideOneOf(const std::vector<wl::TWindow*>& windows) const {
  if (!IsWindow()) return false;
  const wl::TRect mine = GetWindowRect();
  return std::any_of(windows.begin(), windows.end(),
                     [&](const wl::TWindow* w) { return w->IsWindow() && Contains(w->GetWindowRect(), mine); });
}

RouteButtonState CRouteButton::Question() const {
  RouteButtonState s;
  // The structure travels to the model as raw bytes, so padding and the answer field are cleared
  // too; an answer nobody filled in then reads as not available.
  std::memset(&s, 0, sizeof s);
  s.id = GetId();
  s.first = first;
  s.second = second;
  s.letter = letter;
  return s;
}

// Puts the same question as RefreshRouteButtons, for this button alone and at the moment of the
// click, since the enabled state on the screen may be out of date. A failed call counts as not
// available.
bool CRouteButton::AvailableNow() const {
  RouteButtonState s = Question();
  char bytes[sizeof s];
  std::memcpy(bytes, &s, sizeof s);
  if (model::rpcgetDcSetunMenu(static_cast<int32_t>(sizeof bytes), bytes) != 1) return false;
  std::memcpy(&s, bytes, sizeof s);
  return s.answer == 1;
}

int32_t CRouteButton::StationToOpen() const {
  if (names.empty()) return 0;
  const std::string& name = names.front();
  // The code is the leading digits of the name, 0 when there are none. A name without ")" is
  // looked up with role mask 1: "205" means code 205, mask 1.
  const int32_t code = static_cast<int32_t>(std::atol(name.c_str()));
  int32_t mask = 1;
  if (const size_t close = name.find(')'); close != std::string::npos)
    mask = ParseStationRoles(name.substr(close + 1).c_str());
  const int32_t number = StationIndexByCodeAndFlags(code, mask);
  if (number == 0 || !IsStationShown(number)) return 0;
  return number;
}

void CRouteButton::Click() {
  if (!GetParent()) return;
  CommandRoad& road = panel_->Road();
  const int32_t station = letter;
  const int id = GetId();
  // View-only stations and buttons without a route send no route commands. The constructor looks
  // for a route only when there are names, which front() and back() further down rely on.
  const bool mayCommand = first.route != 0 && !IsStationViewOnly(StationCodeByIndex(station));
  if (IsSetunByButtonsId(id)) {
    // The road's answer decides: a route that cannot be set now sends
    // nothing, as its button shows disabled.
    if (!mayCommand || !AvailableNow()) {
      DebugTrace().PrintFmt("Пульт \"%s\": кнопка \"%s\" (%d): маршрут не может быть задан", panel_->Description().name,
                            GetCaption(), id);
      DebugTrace().Flush();
      return;
    }
    SendModeCommand(road, station, "nabor_can");
    // The names follow the mode word in list order.
    for (const std::string& name : names) SendText(road, station, name, 1, 1);
    // What the route's signal shows once the road has taken the buttons;
    // a signal that waits for its switches is watched until it opens.
    if (!TraceSignal(false)) panel_->WatchSignalOf(id);
    return;
  }
  if (IsSetunByStateId(id)) {
    if (!mayCommand || !AvailableNow()) return;
    SendModeCommand(road, station, "nabor_can");
    const auto isSet = [](const RouteRequestImage& r) {
      return r.route != 0 &&
             model::rpcsetRouteButton(static_cast<int32_t>(r.route), static_cast<char>(r.routeType & 0xFF)) != 0;
    };
    // The model is asked about the second request only if the first is not set. A set route is
    // answered with "route_can" and one name, the first name for the first request and the last
    // name for the second. With neither set, all names go out in list order.
    if (isSet(first)) {
      SendModeCommand(road, station, "route_can");
      SendText(road, station, names.front(), 1, 0);
    } else if (isSet(second)) {
      SendModeCommand(road, station, "route_can");
      SendText(road, station, names.back(), 1, 0);
    } else {
      SendModeCommand(road, station, "nabor_can");
      for (const std::string& name : names) SendText(road, station, name, 1, 0);
    }
    return;
  }
  if (IsSetunStationId(id)) {
    const int32_t number = StationToOpen();
    // A station that is unknown or not shown opens nothing and leaves the monitor assignment
    // untouched.
    if (number == 0) return;
    if (wl::TWindow* main = SetunMainWindow())
      main->PostMessage(wl::WM_COMMAND, kCmTrainGraphWindow + static_cast<unsigned>(number), 0);
    if (panel_->GetParent() && panel_->GetParent()->IsWindow()) {
      // The opened station is assigned the monitor on which this panel's station window stands; a
      // negative result falls back to monitor 0. The command above is only posted, so this
      // assignment is made before the main window handles it.
      const int monitor = ScreenFacts().MonitorFromRect(panel_->GetParent()->GetWindowRect());
      AssignMonitorSlotOf(monitor < 0 ? 0 : monitor, StationCodeByIndex(number), StationRoleFlags(number));
    }
    return;
  }
  if (flags & kRouteCommandButton) {
    if (wl::TWindow* main = SetunMainWindow()) main->PostMessage(wl::WM_COMMAND, kCmExit, 0);
    return;
  }
  // Buttons outside the groups above send only their last name, which for a plain button is its
  // single one.
  if (!names.empty()) SendText(road, station, names.back(), 1, 0);
}

bool CRouteButton::TraceSignal(bool last) const {
  std::string signal;
  const bool open = SignalStateOf(first.route, signal) != 0;
  // A closed signal is left untraced while the watch goes on, so the trace gets one line per watch
  // and not one per tick.
  if (!open && !last) return false;
  DebugTrace().PrintFmt("Пульт \"%s\": кнопка \"%s\" (%d) задаёт маршрут; сигнал %s %s", panel_->Description().name,
                        GetCaption(), GetId(), signal, open ? "открыт" : "закрыт");
  DebugTrace().Flush();
  return open;
}

// The order of the tests matters. Buttons that open a station and those outside the group frames
// are settled first, without the model. A blocked command disables a button before the model is
// asked. What remains without a route is Kept, which leaves the window's enabled state as it was.
CRouteButton::Decision CRouteButton::State() const {
  const int id = GetId();
  if (IsSetunStationId(id)) return StationToOpen() != 0 ? Decision::Enabled : Decision::Disabled;
  if (id >= kSetunOtherFirst || (flags & kRouteByList)) return Decision::Enabled;
  if (!names.empty() && IsStationCommandBlocked(letter, names.front().c_str())) return Decision::Disabled;
  if (IsSetunByStateId(id) || first.route != 0) return Decision::AskModel;
  return Decision::Kept;
}

// ---- CRichStatic ----

CRichStatic::CRichStatic(CBase_Trn_DC_Setun_Win* panel, const PanelItem& item, const wl::TRect& r)
    : wl::TWindow(panel, item.caption.c_str()),
      textColour(static_cast<wl::TColor>(item.textColour)),
      background(BackgroundOf(item.colour)),
      flags(item.flags),
      alignment(item.alignment),
      panel_(panel),
      text_(item.caption.substr(0, kMaxRichText)) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = r.Width();
  Attr.H = r.Height();
}

void CRichStatic::SetupWindow() {
  wl::TWindow::SetupWindow();
  RefreshContent();
  // Paint draws nothing until this is set, so the bare caption never flashes up before the station
  // name, date or clock has replaced it.
  setUp_ = true;
}

void CRichStatic::RefreshContent() {
  std::string text;
  // The station name wins over the date, and the date over the clock, when several bits are set. A
  // field with none of them returns early and keeps its caption.
  if (flags & kShowStationName) {
    text = StationShortName(panel_->StationNumber());
  } else if (flags & (kShowDate | kShowClock)) {
    const time_t now = GameClock::Instance().Now();
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32] = {};
    // 31 December 2024 shows as "31:12:24" with the date bit; the clock shows 24-hour time. The
    // game time is converted in the local time zone.
    std::strftime(buffer, sizeof buffer, (flags & kShowDate) ? "%d:%m:%y" : "%H:%M:%S", &local);
    text = buffer;
  } else {
    return;
  }
  // Called for each game second, a date field repaints only when the day changes. No erase is
  // requested because Paint fills the whole client area itself.
  if (text == text_) return;
  text_ = text.substr(0, kMaxRichText);
  if (IsWindow()) Invalidate(false);
}

void CRichStatic::Paint(wl::TDC& dc, bool, wl::TRect&) {
  if (!setUp_) return;
  wl::TRect r = GetClientRect();
  dc.FillRect(r, wl::TBrush(background));
  dc.SetTextColor(textColour);
  dc.SetBkColor(background);
  dc.SetBkMode(wl::OPAQUE);
  unsigned format = wl::DT_SINGLELINE | wl::DT_VCENTER;
  // The bits are tested in the order centre, left, right, so an alignment of 6 (4 and 2) is
  // centred.
  if (alignment & 0x4) format |= wl::DT_CENTER;
  else if (alignment & 0x1) format |= wl::DT_LEFT;
  else if (alignment & 0x2) format |= wl::DT_RIGHT;
  dc.DrawText(text_, r, format);
}

CComboBox_With_Property::CComboBox_With_Property(wl::TWindow* parent, int id, const wl::TRect& r, uint32_t style)
    : wl::TComboBox(parent, id, r.left, r.top, r.Width(), r.Height(), style) {}

// ---- Group frames ----

CPanelGroupBox::CPanelGroupBox(wl::TWindow* parent, const PanelItem& item, const wl::TRect& r)
    : wl::TWindow(parent, item.caption.c_str()), background(BackgroundOf(item.colour)) {
  Attr.Style = kGroupBoxStyle;
  // The frames share one identifier; the panel reaches them through its own lists and not by id.
  Attr.Id = -1;
  Attr.X = r.left;
  Attr.Y = r.top;
  Attr.W = r.Width();
  Attr.H = r.Height();
}

void CPanelGroupBox::Paint(wl::TDC& dc, bool, wl::TRect&) {
  wl::TRect r = GetClientRect();
  dc.FillRect(r, wl::TBrush(background));
  const std::string caption = GetCaption();
  const int captionHeight = caption.empty() ? 0 : dc.GetTextExtent(caption).cy;
  // The frame's top line runs through the middle of the caption: with a caption 16 pixels high it
  // lies at 8. The text is drawn last on an opaque background, which interrupts the line behind
  // it.
  wl::TRect frame(r.left, r.top + captionHeight / 2, r.right - 1, r.bottom - 1);
  dc.SelectObject(wl::TPen(wl::GetSysColor(wl::COLOR_BTNSHADOW)));
  dc.SelectObject(wl::TBrush::Hollow());
  dc.Rectangle(frame);
  dc.RestoreBrush();
  dc.RestorePen();
  if (!caption.empty()) {
    dc.SetBkColor(background);
    dc.SetBkMode(wl::OPAQUE);
    dc.TextOut(r.left + 8, r.top, caption);
  }
}

// ---- CBase_Trn_DC_Setun_Win ----

CBase_Trn_DC_Setun_Win::CBase_Trn_DC_Setun_Win(wl::TWindow* parent, int32_t stationNumber, CommandRoad& road)
    : wl::TWindow(parent), station_(stationNumber), road_(road), background_(FaceColour()) {
  // The value comes to 0x50400000. A root of kind kPanelFrameNoCaption later reduces it to
  // 0x50000000, while kPanelFrame leaves it as it is.
  Attr.Style = 0x50C00000 & ~0x08880000u;
  // Without a description found_ stays false, Build makes no controls and the panel height stays
  // 0.
  if (std::optional<PanelDescription> d = PanelDescriptionFor(stationNumber)) {
    description_ = std::move(*d);
    found_ = true;
  }
  Build();
}

CBase_Trn_DC_Setun_Win::CBase_Trn_DC_Setun_Win(wl::TWindow* parent, const std::string& name, int32_t stationNumber,
                                               CommandRoad& road)
    : wl::TWindow(parent), station_(stationNumber), road_(road), background_(FaceColour()) {
  Attr.Style = 0x50000000;
  if (std::optional<PanelDescription> d = PanelDescriptionByName(name)) {
    description_ = std::move(*d);
    found_ = true;
  }
  Build();
}

CBase_Trn_DC_Setun_Win::~CBase_Trn_DC_Setun_Win() = default;

void CBase_Trn_DC_Setun_Win::Build() {
  // Numbering starts one higher, so the root becomes item 2 and its first child item 3. Route
  // button identifiers are built from these numbers.
  ++itemCounter_;
  if (!found_ || description_.root.children.empty()) return;
  const bool captionOffset = description_.name != kMenuPanelName && description_.name != kTitlePanelName;
  BuildItem(description_.root, captionOffset, 0);
  // Has to follow the whole descent: a group frame may come later in the description than the
  // buttons lying inside it.
  AssignIdentifiers();
}

// Builds the parent before its children, since the root frame sets the panel's width and height
// that the children are cut to. Every item reached takes a number, including texts, frames and
// unknown kinds, so inserting an item shifts the identifiers of the route buttons after it.
void CBase_Trn_DC_Setun_Win::BuildItem(const PanelItem& item, bool captionOffset, int depth) {
  if (depth > kMaxPanelDepth) {
    LogError("Панель \"%s\": вложенность элементов больше %d, остаток описания не построен",
             description_.name.c_str(), kMaxPanelDepth);
    return;
  }
  if (itemCounter_ >= kMaxPanelItems) {
    // The counter steps past the bound after the first message, so a description with thousands of
    // surplus items is reported once.
    if (itemCounter_ == kMaxPanelItems)
      LogError("Панель \"%s\": больше %d элементов, остаток описания не построен", description_.name.c_str(),
               kMaxPanelItems);
    ++itemCounter_;
    return;
  }
  const int number = ++itemCounter_;
  wl::TRect r = PanelItemRect(item, captionOffset);
  // A control off the panel is cut to it.
  if (panelHeight_ > 0 && depth > 0) {
    // Before the panel has a width, the item's own right edge serves as the limit, so only the
    // other sides are cut.
    const wl::TRect panel(0, 0, Attr.W > 0 ? Attr.W : r.right, panelHeight_);
    r = r & panel;
  }
  switch (item.kind) {
    case kPanelFrame:
      SetCaption(item.caption.c_str());
      panelHeight_ = r.Height();
      Attr.W = r.Width();
      Attr.Style &= ~0x8C0000u;
      break;
    case kPanelFrameNoCaption:
      panelHeight_ = r.Height();
      Attr.W = r.Width();
      Attr.Style &= ~0xC80000u;
      break;
    case kPanelGroupBox: {
      wl::TRect lifted = r;
      // Paint draws the frame half a caption lower than the window's top, and this lift makes up
      // for it: a font size of 10 raises the top by 5 pixels. The bottom edge stays, so the box
      // grows by the same amount.
      lifted.top -= item.fontSize / 2;
      auto* box = new CPanelGroupBox(this, item, lifted);
      groups_.push_back(box);
      // A frame with both flags counts as grouping by buttons only.
      if (item.flags & kGroupByButtons) groupsByButtons_.push_back(box);
      else if (item.flags & kGroupByState) groupsByState_.push_back(box);
      break;
    }
    case kPanelButton:
      if (item.flags & kButtonMenuToggle) {
        // Only the first toggle item makes a button, and only its position is used; the size is
        // fixed. It is not among the route buttons, so EvCommand passes its clicks on.
        if (!menuToggle_)
          menuToggle_ = new wl::TButton(this, kMenuToggleId, "=", r.left, r.top, kMenuToggleSize, kMenuToggleSize);
      } else {
        // The three lists run in parallel: entry i of the numbers and of the flags belongs to
        // route button i, and AssignIdentifiers depends on that.
        routeButtons_.push_back(new CRouteButton(this, number, item, r));
        itemNumbers_.push_back(number);
        itemFlags_.push_back(item.flags);
      }
      break;
    case kPanelText:
    case kPanelText2: texts_.push_back(new CRichStatic(this, item, r)); break;
    default: return;  // an unknown kind makes nothing and ends the descent
  }
  for (const PanelItem& child : item.children) BuildItem(child, captionOffset, depth + 1);
}

void CBase_Trn_DC_Setun_Win::AssignIdentifiers() {
  // The windows do not exist yet, so the rectangles come from the creation attributes.
  const auto rectOf = [](const wl::TWindow* w) {
    return wl::TRect(w->Attr.X, w->Attr.Y, w->Attr.X + w->Attr.W, w->Attr.Y + w->Attr.H);
  };
  const auto inside = [&](const CRouteButton* b, const std::vector<CPanelGroupBox*>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const CPanelGroupBox* g) { return Contains(rectOf(g), rectOf(b)); });
  };
  const bool grouped = !groupsByButtons_.empty() || !groupsByState_.empty();
  for (size_t i = 0; i < routeButtons_.size(); ++i) {
    CRouteButton* b = routeButtons_[i];
    int32_t base = kSetunOtherFirst;
    // The station flag wins over any frame, and a by-buttons frame over a by-state one. Item 7
    // lying wholly inside a by-state frame gets kSetunByStateFirst + 7; a button that crosses the
    // frame's edge counts as outside.
    if (itemFlags_[i] & kButtonOpensStation) base = kSetunStationFirst;
    else if (grouped && inside(b, groupsByButtons_)) base = kSetunByButtonsFirst;
    else if (grouped && inside(b, groupsByState_)) base = kSetunByStateFirst;
    // The clicks carry the identifier the window was made with: it is
    // given before the windows exist.
    b->SetButtonId(base + itemNumbers_[i]);
  }
}

void CBase_Trn_DC_Setun_Win::SetupWindow() {
  wl::TWindow::SetupWindow();
  // Panels cannot be moved or sized by the user: the window layer's plain
  // child windows have no frame to take hold of.
}

wl::LRESULT CBase_Trn_DC_Setun_Win::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  constexpr wl::WPARAM kSizeCommand = 0xF000, kMoveCommand = 0xF010;
  // The system uses the low four bits of the command for itself, so they are masked off: 0xF012, a
  // drag by the caption, is caught as 0xF010.
  if (msg == wl::WM_SYSCOMMAND && ((wParam & 0xFFF0) == kSizeCommand || (wParam & 0xFFF0) == kMoveCommand))
    return 0;
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

wl::LRESULT CBase_Trn_DC_Setun_Win::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // Notification code 0 is a click. The buttons are refreshed right after it, as the commands just
  // sent can change which routes are available.
  if (notifyCode == 0) {
    for (CRouteButton* b : routeButtons_)
      if (b->GetId() == static_cast<int>(id)) {
        ButtonCommand(static_cast<int>(id));
        RefreshRouteButtons();
        return 0;
      }
  }
  return wl::TWindow::EvCommand(id, control, notifyCode);
}

// One button is watched at a time: a new click replaces the earlier one and starts the count
// again. The watch lasts at most 100 ticks of 100 ms, about 10 seconds.
void CBase_Trn_DC_Setun_Win::WatchSignalOf(int id) {
  watchedButton_ = id;
  watchTicks_ = 0;
  SetTimer(kSignalWatchTimer, kSignalWatchPeriodMs);
}

void CBase_Trn_DC_Setun_Win::EvTimer(unsigned timerId) {
  wl::TWindow::EvTimer(timerId);
  if (timerId != kSignalWatchTimer || watchedButton_ == 0) return;
  const bool last = ++watchTicks_ >= kSignalWatchTicks;
  for (const CRouteButton* b : routeButtons_)
    if (b->GetId() == watchedButton_) {
      // Keeps the timer running while the signal is closed and ticks remain. An open signal, the
      // last tick or a button no longer found all end the watch below.
      if (!b->TraceSignal(last) && !last) return;
      break;
    }
  watchedButton_ = 0;
  KillTimer(kSignalWatchTimer);
}

void CBase_Trn_DC_Setun_Win::ButtonCommand(int id) {
  for (CRouteButton* b : routeButtons_)
    if (b->GetId() == id) return b->Click();
}

bool CBase_Trn_DC_Setun_Win::IdleAction(long idleCount) { return wl::TWindow::IdleAction(idleCount); }

void CBase_Trn_DC_Setun_Win::Paint(wl::TDC& dc, bool, wl::TRect&) { dc.FillRect(GetClientRect(), wl::TBrush(background_)); }

// Buttons that can be decided here are switched at once; the others are gathered into one call, so
// the model is asked once per refresh and not once per button.
void CBase_Trn_DC_Setun_Win::RefreshRouteButtons() {
  std::vector<RouteButtonState> questions;
  for (CRouteButton* b : routeButtons_) {
    switch (b->State()) {
      case CRouteButton::Decision::Enabled: b->EnableWindow(true); break;
      case CRouteButton::Decision::Disabled: b->EnableWindow(false); break;
      case CRouteButton::Decision::Kept: break;
      case CRouteButton::Decision::AskModel: questions.push_back(b->Question()); break;
    }
  }
  if (questions.empty()) return;
  std::vector<char> bytes(questions.size() * sizeof(RouteButtonState));
  std::memcpy(bytes.data(), questions.data(), bytes.size());
  // A failed call leaves the undecided buttons as they were, unlike AvailableNow, which treats
  // failure as a refusal.
  if (model::rpcgetDcSetunMenu(static_cast<int32_t>(bytes.size()), bytes.data()) != 1) return;
  std::memcpy(questions.data(), bytes.data(), bytes.size());
  // Answers are matched to buttons by identifier, not by position, since the list of questions
  // skips the buttons already decided.
  for (const RouteButtonState& q : questions)
    for (CRouteButton* b : routeButtons_)
      if (b->GetId() == q.id) b->EnableWindow(q.answer == 1);
}

void CBase_Trn_DC_Setun_Win::RefreshTexts() {
  for (CRichStatic* t : texts_) t->RefreshContent();
}

void CBase_Trn_DC_Setun_Win::Dock(const wl::TRect& client, int above) {
  if (!IsWindow()) return;
  // With a client bottom of 600, 30 pixels above and a height of 100, the panel spans 470 to 570.
  // It takes the client's full width whatever the description says.
  MoveWindow(wl::TRect(client.left, client.bottom - above - panelHeight_, client.right, client.bottom - above), true);
  // Where each route button stands now, for the operator's scripted
  // clicks.
  for (const CRouteButton* b : routeButtons_)
    TraceScreenPlace(description_.name, "кнопка \"" + b->GetCaption() + "\"", b->GetId(), b);
}

// ---- The menu strip and the control panel ----

CMenu_DC_Setun::CMenu_DC_Setun(wl::TWindow* stationWindow, int32_t stationNumber, CommandRoad& road)
    : CBase_Trn_DC_Setun_Win(stationWindow, kMenuPanelName, stationNumber, road) {
  // Runs after the base constructor has built the items, so it replaces the style that the root
  // frame had adjusted; the value comes to 0x54000000. The height taken from the description
  // stays.
  Attr.Style = 0x54C00000 & ~0xC80000u;
  Attr.ExStyle |= 0x8;
}

CPult_Trn_DC_Setun_Win::CPult_Trn_DC_Setun_Win(wl::TWindow* stationWindow, int32_t stationNumber, CommandRoad& road)
    : CBase_Trn_DC_Setun_Win(stationWindow, stationNumber, road) {}

void CPult_Trn_DC_Setun_Win::SetupWindow() {
  CBase_Trn_DC_Setun_Win::SetupWindow();
  // Gives the route buttons their first enabled states; it follows the base set-up because it acts
  // on the buttons' windows.
  RefreshRouteButtons();
}
