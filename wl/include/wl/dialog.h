#pragma once
// Dialogs built from templates, and the controls of dialogs.
#include <memory>
#include <string>
#include <vector>

#include "wl/dc.h"
#include "wl/langpack.h"
#include "wl/window.h"

namespace wl {

class TValidator;

class TDialog : virtual public TWindow {
 public:
  // Over a template (copied, so a pack replaced meanwhile does not matter).
  // A null template gives a dialog whose creation fails.
  TDialog(TWindow* parent, const TDialogTemplate* tpl, TModule* module = nullptr);
  // The template `resId` of `module`'s pack (none for a module without one).
  // A dialog whose Attr.Style gets WS_CHILD before its creation is a plain
  // child of its parent's client area, at the template's place there.
  TDialog(TWindow* parent, TResId resId, TModule* module = nullptr);
  ~TDialog() override;

  DECLARE_RESPONSE_TABLE(TDialog)
 public:
  bool Create() override;
  // Modal run; returns the result given to Destroy, or -1 when the dialog
  // cannot be created (no template).
  int Execute() override;
  void Destroy(int retVal = 0) override;
  void SetupWindow() override;
  bool IdleAction(long idleCount) override;

  // Called at creation, before SetupWindow; true when it succeeded.
  virtual bool PerformDlgInit();

  void CmOk();
  void CmCancel();

  bool HasTemplate() const { return hasTemplate_; }
  const TDialogTemplate& Template() const { return tpl_; }
  bool IsModal() const;
  // The default push button's id (0: none).
  int GetDefaultId() const { return defaultId_; }
  void SetDefaultId(int id);
  TWindow* GetDlgItem(int id) const { return ChildWithId(id); }
  // Dialog units of the template's font to pixels.
  TRect MapDialogRect(const TRect& du) const;

 protected:
  void CreateScreenObject() override;

 private:
  void CreateTemplateControls();
  TDialogTemplate tpl_;
  bool hasTemplate_ = false;
  int defaultId_ = 0;
};

// The direction of a control's Transfer: from the control into the buffer,
// from the buffer into the control, or only the buffer's size.
enum TTransferDirection { tdGetData, tdSetData, tdSizeData };

class TControl : public TWindow {
 public:
  // A control of its own, at the given place of the parent's client area.
  TControl(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module = nullptr);
  // A control bound to the template's control `resourceId`.
  TControl(TWindow* parent, int resourceId, TModule* module = nullptr);
  bool FromTemplate() const { return fromTemplate_; }
  // The template item's text (UTF-8) for a bound control.
  void TakeTemplateItem(const TDialogItem& item, const TRect& pixels);

 protected:
  // Builds the control's widget; each kind of control makes its own.
  void CreateScreenObject() override;
  virtual void MakeWidget() = 0;
  std::string initialTextUtf8_;
  bool hasInitialUtf8_ = false;

 private:
  bool fromTemplate_ = false;
};

class TStatic : public TControl {
 public:
  TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, unsigned textLimit = 0, TModule* module = nullptr);
  TStatic(TWindow* parent, int resourceId, unsigned textLimit = 0, TModule* module = nullptr);
  // Texts longer than textLimit - 1 characters are cut (0: no limit).
  virtual void SetText(const char* text);
  virtual std::string GetText() const;
  unsigned GetTextLimit() const { return textLimit_; }
  void SetTextLimit(unsigned limit) { textLimit_ = limit; }
  // Shows a picture (an icon control); none clears it.
  void SetIcon(const TDib* icon);
  // The text's colour (kNoTextColor: the style's) and underline.
  enum : TColor { kNoTextColor = 0xFF000000u };
  void SetTextColor(TColor color);
  TColor GetTextColor() const { return textColor_; }
  void SetUnderline(bool on);
  bool IsUnderlined() const;
  // The text's size in pixels in the control's font as it is now.
  TSize TextExtent() const;
  // With SS_NOTIFY (set before the control is made) the parent hears a
  // click (STN_CLICKED) and the mouse coming over the control and leaving
  // it (STN_MOUSEENTER, STN_MOUSELEAVE), as WM_COMMAND.
 protected:
  void MakeWidget() override;
  unsigned textLimit_;
  TColor textColor_ = kNoTextColor;
};

