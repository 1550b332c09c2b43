#pragma once
// Gadgets: the items of tool and status bars. The bars themselves come with
// the main frame; this holds the button gadget that the bars place.
#include <memory>

#include "wl/dc.h"

namespace wl {

class TButtonGadget {
 public:
  enum TType { Command, Exclusive, NonExclusive, SemiExclusive, RepeatCmd };
  enum TState { Up, Down, Indeterminate };
  TButtonGadget(unsigned glyphResId, unsigned id, TType type = Command, bool enabled = false,
                TState state = Up, bool sharedGlyph = false);
  virtual ~TButtonGadget();
  unsigned GetId() const { return id_; }
  unsigned GetResId() const { return resId_; }
  TType GetButtonType() const { return type_; }
  TState GetButtonState() const { return state_; }
  void SetButtonState(TState s) { state_ = s; }
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool e) { enabled_ = e; }
  // Makes the button's picture; the caller owns it. None: no picture.
  virtual std::unique_ptr<TDib> GetGlyphDib();
  // An indicator only shows a state: no command, no enabler, drawn in a
  // recessed frame.
  virtual bool IsIndicator() const { return false; }
  // Grows each time the picture changes, so that a bar makes it again.
  unsigned GlyphVersion() const { return glyphVersion_; }

 protected:
  void GlyphChanged() { ++glyphVersion_; }
  unsigned resId_;
 private:
  unsigned glyphVersion_ = 0;
  unsigned id_;
  TType type_;
  TState state_;
  bool enabled_;
  bool shared_;
};

}  // namespace wl
