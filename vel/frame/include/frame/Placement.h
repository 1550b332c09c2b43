#pragma once
// Windows and dialogs reappear where the operator left them. Three stores:
// - TRegPosSaveWindow (wl/regpos.h, so that the windows of every subsystem
//   can mix it in): position and size under the window's own registry key;
// - DialogPosition: a dialog's rectangle as one text value under
//   "Software\Ambrin\DlgPos" in the user part;
// - CAllWindowsState: the window-state file "windowstate.ws" beside the
//   main settings file, with the main window's rectangle and, for every MDI
//   child window, its rectangle, whether it was open, its scale and the
//   order of last use.
// GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "vel/WindowStateIdentity.h"
#include "wl/regpos.h"
#include "wl/window.h"

class DialogPosition {
 public:
  static constexpr const char* kKey = "Software\\Ambrin\\DlgPos";
  // Reads the rectangle stored under `name` (empty when none) and keeps it
  // on the desktop: at least 64 pixels of it stay inside.
  explicit DialogPosition(const char* name);
  // Writes a rectangle that is not empty (the key is not created here).
  ~DialogPosition();
  DialogPosition(const DialogPosition&) = delete;
  DialogPosition& operator=(const DialogPosition&) = delete;

  void SetRect(int left, int top, int right, int bottom) { rect_ = wl::TRect(left, top, right, bottom); }
  const wl::TRect& GetRect() const { return rect_; }
  const std::string& Name() const { return name_; }

  // The stored text of a rectangle: "%06u,%06u,%06u,%06u", each coordinate
  // first brought into 0..999999 so that the fixed-width fields it is read
  // back from always hold it.
  static std::string FormatRect(const wl::TRect& r);
  // Reads the four fixed fields of a stored text (missing ones are 0).
  static wl::TRect ParseRect(const char* text);
  // Moves a rectangle so that its top-left corner lies at least 64 pixels
  // inside the desktop's right and bottom edges.
  static wl::TRect KeepOnDesktop(wl::TRect r, const wl::TRect& desktop);

 private:
  std::string name_;
  wl::TRect rect_;
};

// One MDI child window of the window-state store.
struct WindowStateRecord {
  int32_t kind = 0;  // 1 train-graph layout, 2 channel protocol, 4 or 8 station window
  int32_t code = 0;  // station code
  int32_t number = 0;  // station number (index)
  wl::TRect rect;      // MDI client coordinates
  int32_t open = 0;
  bool dirty = false;  // to be written at the next save
  int32_t scale = 0;
};


class CAllWindowsState {
 public:
  static constexpr const char* kFileName = "windowstate.ws";
  // Station index by station code for section names that hold a code alone
  // (-1 when unknown); the station model installs it.
  using StationIndexByCode = int32_t (*)(int32_t code);

  CAllWindowsState();
  ~CAllWindowsState();  // saves
  CAllWindowsState(const CAllWindowsState&) = delete;
  CAllWindowsState& operator=(const CAllWindowsState&) = delete;

  bool Load();
  void Save();

  int Find(int32_t code, int32_t number, int32_t kind) const;
  void Append(const WindowStateRecord& record);
  bool Get(WindowStateRecord& out, int index) const;
  void RemoveAt(int index);
  wl::TRect GetRect(int index) const;
  int32_t GetScale(int index) const;
  void SetRect(int index, int left, int top, int right, int bottom);
  void SetScale(int index, int32_t scale);
  void SetOpen(int index);
  void SetClosed(int index);
  void MoveToEnd(int index);
  void SetMainRect(int left, int top, int right, int bottom);
  wl::TRect GetMainRect() const { return mainRect_; }

  int Count() const { return static_cast<int>(records_.size()); }
  bool IsLoaded() const { return loaded_; }
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  bool IsModified() const { return modified_; }
  const std::string& FilePath() const { return path_; }

  static void SetStationIndexByCode(StationIndexByCode lookup);
  // The section name of a record; empty for a kind that has none.
  static std::string SectionName(const WindowStateRecord& r);

 private:
  bool Inside(int index) const { return index >= 0 && index < Count(); }
  bool loaded_ = false;
  bool active_ = false;
  std::vector<WindowStateRecord> records_;
  bool modified_ = false;
  wl::TRect mainRect_;
  std::string path_;
};

// The process's window-state store (created by the start-up; none before).
CAllWindowsState* AllWindowsState();
void SetAllWindowsState(CAllWindowsState* store);
// Installs the train graph's periodic writing of the process's store
// (SetWindowStateSaving, HemWindow/HemPeriodicWork.h): what changed is
// written, nothing while there is no store.
void InstallWindowStateSaving();
