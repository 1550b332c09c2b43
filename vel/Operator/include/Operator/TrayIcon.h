#pragma once
// The icon of a window in the notification area of the desktop's task bar,
// and the list of dialogs kept above an outside workstation program while
// it runs.
//
// The notification area is reached through a `TrayPort`. Where the display
// has no notification area (the offscreen platform of the tests and the
// main job) the default port keeps the icons in a list that can be looked
// at (`ShownTrayIcons`); clicks on an icon reach its window as the callback
// message with the identifier in wParam and the mouse message in lParam.
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "wl/types.h"

// Flags of the icon record.
inline constexpr uint32_t kNifMessage = 1, kNifIcon = 2, kNifTip = 4;
// The notification area's operations.
enum class TrayOperation { Add, Modify, Delete };

// The icon record (the shell's fields that are used).
struct TrayIconData {
  uint32_t size = 488;
  wl::THandle window = wl::kNoHandle;
  int32_t id = -1;
  uint32_t flags = 0;
  uint32_t callbackMessage = 0;
  uintptr_t icon = 0;
  char tip[128] = {};
};

class TrayPort {
 public:
  virtual ~TrayPort() = default;
  // The notification area's answer to one operation.
  virtual bool Notify(TrayOperation op, const TrayIconData& data) = 0;
  // An icon picture of the language pack; 0 when there is none.
  virtual uintptr_t LoadIcon(int resourceId) = 0;
  virtual void DestroyIcon(uintptr_t icon) = 0;
  // Whether the icons are shown where the user can click them; the list of
  // a display without a notification area answers no.
  virtual bool ShowsIcons() const { return true; }
};

// The port of this display: the list of shown icons.
TrayPort& DefaultTrayPort();
// The icons the default port shows now (window, identifier, tip, icon).
std::vector<TrayIconData> ShownTrayIcons();

class TrayIcon {
 public:
  explicit TrayIcon(TrayPort& port = DefaultTrayPort());
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The cleared record: size 488, identifier -1, not added.
  void Init();
  bool Add();
  void Update();
  void SetId(int32_t id);
  void SetWindow(wl::THandle window);
  // At most 126 characters of the text are kept.
  void SetTip(const char* text);
  void SetCallbackMessage(uint32_t message);
  bool SetIconResource(int resourceId);
  // Removes the icon, destroys its picture and clears the record.
  void Reset();

  bool Added() const { return added_; }
  // Whether a click on the added icon can reach its window (the port shows
  // its icons).
  bool Clickable() const { return added_ && port_.ShowsIcons(); }
  const TrayIconData& Data() const { return data_; }

 private:
  bool CanShow() const;
  void DeleteShown();

  TrayPort& port_;
  TrayIconData data_;
  bool added_ = false;
};

// ---- The dialogs kept above an outside workstation program ----
// Called from every operator dialog's set-up: lets the launcher make its
// attempt, and while its programs run files the window (once).
void RegisterTopmostWindow(wl::THandle window);
// Drops the handles that no longer name a window, keeping the order.
void PruneTopmostWindows();
// PruneTopmostWindows, then every listed window made topmost.
void RaiseTopmostWindows();
// Empties the list.
void FreeTopmostWindows();
const std::vector<wl::THandle>& TopmostWindows();
