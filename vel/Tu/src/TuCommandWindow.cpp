// The telecontrol command window (see TuCommandWindow.h).
#include "Tu/TuCommandWindow.h"

#include <algorithm>
#include <cstring>

#include "Tu/TuDirectionKeys.h"
#include "Tu/TuExecute.h"
#include "Tu/TuStationInput.h"
#include "Tu/TuSystem.h"
#include "Tu/TuWindowServices.h"
#include "Tu/TuWindows.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/mdi.h"

namespace {

// The default key of a description is 36 x 12 layout units.
constexpr int kDefaultKeyWidth = 36, kDefaultKeyHeight = 12;
// The window system's thin border, three of which the docking leaves.
constexpr int kBorderHeight = 1;

// The last command window made: the open one, or one closed and not yet
// deleted (it is deleted when the next opens, or with its station window).
CWindowComm* g_window = nullptr;

bool IsOpen(const CWindowComm* w) { return w && w->IsWindow(); }

// The caption: its text with the station's name in place of its "%s", then
// the kind's name.
std::string CommandWindowCaption(const TuStationEntry& station, int kind) {
  std::string caption = ResourceText(kTextTuCommandWindowCaption).narrow;
  const std::string name(station.name, strnlen(station.name, sizeof station.name));
  if (const size_t at = caption.find("%s"); at != std::string::npos) caption.replace(at, 2, name);
  if (kind >= 1 && kind <= kWcmKinds) caption += ResourceText(kTextTuCommandWindowKind1 + uint32_t(kind - 1)).narrow;
  return caption;
}

// The option that gives the keys of a kind's window their tips.
int TipOptionOfKind(int kind) {
  switch (kind) {
    case 1: return kTuOptWindow1Tips;
    case 2: return kTuOptWindow2Tips;
    case 3: return kTuOptWindow3Tips;
    case 4: return kTuOptWindow4Tips;
    case 5: return kTuOptWindow5Tips;
    default: return -1;
  }
}

}  // namespace

std::string CommandKeyTip(const TuCommand& record, int32_t station) {
  char name[101] = {};
  std::string text;
  if (TuCodeToText(TheTuSystem(), record.textOffset, name, sizeof name, station) > 0) text = name;
  if (text.empty()) text = ResourceText(kTextTuCommandWindowNoName).narrow;
  return StripCommandMark(text, sizeof name);
}

wl::TRect TuLayoutScale::Place(int32_t x, int32_t y, int32_t width, int32_t height) const {
  const int left = int(x * sx), top = int(y * sy);
  return wl::TRect(left, top, left + int(width * sx), top + int(height * sy));
}

TuLayoutScale CommandWindowScale(const wl::TSize* firstKey) {
  TuLayoutScale scale;
  if (firstKey) {
    scale.sx = double(firstKey->cx) / kDefaultKeyWidth;
    scale.sy = double(firstKey->cy) / kDefaultKeyHeight;
  }
  return scale;
}

wl::TRect DockCommandWindow(const wl::TRect& parent, wl::TSize panel, int frame) {
  const int left = parent.left + std::max(0, int((parent.Width() - panel.cx) * 0.5));
  const int bottom = parent.bottom;
  return wl::TRect(left, bottom - panel.cy - frame, left + panel.cx, bottom);
}

const WcmWindow* FindWcmWindow(int kind, int32_t station) {
  if (kind < 1 || kind > kWcmKinds) return nullptr;
  const TuSystem& system = TheTuSystem();
  if (!system.windowKindLoaded[size_t(kind)]) return nullptr;
  for (const WcmWindow& w : system.windows[size_t(kind)])
    if (w.station == station) return &w;
  return nullptr;
}

CWindowComm* TheTuCommandWindow() { return IsOpen(g_window) ? g_window : nullptr; }

bool HasTuCommandWindow(int32_t station, int kind) {
  const WcmWindow* w = FindWcmWindow(kind, station);
  return w && !w->elements.empty();
}

bool OpenTuCommandWindow(wl::TWindow* parent, int kind, const TuStationEntry& entry) {
  if (IsOpen(g_window)) {
    if (g_window->GetParent() == parent) {
      g_window->BringToForeground();
      return true;
    }
    g_window->CloseWindow(wl::IDCANCEL);
  }
  delete g_window;  // its destructor forgets it
  g_window = new CWindowComm(parent, kind, entry);
  return g_window->Create();
}

void CloseTuCommandWindowOfOther(wl::TWindow* window) {
  if (IsOpen(g_window) && g_window->GetParent() != window) g_window->CloseWindow(wl::IDCANCEL);
}

void RunTuWindowCommand(wl::TWindow* stationWindow, int32_t station, const TuCommand& record) {
  TuSystem& system = TheTuSystem();
  if (record.number == 0) {
    // The key's command is not in the station's table: a zeroed record
    // would send an empty command.
    LogError("Команда ТУ окна команд станции %d отсутствует в таблице станции", int(station));
    return;
  }
  auto* view = dynamic_cast<TuStationView*>(stationWindow);
  if (!view) {
    LogError("Окно команд ТУ станции %d без окна станции", int(station));
    return;
  }
  const wl::TPoint cursor = ScreenFacts().CursorPos();
  PulseTuDirectionKeys(system, record);
  const bool responsible = (record.flags & kTuFlagResponsible) != 0;
  const bool confirm = system.OptionOn(responsible ? kTuOptConfirmResponsible : kTuOptConfirmOrdinary);
  if (!confirm) {
    ExecuteTuCommand(view->TuRoad(), station, record, 10);
    return;
  }
  const int answer = ConfirmTuCommand(stationWindow, 0, cursor, record.textOffset, station, record);
  if (answer != 0) ExecuteTuCommand(view->TuRoad(), station, record, answer);
}