class TEdit : public TStatic {
 public:
  TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, unsigned textLimit = 0, bool multiline = false, TModule* module = nullptr);
  TEdit(TWindow* parent, int resourceId, unsigned textLimit = 0, TModule* module = nullptr);
  ~TEdit() override;
  void SetText(const char* text) override;
  std::string GetText() const override;
  // UTF-8 texts, for what the interface code page cannot hold.
  void SetTextUtf8(const std::string& text);
  std::string GetTextUtf8() const;
  void SetReadOnly(bool readOnly);
  // The selection as character positions (start, end), the caret's
  // position twice when nothing is selected; both 0 without a window.
  void GetSelection(int& start, int& end) const;
  void SetSelection(int start, int end);
  // Selects the whole text (a refused field is shown so).
  void SelectAll();
  // The edit's background and text colours (the window's own palette);
  // nothing while the edit has no window.
  void SetColors(TColor background, TColor text);
  // Also tell the parent when the edit gets (EN_SETFOCUS) and loses
  // (EN_KILLFOCUS) the focus; set before the edit is created.
  void SetFocusNotify(bool on) { focusNotify_ = on; }
  bool FocusNotify() const { return focusNotify_; }

  // The edit owns the validator (none removes it); see wl/validator.h.
  void SetValidator(TValidator* validator);
  TValidator* GetValidator() const { return validator_.get(); }
  // The text passes the validator (true without one); with reportError
  // the validator reports a refused text, the edit being its owner.
  bool IsValid(bool reportError = false);
  // A dialog closes only when every enabled edit's text is valid; a
  // refused one takes the focus back.
  bool CanClose() override;
 protected:
  void MakeWidget() override;
 private:
  void InstallValidator();
  bool focusNotify_ = false;
  // Shared with the widget's typing check, which may outlive the edit.
  std::shared_ptr<TValidator> validator_;
};

class TButton : public TControl {
 public:
  TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault = false, TModule* module = nullptr);
  TButton(TWindow* parent, int resourceId, TModule* module = nullptr);
  // BS_DEFPUSHBUTTON or BS_PUSHBUTTON.
  void SetStyle(uint32_t style, bool redraw = true);
  bool IsDefault() const;
  // Presses the button as a click does.
  void Click();
  // Shows a picture on the button instead of its text (a glyph button);
  // none shows the text again.
  void SetGlyph(const TDib* glyph);

  // The state bits an owner-drawn button (BS_OWNERDRAW) is drawn in.
  enum : unsigned { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };
  // An owner-drawn button paints itself here, over its whole rectangle;
  // the button draws nothing of its own.
  virtual void DrawItem(TDC& dc, const TRect& rect, unsigned state);
 protected:
  void MakeWidget() override;
};

// A frame with a caption around a group of a dialog's controls
// (BS_GROUPBOX). The controls it frames are the dialog's children, not its
// own: hiding or disabling the frame leaves them as they are.
class TGroupBox : public TControl {
 public:
  TGroupBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module = nullptr);
  TGroupBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() const { return "BUTTON"; }
 protected:
  void MakeWidget() override;
};

class TCheckBox : public TButton {
 public:
  TCheckBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module = nullptr);
  TCheckBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  enum { BF_UNCHECKED = 0, BF_CHECKED = 1, BF_GRAYED = 2 };
  unsigned GetCheck() const;
  void SetCheck(unsigned state);
  void Toggle();
 protected:
  void MakeWidget() override;
};

class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, TModule* module = nullptr);
  TRadioButton(TWindow* parent, int resourceId, TModule* module = nullptr);
 protected:
  void MakeWidget() override;
};

