#pragma once
// The rich-text editor: a multi-line edit whose characters carry formats
// by range (colour, face, height, bold, italic, underline, strike-out), a
// selection, a background, a key filter, a word selected by a double
// click, and plain-text streaming. Texts are narrow, in the interface code
// page; a line break is "\r\n" and counts as two positions, as the text
// GetText gives reads it. GUI thread only.
#include <string>

#include "wl/dialog.h"

namespace wl {

// Edit styles the rich editor keeps (beside those of wl/types.h).
enum : uint32_t { ES_AUTOVSCROLL = 0x40, ES_NOHIDESEL = 0x100, ES_WANTRETURN = 0x1000, ES_SAVESEL = 0x8000 };
enum : unsigned { VK_TAB = 0x09 };

// A character format; `height` as a font's (< 0: character height in
// pixels), 0 keeps the editor's.
struct TCharFormat {
  TColor color = 0;
  std::string face;  // empty: the editor's face
  int height = 0;
  bool bold = false, italic = false, underline = false, strikeOut = false;
};

class TRichEdit : public TControl {
 public:
  TRichEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module = nullptr);
  TRichEdit(TWindow* parent, int resourceId, TModule* module = nullptr);

  // Replaces the whole text (plain text, in the format of the insertion
  // point) and then tells EvSetText.
  void SetText(const char* text);
  std::string GetText() const;
  int GetTextLength() const;
  void Clear() { SetText(""); }

  // The selection [start, end) in positions of GetText; end -1 is the end
  // of the text.
  void SetSelection(int start, int end);
  void GetSelection(int& start, int& end) const;
  // Replaces the selection by `text` in the current character format of the
  // insertion point; the caret goes after it.
  void ReplaceSelection(const char* text);
  // The format of the selection: applied to its characters, or to what is
  // typed next at an empty selection.
  void SetSelectionFormat(const TCharFormat& format);
  // Only the colour of the selection's characters (or of the insertion).
  void SetSelectionColor(TColor color);
  // The format of the character after `position` (the insertion point's at
  // the end of the text).
  TCharFormat GetCharFormatAt(int position) const;
  // The format of the selection's first character, or of the insertion.
  TCharFormat GetSelectionFormat() const;
  void SetBackgroundColor(TColor color);
  TColor GetBackgroundColor() const { return background_; }
  // The selection is not shown while hidden (the characters keep theirs).
  void HideSelection(bool hide);

  // WM_KEYDOWN: a key is given to the standard handling only when this
  // agrees (all keys by default).
  virtual bool EvKeyDown(unsigned virtualKey, bool shift);
  // WM_LBUTTONDBLCLK at a text position: by default the word there is
  // selected (SelectWordAt).
  virtual void EvLButtonDblClk(int position);
  // WM_LBUTTONDOWN, after its standard handling (the caret placed).
  virtual void EvLButtonDown() {}
  // After the text was set by SetText.
  virtual void EvSetText() {}

  // The standard double click: the word at `position` is selected.
  void SelectWordAt(int position);

 protected:
  void MakeWidget() override;

 private:
  friend class RichEditWidget;
  TColor background_ = 0xFFFFFFu;
};

namespace testing {
// A key press given at once to the editor as the keyboard gives it.
bool PressRichEditKey(TRichEdit& edit, unsigned virtualKey, bool shift);
// A double click of the mouse on the character at `position`.
bool DoubleClickRichEdit(TRichEdit& edit, int position);
}  // namespace testing

}  // namespace wl
