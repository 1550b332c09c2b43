#pragma once
// A push button of a dialog that shows a colour: its face is a picture
// filled with the background colour, with the button's caption centred on
// it in the text colour. And the base that the train graph's property pages
// derive from beside their page class.
#include <cstdint>
#include <memory>
#include <string>

#include "wl/dc.h"
#include "wl/dialog.h"

namespace wl {

class ColorButton : public TButton {
 public:
  // A background colour whose top byte is this means no colour: the button
  // shows its plain face and caption.
  static constexpr TColor kNoColor = 0x66000000;

  ColorButton(TWindow* parent, int resourceId, TModule* module = nullptr);
  ~ColorButton() override;

  // Both colours; the face is drawn again when the window exists.
  void SetColors(TColor background, TColor text);
  void ClearColor();
  void SetupWindow() override;

  TColor GetBkColor() const { return background_; }
  TColor GetTextColor() const { return text_; }
  // The face picture the button holds, or none.
  const TDib* Face() const { return face_.get(); }
  // The caption drawn on the face (the button's text when it was set up).
  const std::string& Caption() const { return caption_; }

 private:
  void Redraw();
  std::unique_ptr<TDib> face_;
  TColor background_ = kNoColor;
  TColor text_ = 0;
  int margin_;
  std::string caption_;
  bool captionTaken_ = false;
};

// The base of the train graph's property pages: the window is a virtual
// base shared with the page class the page also derives from. The window is
// destroyed with the result 2 (cancel) before the page's bases go.
class TCommonPropertyPage : virtual public TWindow {
 public:
  TCommonPropertyPage(TWindow* parent, TModule* module = nullptr);
  ~TCommonPropertyPage() override;
  // Two flags of the pages, cleared at construction.
  uint8_t firstFlag = 0;
  uint8_t secondFlag = 0;
};

}  // namespace wl
