#pragma once
// The main tool bar `CVelToolBar`, a dockable bar that remembers in the
// registry the edge it was last docked at (`TSmartDockableControlBar`).
//
// Its buttons send their commands as menu commands do, so that the active
// station window answers zoom in and out, the MDI client the rest. The
// scale button lies over the scale toggle and opens the active window's
// zoom dialog; the pause button and the speed box (with the clock gadgets,
// only where this workstation runs the game clock) lie over theirs.
#include <cstdint>
#include <memory>
#include <string>

#include "wl/controlbar.h"
#include "wl/dialog.h"

// "SOFTWARE\Ambrin\VEL" followed by the subkey, under the current user.
inline constexpr const char* kVelUserKey = "SOFTWARE\\Ambrin\\VEL";

class TSmartDockableControlBar : public wl::TDockableControlBar {
 public:
  // Reads the docking edge from the value "EdgeSlip" of the key
  // kVelUserKey + subkey (creating the key when missing): a value of
  // exactly 4 bytes gives its first byte, anything else the top (1).
  TSmartDockableControlBar(const char* subkey, wl::TWindow* parent, const wl::TFont* font = nullptr,
                           wl::TModule* module = nullptr);
  // The edge read at construction, or the last one docked at.
  int SavedEdge() const { return savedEdge_; }
  // Keeps the edge and writes it as the 4-byte "EdgeSlip".
  bool EvDocked(wl::TAbsLocation edge) override;

 protected:
  std::string key_;

 private:
  int savedEdge_ = wl::alTop;
};

// What decides the bar's gadgets: the start and the workstation.
struct ToolBarFacts {
  bool displayStart = false;     // started with "--.mnc": no cycle step runs
  std::string languageName;      // [настройка] "Язык"
  bool graphSheetSet = false;    // [ГИД] "лист" has a value
  bool printObjectNames = false;
  // The clock gadgets: a local trainer (team mode 3), or a simulator that
  // is neither a pupil (team mode 2) nor a local trainer.
  bool clockGadgets = false;
};
// The facts of this run: the command line, the settings, the team mode.
ToolBarFacts CurrentToolBarFacts();

class CVelToolBar : public TSmartDockableControlBar {
 public:
  CVelToolBar(wl::TWindow* frame, const ToolBarFacts& facts, wl::TModule* module = nullptr);
  ~CVelToolBar() override;

  // Move the controls onto their gadgets and bring them up to date: the
  // speed box with the clock's speed, the pause button hidden while the
  // clock is paused (the continue gadget underneath shows) and disabled
  // while a physical layout is connected, the scale button hidden while the
  // active MDI child is the train graph.
  void PlaceSpeedBox();
  void PlacePauseButton();
  void PlaceScaleButton();

  wl::TComboBox* SpeedBox() const { return speedBox_; }
  wl::TButton* PauseButton() const { return pauseButton_; }
  wl::TButton* ScaleButton() const { return scaleButton_; }

  std::string GadgetHint(unsigned id) override;
  void SetupWindow() override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  bool IdleAction(long idleCount) override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

 private:
  void PlaceAll();
  wl::TComboBox* speedBox_ = nullptr;  // children of the bar: the window owns them
  wl::TButton* pauseButton_ = nullptr;
  wl::TButton* scaleButton_ = nullptr;
  int shownSpeed_ = -1;
  int shownPause_ = -1;
  int shownScale_ = -1;
};

// The bar of the main window: made by BuildMainWindow, which reads
// "ToolBarShow" to dock it or keep it hidden; none before.
CVelToolBar* VelToolBar();
// Builds the bar for the frame and docks it, or hides it when the user's
// "ToolBarShow" says "0". Without a readable key it is neither docked nor
// shown.
CVelToolBar* BuildToolBar(wl::TDecoratedMDIFrame& frame, const ToolBarFacts& facts, wl::TModule* module);

bool ToolBarVisible();
void ShowToolBar(bool show);
