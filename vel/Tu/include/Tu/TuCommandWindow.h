#pragma once
// The telecontrol command window (`CWindowComm`, template 83): the panel of
// one station for one kind of commands, laid out from the station's window
// description of that kind (the ".wcm" files), docked at the bottom of the
// station window. Its keys send the commands bound to them, after the
// confirmation the options ask for. One command window exists at a time;
// it goes when it is cancelled, when another station window opens one or
// becomes active.
#include <cstdint>
#include <string>
#include <vector>

#include "Tu/TuCommand.h"
#include "Tu/WcmFile.h"
#include "wl/rpcdialog.h"

namespace wl {
class TButton;
class TStatic;
}  // namespace wl

// Layout units of a description to pixels: the template's first key gives
// the pixels of the default key of 36 x 12 units; products are cut toward
// zero.
struct TuLayoutScale {
  double sx = 1, sy = 1;
  wl::TRect Place(int32_t x, int32_t y, int32_t width, int32_t height) const;
};
// The scale of a first key `keyWidth` x `keyHeight` pixels; 1 without one.
TuLayoutScale CommandWindowScale(const wl::TSize* firstKey);

// The command window's screen rectangle for a station window `parent`
// (screen coordinates) and a panel of `panel` pixels: centred over the
// parent, at its left edge when wider, its bottom on the parent's bottom,
// `frame` pixels (caption and borders) higher than the panel.
wl::TRect DockCommandWindow(const wl::TRect& parent, wl::TSize panel, int frame);

// The window description of the kind (1..5) for the station: the first with
// its number, none when the kind has no table or no such description.
const WcmWindow* FindWcmWindow(int kind, int32_t station);

// What a key does (`RunTuWindowCommand`): the direction keys are pulsed,
// the command confirmed when the options ask for it (a responsible one with
// option 23, another with option 28) and executed on the station window's
// road. A record of a command that the table does not have (number 0)
// runs nothing and is logged.
void RunTuWindowCommand(wl::TWindow* stationWindow, int32_t station, const TuCommand& record);

// The tip of a key bound to `record`: the command's display name in the
// station's pool, or the text for a command without one, its last
// character dropped when it is a command mark.
std::string CommandKeyTip(const TuCommand& record, int32_t station);

class CWindowComm;
// The open command window, or none.
CWindowComm* TheTuCommandWindow();

class CWindowComm : public TRpcDialog {
 public:
  static constexpr int kTemplate = 83;
  // Groups take the template's statics 31.., keys its buttons 42..241.
  static constexpr int kFirstGroupId = 31, kFirstKeyId = 42, kLastKeyId = 241;
  static constexpr int kMaxGroups = kFirstKeyId - kFirstGroupId;
  static constexpr int kMaxLabels = 200, kMaxKeys = kLastKeyId - kFirstKeyId + 1;

  CWindowComm(wl::TWindow* parent, int kind, const TuStationEntry& entry, int templateId = kTemplate,
              wl::TModule* module = nullptr);
  ~CWindowComm() override;

  DECLARE_RESPONSE_TABLE(CWindowComm)
 public:
  void SetupWindow() override;
  void CleanupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void CmClose();

  int Kind() const { return kind_; }
  const TuStationEntry& Station() const { return station_; }

  struct Element {
    std::string text;
    int32_t x = 0, y = 0, width = 0, height = 0;
  };
  struct Key : Element {
    TuCommand record{};
  };

 private:
  int kind_;
  TuStationEntry station_;
  int32_t width_ = 0, height_ = 0;
  std::vector<Element> groups_, labels_;
  std::vector<Key> keys_;
  std::vector<wl::TStatic*> labelControls_;  // children of the window
};
