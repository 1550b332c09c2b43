#pragma once
// Edits of a row of short fields (hours, minutes, day, month...): an
// edit selects its text when it gets the focus, tells its parent when the
// caret runs off either end of the field or the field becomes full, so that
// the parent moves the focus to the neighbouring field, and it does not
// report a refused text when the user leaves it towards Cancel.
//
// The keys typed into a TEditEx reach its window as messages: WM_KEYDOWN
// (the virtual key; lParam bit 24 marks the keys of the navigation cluster,
// the extended keys) and then, for a key that types a character and whose
// key-down went on to the standard handling, WM_CHAR. A key-down that a
// handler keeps for itself types nothing. WM_SETFOCUS and WM_KILLFOCUS carry
// the handle of the window that lost or gets the focus (kNoHandle: none of
// ours). A left double click comes as WM_LBUTTONDBLCLK.
#include "wl/dialog.h"

namespace wl {

// Sent (keys) or posted (typing) by a TEditEx to its parent: wParam 1
// moves to the previous field, 0 to the next; lParam is the edit's id.
inline constexpr uint32_t EditFieldStep = WM_USER + 263;
inline constexpr WPARAM kFieldStepNext = 0, kFieldStepPrevious = 1;

// The bit of a key message's lParam that marks an extended key, and the
// same bit in the flags (the high word) handed to EvKeyDown.
inline constexpr LPARAM kExtendedKeyBit = LPARAM(1) << 24;
inline constexpr unsigned KF_EXTENDED = 0x100;

enum : unsigned {
  VK_BACK = 0x08, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24,
  VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
};

// A key message as the message loop holds it before dispatching it.
struct MSG {
  THandle hwnd = kNoHandle;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class TEditEx : public TEdit {
 public:
  TEditEx(TWindow* parent, int id, const char* text, int x, int y, int w, int h, unsigned textLimit = 0,
          bool multiline = false, TModule* module = nullptr);
  TEditEx(TWindow* parent, int resourceId, unsigned textLimit = 0, TModule* module = nullptr);
  ~TEditEx() override;

  DECLARE_RESPONSE_TABLE(TEditEx)
 public:
  // The 1-based column of the caret (the end of the selection) in its line;
  // 0 while the edit has no window.
  int CaretColumn() const;

  // The handlers; `flags` is the high word of the key message's lParam.
  virtual void EvKeyDown(unsigned key, unsigned repeatCount, unsigned flags);
  virtual void EvChar(unsigned ch, unsigned repeatCount, unsigned flags);
  virtual void EvSetFocus(THandle lostFocus);
  virtual void EvKillFocus(THandle getsFocus);
  virtual void EvLButtonDblClk(unsigned modKeys, const TPoint& point);

  LRESULT DefaultProcessing(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  // Sees every key-down of the edit before it is dispatched; true when the
  // message was handled here and goes no further (none by default).
  virtual bool PreProcessMsg(MSG& msg);

 protected:
  // Dispatches a key-down at once and then its character, whatever the
  // key-down's handler did with the key: the character is typed even when
  // the handler kept the key for itself.
  void TranslateAndDispatch(const MSG& msg);
  void MakeWidget() override;
  // The standard edit's handling of the key or character being dispatched.
  void DefaultKeyDown();
  void DefaultChar();
  // The standard edit's kill-focus handling: a text the validator refuses
  // is reported and the focus goes back to the edit (once the focus move
  // under way has ended).
  void DefaultKillFocus();

 private:
  friend class EditExInput;
  bool keyDownDefaulted_ = false;
};

}  // namespace wl