DEFINE_RESPONSE_TABLE1(CWindowComm, TRpcDialog, wl::EvCommand(wl::IDCANCEL, &CWindowComm::CmClose))

CWindowComm::CWindowComm(wl::TWindow* parent, int kind, const TuStationEntry& entry, int templateId,
                         wl::TModule* module)
    : TRpcDialog(parent, templateId, module), kind_(kind), station_(entry) {
  const WcmWindow* description = FindWcmWindow(kind, entry.station);
  if (!description) return;
  width_ = description->width;
  height_ = description->height;
  const std::string_view table = TheTuSystem().Commands(entry);
  const auto copy = [](const WcmElement& e, Element& to) {
    to.text = e.text;
    to.x = e.x, to.y = e.y, to.width = e.width, to.height = e.height;
  };
  for (const WcmElement& e : description->elements) {
    switch (e.kind) {
      case WcmElementKind::Group:
        if (int(groups_.size()) < std::min(description->groups, kMaxGroups)) copy(e, groups_.emplace_back());
        break;
      case WcmElementKind::Label:
        if (int(labels_.size()) < std::min(description->labels, kMaxLabels)) copy(e, labels_.emplace_back());
        break;
      case WcmElementKind::Key:
        if (int(keys_.size()) < std::min(description->keys, kMaxKeys)) {
          Key& key = keys_.emplace_back();
          copy(e, key);
          FindTuCommand(e.command, key.record, table);
        }
        break;
    }
  }
}

CWindowComm::~CWindowComm() {
  DestroyScreenObject();
  if (g_window == this) g_window = nullptr;
}

void CWindowComm::CleanupWindow() {
  labelControls_.clear();  // the children go with the window
  TRpcDialog::CleanupWindow();
}

void CWindowComm::SetupWindow() {
  TRpcDialog::SetupWindow();
  wl::TSize firstKey;
  wl::TWindow* key0 = GetDlgItem(kFirstKeyId);
  if (key0) firstKey = key0->GetWindowRect().Size();
  const TuLayoutScale scale = CommandWindowScale(key0 ? &firstKey : nullptr);
  const auto place = [&](wl::TWindow* control, const Element& e) {
    control->SetCaption(e.text.c_str());
    control->MoveWindow(scale.Place(e.x, e.y, e.width, e.height), true);
    control->Show(wl::SW_SHOW);
    control->EnableWindow(true);
  };
  for (int i = 0; i < kMaxGroups; ++i)
    if (wl::TWindow* group = GetDlgItem(kFirstGroupId + i)) {
      if (size_t(i) < groups_.size()) place(group, groups_[size_t(i)]);
      else group->Show(wl::SW_HIDE);
    }
  for (const Element& label : labels_) {
    auto* control = new wl::TStatic(this, 0, label.text.c_str(), 0, 0, 0, 0);
    control->Attr.Style = uint32_t(wl::WS_CHILD) | uint32_t(wl::SS_CENTER);
    control->Create();
    place(control, label);
    labelControls_.push_back(control);
  }
  const int tipOption = TipOptionOfKind(kind_);
  const bool tips = tipOption >= 0 && TheTuSystem().OptionOn(tipOption);
  for (int i = 0; i < kMaxKeys; ++i)
    if (wl::TWindow* key = GetDlgItem(kFirstKeyId + i)) {
      if (size_t(i) < keys_.size()) {
        place(key, keys_[size_t(i)]);
        if (tips) key->SetToolTip(CommandKeyTip(keys_[size_t(i)].record, station_.station));
      } else {
        key->Show(wl::SW_HIDE);
      }
    }
  SetCaption(CommandWindowCaption(station_, kind_).c_str());
  if (wl::TWindow* parent = GetParent()) {
    const wl::TRect panel = scale.Place(0, 0, width_, height_);
    const int frame = wl::GetSystemMetrics(wl::SM_CYCAPTION) + 3 * kBorderHeight;
    MoveWindow(KeepInWorkArea(DockCommandWindow(parent->GetWindowRect(), panel.Size(), frame)), true);
  }
}

void CWindowComm::CmClose() { PostMessage(wl::WM_CLOSE); }

wl::LRESULT CWindowComm::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (notifyCode != 0 || id < unsigned(kFirstKeyId) || id > unsigned(kLastKeyId))
    return TRpcDialog::EvCommand(id, control, notifyCode);
  const size_t slot = id - unsigned(kFirstKeyId);
  // A key of no slot (a description of more keys than the window holds)
  // does nothing. A handled key goes no further: passed on, its id would
  // reach the main window's commands of the same number.
  if (slot >= keys_.size()) return 0;
  const TuCommand record = keys_[slot].record;
  EnableWindow(false);
  RunTuWindowCommand(GetParent(), station_.station, record);
  if (IsWindow()) EnableWindow(true);
  return 0;
}
