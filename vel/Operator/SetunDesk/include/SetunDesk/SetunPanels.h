#pragma once
// The panel windows of a "Setun" desk, built from panel descriptions
// (PanelDescriptions.h): the station's control panel of route buttons,
// group frames and text fields, the command menu strip and the title bar
// across the main window. Every command of a route button goes on the
// command road the panel was handed (the station window's). GUI thread
// only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SetunDesk/PanelDescriptions.h"
#include "interlocking/SetunRouteButtons.h"
#include "wl/dialog.h"
#include "wl/window.h"

class CommandRoad;
class CBase_Trn_DC_Setun_Win;

// Route button flags of an item.
inline constexpr uint32_t kRouteTwoRequests = 0x4, kRouteCommandButton = 0x40, kRouteByList = 0x800;
// Rich static content bits.
inline constexpr uint32_t kShowDate = 0x10, kShowClock = 0x20, kShowStationName = 0x100;
// A button's name token holds at most this many characters.
inline constexpr size_t kMaxButtonToken = 11;
// The mode words and sink texts stop at this many characters.
inline constexpr size_t kMaxCommandText = 12;

// Traces where the window's middle stands on the screen (a window not
// shown: nothing), for the operator's scripted clicks.
void TraceScreenPlace(const std::string& panel, const std::string& what, int id, const wl::TWindow* w);

// The item's rectangle in pixels: inches × pixels per inch × 1.03.
wl::TRect PanelItemRect(const PanelItem& item, bool captionOffset);

class CRouteButton : public wl::TButton {
 public:
  CRouteButton(CBase_Trn_DC_Setun_Win* panel, int id, const PanelItem& item, const wl::TRect& r);
  void SetupWindow() override;
  // The button's command (the panel calls it for its id).
  void Click();
  // Availability as far as the button knows it without the model.
  enum class Decision { Enabled, Disabled, Kept, AskModel };
  Decision State() const;
  RouteButtonState Question() const;
  // True when the button has a window lying inside one of the windows.
  bool InsideOneOf(const std::vector<wl::TWindow*>& windows) const;
  void SetButtonId(int id);
  // Traces the state of the first signal of the button's route when it is
  // open, or with `last` in any case; whether it is open.
  bool TraceSignal(bool last) const;

  uint32_t flags;
  std::vector<std::string> names;
  RouteRequestImage first, second;
  uint8_t letter;

 private:
  bool AvailableNow() const;
  // The station (1-based number) that the first name opens; 0 for none.
  int32_t StationToOpen() const;
  CBase_Trn_DC_Setun_Win* panel_;
};

// A text field with its own colours and alignment that can show the
// station's name, the game date or the clock.
class CRichStatic : public wl::TWindow {
 public:
  CRichStatic(CBase_Trn_DC_Setun_Win* panel, const PanelItem& item, const wl::TRect& r);
  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  // Sets the text from the content bits (none: the caption stays).
  void RefreshContent();
  std::string Text() const { return text_; }

  wl::TColor textColour, background;
  uint32_t flags, alignment;

 private:
  CBase_Trn_DC_Setun_Win* panel_;
  std::string text_;
  bool setUp_ = false;
};

class CComboBox_With_Property : public wl::TComboBox {
 public:
  CComboBox_With_Property(wl::TWindow* parent, int id, const wl::TRect& r, uint32_t style);
};

// A frame of a group of buttons, with its caption.
class CPanelGroupBox : public wl::TWindow {
 public:
  CPanelGroupBox(wl::TWindow* parent, const PanelItem& item, const wl::TRect& r);
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::TColor background;
};

class CBase_Trn_DC_Setun_Win : public wl::TWindow {
 public:
  // The panel of the station (1-based number) by its own description.
  CBase_Trn_DC_Setun_Win(wl::TWindow* parent, int32_t stationNumber, CommandRoad& road);
  // The panel of the description of that name, for the station.
  CBase_Trn_DC_Setun_Win(wl::TWindow* parent, const std::string& name, int32_t stationNumber, CommandRoad& road);
  ~CBase_Trn_DC_Setun_Win() override;

  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;
  bool IdleAction(long idleCount) override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;

  // The route button of that id performs its click.
  void ButtonCommand(int id);
  // After a click whose route's signal is still closed (its switches
  // move): the panel traces the signal once it opens, or that it stayed
  // closed after a while.
  void WatchSignalOf(int id);
  void EvTimer(unsigned timerId) override;
  // Asks the model about the undecided buttons (procedure 125) and enables
  // or disables each by its answer.
  void RefreshRouteButtons();
  // The text fields show the new game second.
  void RefreshTexts();
  // Docks the panel at the bottom of the station window's client area,
  // `above` pixels above its bottom edge.
  void Dock(const wl::TRect& client, int above);

  int32_t StationNumber() const { return station_; }
  uint8_t StationLetter() const { return static_cast<uint8_t>(station_); }
  CommandRoad& Road() const { return road_; }
  int PanelHeight() const { return panelHeight_; }
  const PanelDescription& Description() const { return description_; }
  const std::vector<CRouteButton*>& RouteButtons() const { return routeButtons_; }
  const std::vector<CRichStatic*>& TextFields() const { return texts_; }
  wl::TButton* MenuToggle() const { return menuToggle_; }
  bool HasDescription() const { return found_; }

 protected:
  void Build();
  // The identifiers from the item numbers and the group frames.
  void AssignIdentifiers();

  int32_t station_;
  CommandRoad& road_;
  PanelDescription description_;
  bool found_ = false;
  std::vector<CPanelGroupBox*> groupsByButtons_, groupsByState_, groups_;
  std::vector<CRouteButton*> routeButtons_;
  std::vector<int> itemNumbers_;  // of the route buttons, in order
  std::vector<uint32_t> itemFlags_;
  std::vector<CRichStatic*> texts_;
  wl::TButton* menuToggle_ = nullptr;
  int panelHeight_ = 0;
  int itemCounter_ = 0;
  wl::TColor background_;
  int watchedButton_ = 0, watchTicks_ = 0;
  static constexpr unsigned kSignalWatchTimer = 7, kSignalWatchPeriodMs = 100;
  static constexpr int kSignalWatchTicks = 100;

 private:
  void BuildItem(const PanelItem& item, bool captionOffset, int depth);
};

// The command menu strip ("Меню") under a station's panel.
class CMenu_DC_Setun : public CBase_Trn_DC_Setun_Win {
 public:
  CMenu_DC_Setun(wl::TWindow* stationWindow, int32_t stationNumber, CommandRoad& road);
};

// The station's own control panel.
class CPult_Trn_DC_Setun_Win : public CBase_Trn_DC_Setun_Win {
 public:
  CPult_Trn_DC_Setun_Win(wl::TWindow* stationWindow, int32_t stationNumber, CommandRoad& road);
  void SetupWindow() override;
};

// Panels deeper than this many levels, or with more items than the
// second bound, are taken for damaged descriptions and cut there.
inline constexpr int kMaxPanelDepth = 16;
inline constexpr int kMaxPanelItems = 2000;
