#pragma once
// The drop-down colour picker a window opens under one of its buttons: a
// grid of 40 named colours (8 columns, 5 rows) with tips, an optional
// default box above the grid and an optional custom box below it that opens
// the system colour dialog. It runs modally, holds the mouse, and tells the
// window that opened it what happens by three messages, sent with the colour
// in wParam and 0 in lParam:
//   kColorPopupPreview  the current choice changed (the cell's colour; the
//                       default box kDefaultColor; the custom box the
//                       initial colour),
//   kColorPopupChosen   a choice was accepted (the colour of the item made
//                       current last, the colour picked in the system colour
//                       dialog for the custom box, or the initial colour when
//                       no item was ever made current),
//   kColorPopupCancel   the popup was cancelled (the initial colour).
// It ends by destroying its window, however it ends; the mouse is released
// on every way out.
#include <string>

#include "wl/dc.h"
#include "wl/window.h"

namespace wl {

inline constexpr uint32_t kColorPopupPreview = 0x7E9;
inline constexpr uint32_t kColorPopupChosen = 0x7EC;
inline constexpr uint32_t kColorPopupCancel = 0x7ED;

class TColorChoicePopup : public TWindow {
 public:
  static constexpr TColor kDefaultColor = 0xFF000000;
  static constexpr int kColorCount = 40, kColumns = 8;
  // The indexes of the boxes and of no item.
  static constexpr int kDefaultBox = -3, kCustomBox = -2, kNone = -1;

  // `at` is a screen point (the bottom-left corner of the opening button, as
  // a rule); an empty text leaves its box out.
  TColorChoicePopup(TWindow* parent, const TPoint& at, TColor initial, const char* defaultText, const char* customText);
  ~TColorChoicePopup() override;

  // The table's colour and its name (in the interface language).
  static TColor TableColor(int index);
  std::string ColorName(int index) const;

  int Current() const { return current_; }
  int Chosen() const { return chosen_; }
  TColor Result() const { return result_; }
  int Rows() const { return rows_; }
  int CellSize() const { return cell_; }
  // In the popup's client coordinates.
  TRect CellRect(int index) const;
  const TRect& DefaultBox() const { return defaultBox_; }
  const TRect& CustomBox() const { return customBox_; }

  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  // What the popup does with the input (its widget's filter calls them).
  void MouseMoved(const TPoint& client);
  void MouseReleased(const TPoint& screen);
  void KeyPressed(unsigned virtualKey);
  void FocusLost();
  void ApplicationDeactivated();

 private:
  void Layout();
  int IndexAt(const TPoint& client) const;
  void ChangeCurrent(int index);
  void Accept();
  void Cancel();
  void Finish(uint32_t message, TColor colour);
  void Capture(bool on);
  int Step(unsigned key) const;

  std::string defaultText_, customText_;
  TColor initial_, result_;
  int current_ = kNone, chosen_ = kNone;
  int rows_, cell_, edge_;
  TRect defaultBox_, customBox_;
  TPoint at_;
  TFont font_;
  bool finished_ = false;
  struct Input;
  Input* input_ = nullptr;  // owned by the widget
};

}  // namespace wl
