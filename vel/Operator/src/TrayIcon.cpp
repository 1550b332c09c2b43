/*
 * Keeps one tray icon in step with a tray port, and separately a list of windows to be held
 * topmost. The setters of TrayIcon change its data and call Update, which adds the icon once
 * window, id and image are all present, and afterwards sends modifications or a deletion. The
 * added_ flag follows what the port accepted, so a refused call leaves it as it was. The default
 * port merely records icons in a list. The topmost list is filled only when the outside program
 * was launched, and drops dead windows before use.
 */
#include "Operator/TrayIcon.h"

#include <algorithm>
#include <cstring>

#include "Operator/ExternalArmLauncher.h"
#include "wl/window.h"

namespace {

// The notification area of a display that has none: the icons are kept in
// a list, in the order they were added.
class ListTrayPort : public TrayPort {
 public:
  bool Notify(TrayOperation op, const TrayIconData& data) override {
    auto it = std::find_if(icons.begin(), icons.end(),
                           [&](const TrayIconData& d) { return d.window == data.window && d.id == data.id; });
    switch (op) {
      case TrayOperation::Add:
        // Window and id together are the key: a second Add with the same pair is refused, as is
        // one without an image.
        if (it != icons.end() || (data.flags & kNifIcon) == 0 || data.icon == 0) return false;
        icons.push_back(data);
        return true;
      case TrayOperation::Modify:
        if (it == icons.end()) return false;
        // Only flagged fields are copied, so a change of the tip alone leaves image and message
        // untouched.
        if (data.flags & kNifIcon) it->icon = data.icon;
        if (data.flags & kNifTip) std::memcpy(it->tip, data.tip, sizeof it->tip);
        if (data.flags & kNifMessage) it->callbackMessage = data.callbackMessage;
        return true;
      case TrayOperation::Delete:
        if (it == icons.end()) return false;
        icons.erase(it);
        return true;
    }
    return false;
  }
  uintptr_t LoadIcon(int resourceId) override { return resourceId > 0 ? ++lastIcon : 0; }
  void DestroyIcon(uintptr_t) override {}
  bool ShowsIcons() const override { return false; }

  std::vector<TrayIconData> icons;
  uintptr_t lastIcon = 0;
};

ListTrayPort& ListPort() {
  static ListTrayPort port;
  return port;
}

std::vector<wl::THandle>& TopmostList() {
  static std::vector<wl::THandle> list;
  return list;
}

}  // namespace

TrayPort& DefaultTrayPort() { return ListPort(); }
std::vector<TrayIconData> ShownTrayIcons() { return ListPort().icons; }

TrayIcon::TrayIcon(TrayPort& port) : port_(port) { Init(); }

TrayIcon::~TrayIcon() { Reset(); }

void TrayIcon::Init() {
  data_ = TrayIconData{};
  added_ = false;
}

bool TrayIcon::CanShow() const {
  return data_.window != wl::kNoHandle && data_.id != -1 && data_.icon != 0 && (data_.flags & kNifIcon) != 0;
}

bool TrayIcon::Add() {
  if (added_ || !CanShow()) return false;
  if (!port_.Notify(TrayOperation::Add, data_)) return false;
  added_ = true;
  return true;
}

void TrayIcon::Update() {
  if (!added_) {
    Add();
    return;
  }
  if (data_.icon != 0 && data_.window != wl::kNoHandle && data_.id != -1) {
    // The next change sends only its own flag.
    if (port_.Notify(TrayOperation::Modify, data_)) data_.flags = 0;
  } else if (data_.icon == 0) {
    if (port_.Notify(TrayOperation::Delete, data_)) added_ = false;
  }
}

void TrayIcon::DeleteShown() {
  // Has to run before the id or window changes, because the port finds the icon by the old pair.
  // If the port refuses, the icon still counts as shown.
  if (added_ && port_.Notify(TrayOperation::Delete, data_)) added_ = false;
}

void TrayIcon::SetId(int32_t id) {
  if (id == data_.id) return;
  DeleteShown();
  data_.id = id;
  if (id != 0) Update();
}

void TrayIcon::SetWindow(wl::THandle window) {
  if (window == data_.window) return;
  DeleteShown();
  data_.window = window;
  if (window != wl::kNoHandle) Update();
}

void TrayIcon::SetTip(const char* text) {
  // The copy below takes at most 126 bytes and no ending zero; the cleared buffer provides it. A
  // null text leaves the tip empty.
  std::memset(data_.tip, 0, sizeof data_.tip);
  if (text != nullptr) std::memcpy(data_.tip, text, strnlen(text, 126));
  data_.flags |= kNifTip;
  Update();
}

void TrayIcon::SetCallbackMessage(uint32_t message) {
  if (message == data_.callbackMessage) return;
  data_.callbackMessage = message;
  data_.flags |= kNifMessage;
  Update();
}

bool TrayIcon::SetIconResource(int resourceId) {
  const uintptr_t icon = port_.LoadIcon(resourceId);
  if (icon == 0) return false;
  // An unchanged handle must not get past this test, or the image in use would be destroyed.
  if (icon != data_.icon) {
    if (data_.icon != 0) port_.DestroyIcon(data_.icon);
    data_.icon = icon;
    data_.flags |= kNifIcon;
    Update();
  }
  return true;
}

void TrayIcon::Reset() {
  if (data_.id != 0) {
    DeleteShown();
    data_.id = 0;
  }
  if (data_.icon != 0) {
    port_.DestroyIcon(data_.icon);
    data_.icon = 0;
    Update();
  }
  Init();
}

void RegisterTopmostWindow(wl::THandle window) {
  // Launched may itself make the one attempt to start the outside program, so registering a window
  // can have that effect.
  if (!ExternalArmLauncher::Instance().Launched()) return;
  // Clears out dead handles first, so a reused handle value is not kept twice and the list does
  // not grow with closed windows.
  PruneTopmostWindows();
  std::vector<wl::THandle>& list = TopmostList();
  if (std::find(list.begin(), list.end(), window) == list.end()) list.push_back(window);
}

void PruneTopmostWindows() {
  std::vector<wl::THandle>& list = TopmostList();
  list.erase(std::remove_if(list.begin(), list.end(), [](wl::THandle h) { return !wl::IsWindow(h); }), list.end());
}

void RaiseTopmostWindows() {
  PruneTopmostWindows();
  // The style is added without removing others; the null test covers a handle that has no window
  // object here.
  for (wl::THandle h : TopmostList())
    if (wl::TWindow* w = wl::GetWindowPtr(h)) w->ModifyExStyle(0, wl::WS_EX_TOPMOST);
}

void FreeTopmostWindows() { TopmostList().clear(); }

const std::vector<wl::THandle>& TopmostWindows() { return TopmostList(); }
