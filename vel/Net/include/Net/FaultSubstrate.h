#pragma once
// A fault substrate: a picture put in front of the pupils who work a
// station, named by a key of section "Файлы" of the main settings, whose
// value is the picture's file. `CFaultSubstrateWnd` shows one, centred on
// the screen and never larger than it, until a left click closes it. The
// server sends the key (message 'f', below) to the pupils of the station;
// a pupil's workstation shows the picture of that key from its own
// settings.
//
// Message 'f': the key, 1251, zero-terminated; nothing after the zero
// counts. A key that does not end within the block is refused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "wl/dc.h"
#include "wl/window.h"

// The largest side, in pixels, of a picture that is shown.
inline constexpr int kSubstrateMostPixels = 16384;

// The window's rectangle for a picture of w x h pixels on a screen of
// screenW x screenH: centred, cut to the screen, never off its top-left.
wl::TRect SubstrateRect(int w, int h, int screenW, int screenH);

class CFaultSubstrateWnd : public wl::TWindow {
 public:
  // `name` is the substrate's key; the window is not made yet.
  CFaultSubstrateWnd(const std::string& name, wl::TWindow* parent);
  ~CFaultSubstrateWnd() override;

  // Loads the picture and shows the window over it; false (and no window)
  // when the file is no picture or a side is beyond kSubstrateMostPixels.
  bool LoadAndShow(const std::string& path);

  const std::string& Name() const { return name_; }
  int PictureWidth() const { return width_; }
  int PictureHeight() const { return height_; }

  DECLARE_RESPONSE_TABLE(CFaultSubstrateWnd)
 protected:
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;

 private:
  wl::LRESULT EvLButtonDown(wl::WPARAM, wl::LPARAM);
  std::string name_;
  std::unique_ptr<wl::TDib> picture_;
  int32_t width_ = 0, height_ = 0;
};

// The picture file of a substrate key ([Файлы] <name>, path macros
// applied); empty when none.
std::string FaultSubstratePath(const std::string& name);
// Makes a window for the key, owned by the main window, and shows the
// picture of its file; the window (it deletes itself once closed), or
// none when nothing is shown.
CFaultSubstrateWnd* OpenFaultSubstrate(const std::string& name, const std::string& path);

// The key of message 'f'; none when it does not end within the block or
// is empty.
std::optional<std::string> ReadFaultSubstrateName(const uint8_t* data, size_t size);
// The block of message 'f' for a key.
std::string PackFaultSubstrateName(const std::string& name);
// A pupil's handler of message 'f': the picture of the received key, from
// this workstation's settings; a refused block is logged.
void ReceiveFaultSubstrate(const uint8_t* data, size_t size, uint32_t address, uint16_t port);
