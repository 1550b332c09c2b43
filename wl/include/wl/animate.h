#pragma once
// The animation control (template class "SysAnimate32"): plays the frames
// of an animation of the language pack. An animation is a picture of the
// pack whose frames stand side by side, each as wide as the picture is
// high, so that a picture of height h and width n·h holds n frames. The
// control shows one frame at a time, advancing at a fixed rate while it
// plays; stopped, the frame it shows stays.
#include <memory>

#include "wl/dialog.h"

namespace wl {

class TAnimateCtrl : public TControl {
 public:
  // Frames per second while playing.
  static constexpr int kFramesPerSecond = 15;

  TAnimateCtrl(TWindow* parent, int resourceId, TModule* module = nullptr);
  // A control of its own at that place of the parent's client area.
  TAnimateCtrl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  ~TAnimateCtrl() override;

  // Opens the animation `resId` of the module's pack; false (and nothing
  // open) when the pack names none or its file is no picture. Opening
  // stops a play and shows frame 0.
  bool Open(TModule* module, unsigned resId);
  // Plays frames `from` to `to` (-1: the last), `repeat` times (-1: without
  // end), then stays at `to`. False with nothing open or a frame outside
  // the animation.
  bool Play(int from, int to, int repeat);
  // Shows that frame and stops; false with nothing open or a frame outside.
  bool Seek(int frame);
  void Stop();

  // 0 with nothing open.
  unsigned OpenedId() const { return opened_; }
  int FrameCount() const;
  int CurrentFrame() const { return frame_; }
  bool IsPlaying() const { return playing_; }

  struct Frames;

 protected:
  void MakeWidget() override;

 private:
  void ShowFrame(int frame);
  void Tick();

  std::unique_ptr<Frames> anim_;
  unsigned opened_ = 0;
  int frame_ = 0, from_ = 0, to_ = 0, repeatsLeft_ = 0;
  bool playing_ = false;
};

}  // namespace wl