class TListBox : public TControl {
 public:
  TListBox(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TListBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  // Positions, or LB_ERR when refused (no window).
  virtual int AddString(const char* text);
  virtual int InsertString(const char* text, int index);  // -1: at the end
  virtual int DeleteString(int index);  // the remaining count, or LB_ERR
  virtual void ClearList();
  virtual int GetCount() const;
  virtual std::string GetString(int index) const;
  virtual int GetSelIndex() const;
  virtual int SetSelIndex(int index);
  // The first row shown at the top (0 for an empty list), and scrolling a
  // row to the top; LB_ERR for no such row. Each scroll of the list comes
  // to the list itself as WM_VSCROLL; losing the focus is told to the
  // parent as LBN_KILLFOCUS.
  int GetTopIndex() const;
  int SetTopIndex(int index);
  // UTF-8 texts (a sorted list places them as AddString does).
  int AddStringUtf8(const std::string& text);
  std::string GetStringUtf8(int index) const;
  // A number kept with an item (0 until set); false for no such item.
  bool SetItemData(int index, intptr_t data);
  intptr_t GetItemData(int index) const;
  // The width in pixels across which the list scrolls sideways (0 until
  // set; a negative width is 0): wider than the list's inside, the list
  // gets its horizontal scroll bar, else it has none. Emptying the list
  // keeps it. TextWidth is a text's width in the list's font (0 without
  // the window).
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(int pixels);
  int TextWidth(const char* text) const;
  // An owner-drawn list (LBS_OWNERDRAWFIXED) paints each item here, over
  // the item's whole rectangle; the others draw their texts themselves.
  virtual void DrawItem(TDC& dc, int index, const TRect& rect, bool selected);
 protected:
  void MakeWidget() override;
};

class TComboBox : public TListBox {
 public:
  TComboBox(TWindow* parent, int id, int x, int y, int w, int h, uint32_t style = CBS_DROPDOWNLIST, unsigned textLimit = 0, TModule* module = nullptr);
  TComboBox(TWindow* parent, int resourceId, unsigned textLimit = 0, TModule* module = nullptr);
  int AddString(const char* text) override;
  int InsertString(const char* text, int index) override;
  int DeleteString(int index) override;
  void ClearList() override;
  int GetCount() const override;
  std::string GetString(int index) const override;
  int GetSelIndex() const override;
  int SetSelIndex(int index) override;
  std::string GetText() const;
  void SetText(const char* text);
  // Whether the box's list is open; opens or closes it.
  bool GetDroppedState() const;
  void ShowDropDown(bool show);
  // The item highlighted in the open list (else the chosen one); -1: none.
  int GetListSelIndex() const;
  // The virtual key of the last CBN_KEYDOWN (VK_RETURN, VK_ESCAPE or
  // VK_DELETE); 0 before any.
  unsigned PressedKey() const;
 protected:
  void MakeWidget() override;
  unsigned textLimit_;
};

// A progress bar with a caption drawn over it.
class TGauge : public TControl {
 public:
  TGauge(TWindow* parent, const char* title, int id, int x, int y, int w, int h, bool isHorizontal = true, int margin = 1, TModule* module = nullptr);
  void SetRange(int min, int max);
  void SetValue(int value);
  int GetValue() const { return value_; }
  void GetRange(int& min, int& max) const { min = min_; max = max_; }
  // spacing 0: a solid bar; thickPercent: the bar's share of the height.
  void SetLed(int spacing, int thickPercent = 90);
  void SetColor(TColor color);
  TColor GetColor() const { return color_; }
  void SetNativeUse(bool native) { native_ = native; }
  int GetMargin() const { return margin_; }
 protected:
  void MakeWidget() override;
 private:
  friend struct GaugePainter;
  int min_ = 0, max_ = 100, value_ = 0, margin_;
  int ledSpacing_ = 0, ledThick_ = 90;
  bool horizontal_;
  bool native_ = true;
  TColor color_ = Rgb(0, 0, 128);
};

}  // namespace wl
