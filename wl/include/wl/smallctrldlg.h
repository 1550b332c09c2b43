#pragma once
// The small pop-up dialog that the train graph opens at the mouse cursor to
// ask for one value: a signed correction from -99 to +99 (an edit with an
// up-down control and a vertical slider, tied by value = 99 - position), or
// one choice from a list. It answers its owner with a posted message
// (kSmallCtrlAnswer: wParam 1 accepted, 0 cancelled; lParam the mode) and
// hides itself; it is made once and shown again for every question.
#include <string>

#include "wl/editex.h"
#include "wl/rpcdialog.h"
#include "wl/updown.h"

namespace wl {

// A vertical slider (template class "OWL_Slider"): position 0 at the top.
// Every move tells the parent WM_VSCROLL with SB_THUMBPOSITION and the
// position in the high word, and the slider's handle as lParam.
class TOWLVSlider : public TControl {
 public:
  TOWLVSlider(TWindow* parent, int resourceId, TModule* module = nullptr);
  void SetRange(int min, int max);
  void SetRuler(int ticGap);
  void SetPosition(int pos);
  int GetPosition() const;

 protected:
  void MakeWidget() override;

 private:
  int min_ = 0, max_ = 100, tic_ = 10, pos_ = 0;
};

inline constexpr uint32_t kSmallCtrlAnswer = 0x51F;

class TSmallCtrlDlg : public TRpcDialog {
 public:
  enum : int { kOkId = 901, kCancelId = 902, kValueId = 102, kUpDownId = 103, kListId = 104, kSliderId = 201 };
  static constexpr int kCentre = 99;

  TSmallCtrlDlg(TWindow* owner, int mode, const TResId& resId, TModule* module = nullptr);

  void SetModeCaptions(const char* correction, const char* choice);
  void SetMode(int mode);
  int Mode() const { return mode_; }
  // A point of the owner's client area: the corner of the dialog's place.
  void MoveTo(const TPoint& ownerClient);
  void ShowDialog();
  // The correction shown (0 for an empty edit).
  int Value() const;

  TEditEx* ValueEdit() const { return value_; }
  TOWLVSlider* Slider() const { return slider_; }
  TListBox* List() const { return list_; }

  void SetupWindow() override;
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  // Accepted (1) or cancelled (0): the answer is posted, the dialog hides.
  void Answer(bool accepted);

 private:
  void SliderMoved();
  void ValueChanged();
  TEditEx* value_;
  TUpDown* updown_;
  TListBox* list_;
  TOWLVSlider* slider_;
  int mode_;
  std::string captions_[2] = {"?", "?"};
  TRect placement_;
  bool ready_ = false;
  bool rewriting_ = false;
};

}  // namespace wl
