#pragma once
// The dispatcher's order dialog and what it opens: the template tree, the
// station list, the order editor and the number picker; the confirmation
// of the transmission time; the journal's query; the printout of orders
// and its preview; the order settings. The dialog is modal; the settings
// record, the template items and the flag of an open last order are the
// process's and outlive it. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dspr/DsprOrders.h"
#include "Dspr/OrderIssue.h"
#include "Dspr/OrderJournal.h"
#include "Dspr/OrderPrint.h"
#include "Dspr/OrderTemplates.h"
#include "wl/colorbutton.h"
#include "wl/ctrlresize.h"
#include "wl/datetimepicker.h"
#include "wl/printoutbase.h"
#include "wl/richedit.h"
#include "wl/rpcdialog.h"
#include "wl/treewindow.h"

namespace wl {
class TPrinter;
class TPrintDC;
class TControlBar;
}  // namespace wl

// The dialog templates of the language packs.
inline constexpr unsigned kDispPrikDialogId = 10;
inline constexpr unsigned kTimeConfirmationDialogId = 85;
inline constexpr unsigned kNastrDispPrikDialogId = 200;
inline constexpr unsigned kJournalQueryDialogId = 2229;
// Posted to the order dialog to read the number picker; sent to it by the
// settings dialog to reload and reapply the settings.
inline constexpr uint32_t kMsgReadNumberPicker = 1314;
inline constexpr uint32_t kMsgReapplyDsprSettings = 2030;
// The texts of the order dialogs kept here: an order that could not be
// stored ("%s": the file, "%s": the reason), a next number outside 1..998,
// settings that could not be saved ("%s": the reason), and the caption of
// the journal's wrong range (shared with other boxes of the program).
inline constexpr uint32_t kTextOrderNotStored = 36100;
inline constexpr uint32_t kTextOrderNumberRange = 36101;
inline constexpr uint32_t kTextDsprSettingsNotSaved = 36102;
inline constexpr uint32_t kTextJournalErrorCaption = 12643;

// The process's settings of the orders, loaded by the order dialog.
DsprSettings& DsprSettingsInstance();
// The last stored order is open (not cancelled): button 111 follows it.
bool LastOrderOpen();
void SetLastOrderOpen(bool open);
// The process's template items, none until loaded; freed when the
// template path changes.
const std::vector<DsprTemplateItem>* OrderTemplateItems();
void FreeOrderTemplates();

// The printer of the dispatcher orders (kind 2 of the program's printers),
// installed by the program's application object alone; none (another
// application, or no printer): nothing is printed or previewed.
using OrderPrinterSource = wl::TPrinter* (*)();
void SetOrderPrinterSource(OrderPrinterSource source);
wl::TPrinter* OrderPrinter();

// The saved rectangles of dialogs, by name: the program's position store,
// installed by the start-up. Without one a dialog opens where its template
// puts it and its rectangle is not kept.
struct DialogPlacementStore {
  // The stored rectangle (screen coordinates); empty when none.
  wl::TRect (*load)(const char* name) = nullptr;
  void (*save)(const char* name, const wl::TRect& rect) = nullptr;
};
void SetDialogPlacementStore(DialogPlacementStore store);
DialogPlacementStore DialogPlacement();
// The name of the order dialog's rectangle in the store (text 13925).
inline constexpr uint32_t kTextOrderDialogPlacement = 13925;
// The keyboard layout the order dialog activates: Russian.
inline constexpr uint32_t kOrderKeyboardLayout = 0x00000419;

// Opens the order dialog over `parent` and runs it.
void RunDispPrik(wl::TWindow* parent);

// The template tree: icon 5 for the root, 6 for a title without a text, 7
// (8 while selected) for a title with one. A node's data is its item's
// index (-1 for the root).
class TTreeMenu : public wl::TTreeWindow {
 public:
  enum : int { kRootIcon = 0, kTitleIcon = 1, kTextIcon = 2, kTextSelectedIcon = 3 };
  TTreeMenu(wl::TWindow* parent, int resourceId, wl::TModule* module = nullptr);
  ~TTreeMenu() override;
  // Shows the items (kept by the tree, which must not outlive them); none
  // leaves the tree empty.
  virtual void Fill(const std::vector<DsprTemplateItem>* items);
  // The text of a node's item; none for the root, a title without a text
  // and when no items are shown.
  virtual const std::string* TemplateText(wl::HTREEITEM node) const;

 private:
  std::unique_ptr<wl::TImageList> images_;
  std::array<wl::HTREEITEM, kOrderTemplateMaxLevel + 1> lastAtLevel_{};
  const std::vector<DsprTemplateItem>* items_ = nullptr;
};

// The number picker: a scroll posts kMsgReadNumberPicker to the dialog.
class CDsprListBox : public wl::TListBox {
 public:
  CDsprListBox(wl::TWindow* parent, int resourceId, wl::TModule* module = nullptr);
  wl::LRESULT EvVScroll(wl::WPARAM, wl::LPARAM);
  DECLARE_RESPONSE_TABLE(CDsprListBox)
};

class DispPrik;

// The order editor (and the hidden print buffer): Tab, Insert and keys
// with Shift are swallowed; a double click deletes a field word; setting a
// text enables the dialog's issue, preview and pane buttons and the
// number picker when the editor holds text outside the journal.
class TRichEditDSPR : public wl::TRichEdit {
 public:
  TRichEditDSPR(DispPrik* dialog, int id, const wl::TRect& place);
  bool EvKeyDown(unsigned virtualKey, bool shift) override;
  void EvLButtonDblClk(int position) override;
  void EvLButtonDown() override;
  void EvSetText() override;
  bool CanClose() override { return true; }

 private:
  DispPrik* dialog_;
};

// A time field that takes only backspace, ".", ":" and digits.
class TDsprTimeEdit : public wl::TEdit {
 public:
  TDsprTimeEdit(wl::TWindow* parent, int resourceId, unsigned textLimit, wl::TModule* module = nullptr);
  // Whether a text holds only the characters the field takes.
  static bool Accepted(const char* text);
};

// Asks for the transmission time: IDOK with "hh:mm" (any digits) in
// Confirmed(), or IDCANCEL.
class TDsprTimeConfirmation : public TRpcDialog {
 public:
  TDsprTimeConfirmation(wl::TWindow* parent, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void CmOk();
  const std::string& Confirmed() const { return confirmed_; }

 private:
  TDsprTimeEdit* field_;
  std::string confirmed_;
  DECLARE_RESPONSE_TABLE(TDsprTimeConfirmation)
};

// The journal's query over the caller's record.
class gdspr : public TRpcDialog {
 public:
  gdspr(wl::TWindow* parent, DsprQuery* query, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void CmByTime();
  void CmByNumber();
  void CmPrint();
  void CmList();

 private:
  void ChooseTime(bool byTime);
  void Close(uint8_t mode);
  DsprQuery* query_;
  wl::TCheckBox* byTime_;
  wl::TCheckBox* byNumber_;
  wl::TDateTimePicker* from_;
  wl::TDateTimePicker* to_;
  wl::TListBox* numberFrom_;
  wl::TListBox* numberTo_;
  wl::TEdit* pattern_;
  DECLARE_RESPONSE_TABLE(gdspr)
};

// The order settings over a copy of the settings record.
class NastrDispPrik : public TRpcDialog {
 public:
  NastrDispPrik(wl::TWindow* parent, wl::TModule* module = nullptr);
  void SetupWindow() override;
  const DsprSettings& Copy() const { return copy_; }

  void CmSettingsFolder();
  void CmTemplateFile();
  void CmOrdersFolder();
  void CmEditorFont();
  void CmPrintFont();
  void CmJournalFont();
  void CmEditorBack();
  void CmJournalBack();
  void CmFieldColor();
  void CmBracketColor();
  void CmMarkColor();
  void CmSave();
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

 private:
  void ChooseColour(wl::ColorButton* button);
  uint32_t* ColourOf(wl::ColorButton* button);
  uint32_t DefaultOf(wl::ColorButton* button) const;
  wl::TEdit* folder_;
  wl::TEdit* templatePath_;
  wl::TEdit* ordersFolder_;
  wl::TEdit* number_;
  wl::TCheckBox* printOnIssue_;
  wl::ColorButton* editorBack_;
  wl::ColorButton* journalBack_;
  wl::ColorButton* field_;
  wl::ColorButton* bracket_;
  wl::ColorButton* mark_;
  wl::ColorButton* remembered_ = nullptr;
  DsprSettings copy_;
  DECLARE_RESPONSE_TABLE(NastrDispPrik)
};

// The printed table of orders: 6 columns, the heading rows 0 and 1, one row
// per order; widths and heights measured on the printout's context.
struct DsprPrintTable {
  std::vector<DsprPrintRow> cells;
  std::array<int, 6> widths{};
  std::vector<int> heights;
  std::string title, continuedTitle;
  int titleHeight = 0, continuedTitleHeight = 0;
  DsprPrintFonts fonts;
};

// The font of a settings font on a context (bold from weight 700).
wl::TFont DsprFont(const DsprLogFont& font);

class TDSPRPrintout : public wl::TPrintout {
 public:
  // The logical page: 3000 x 3000 units over the page, keeping proportions.
  static constexpr int kLogicalExtent = 3000;
  // `window`: the hidden editor of the dialog (may be none).
  TDSPRPrintout(wl::TPrinter* printer, wl::TWindow* window, const std::string& title, const DsprLogFont& printFont,
                std::vector<DsprOrderRecord> orders, bool enlarged);
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;
  void BeginPrinting() override;
  bool HasPage(int page) const override;
  void PrintPage(int page, wl::TRect& area) override;

  const DsprPrintTable& Table() const { return table_; }
  const std::vector<size_t>& PageStarts() const { return starts_; }
  bool Enlarged() const { return enlarged_; }
  // The page lines drawn so far, in order (the printout's own record).
  const std::vector<std::string>& PageLines() const { return pageLines_; }
  // The page's rectangle in logical units.
  wl::TRect LogicalPage() const;

 private:
  void EnterDrawingSpace();
  void LeaveDrawingSpace();
  int DrawRow(const DsprPrintRow& row, const wl::TFont& font, int top, unsigned format);
  wl::TPrinter* printer_;
  wl::TWindow* window_;
  std::vector<DsprOrderRecord> orders_;
  bool enlarged_;
  DsprPrintTable table_;
  std::vector<size_t> starts_;
  std::vector<std::string> pageLines_;
  int savedMode_ = 0;
  wl::TSize savedWindowExt_, savedViewportExt_;
};

// The preview of page 1 of an order's printout, modal in place of the
// order dialog.
class TDSPRPreviewWin : public wl::TWindow {
 public:
  TDSPRPreviewWin(wl::TWindow* parent, wl::TPrinter& printer, TDSPRPrintout& printout);
  ~TDSPRPreviewWin() override;
  void SetupWindow() override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  void CmPrint();
  void CePrint(wl::TCommandEnabler& ce);
  void CmClose();
  wl::LRESULT EvClose(wl::WPARAM, wl::LPARAM);
  wl::TPreviewPage* Page() const { return page_; }

 private:
  void LayOut();
  wl::TPrinter* printer_;
  TDSPRPrintout* printout_;
  wl::TSize pageSize_;
  wl::TControlBar* bar_ = nullptr;
  wl::TPreviewPage* page_ = nullptr;
  DECLARE_RESPONSE_TABLE(TDSPRPreviewWin)
};

class DispPrik : public TRpcDialog {
 public:
  enum : int {
    kIssue = 1, kClose = 2, kPreview = 101, kPaneCaption = 102, kTree = 103, kFrame = 104, kEditorPlace = 105,
    kNumberPicker = 106, kSettings = 107, kNumberLabel = 108, kStationList = 109, kPaneSwitch = 110,
    kCancelLast = 111, kHour = 112, kMinute = 113, kDay = 114, kMonth = 115, kYear = 116, kNumber = 117,
    kJournal = 118, kPrintPlace = 119, kEditor = 120, kPrintBuffer = 121,
  };

  DispPrik(wl::TWindow* parent, wl::TModule* module = nullptr);
  ~DispPrik() override;
  void SetupWindow() override;
  // Keeps the dialog's rectangle in the position store.
  void CleanupWindow() override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;

  // Fields 112 to 116 show the time, 117 the number of the picker's top row.
  void ShowOrderTime(int32_t time);
  // Colours the fields of the editor's text.
  void ColorFields();
  // Shows the orders in the editor in journal mode.
  void ListOrders(const std::vector<DsprOrderRecord>& orders);
  // Prints the order in the editor.
  void PrintOrder();

  // The order number: the picker's top row + 1.
  int32_t PickedNumber() const;
  bool JournalMode() const { return journalMode_ != 0; }
  bool StationListShown() const { return stationListShown_ != 0; }
  const std::string& DncName() const { return dncName_; }
  const std::string& PrevDncName() const { return prevDncName_; }
  const std::vector<int32_t>& Stations() const { return stations_; }
  TRichEditDSPR* Editor() const { return editor_; }
  TRichEditDSPR* PrintBuffer() const { return printBuffer_; }
  TTreeMenu* Tree() const { return tree_; }
  CDsprListBox* NumberPicker() const { return picker_; }
  wl::TListBox* StationList() const { return stationList_; }
  // The preview running now (none outside it).
  TDSPRPreviewWin* Preview() const { return preview_; }
  // Enables buttons 1, 101, 110 and the picker when the editor holds text
  // outside the journal.
  void EditorTextSet();

  void CmIssue();
  void CmCancelLast();
  void CmPreview();
  void CmPaneSwitch();
  void CmSettings();
  void CmJournal();
  void StationChosen();
  void StationListLeft();
  void PickerChanged();
  wl::LRESULT EvNotify(wl::WPARAM id, wl::LPARAM info);
  wl::LRESULT EvReadNumberPicker(wl::WPARAM, wl::LPARAM);
  wl::LRESULT EvReapplySettings(wl::WPARAM, wl::LPARAM);

 private:
  void ShowTemplate();
  void ReapplySettings();
  void ShowNumber(int32_t number);
  void SelectNumberRow(int32_t number);
  void ColorRange(size_t start, size_t length, uint32_t color);
  void SetEditorFormat(bool journal);
  // The heading line and stored text of the order in the editor; false
  // with `field` set when a typed field is refused (`check` true).
  std::string OrderFields(OrderDateFields& fields) const;
  std::string ComposePrintText(int32_t& issueTime);
  // The order as printed (with its confirmed transmission time) or
  // previewed: the composed text, its issue time and the next number.
  DsprOrderRecord ComposedRecord(bool printing);
  void FocusField(int id);
  void ShowPane(bool stations);

  std::string dncName_, prevDncName_;
  // The rectangle read from the position store when the dialog was made.
  wl::TRect storedPlace_;
  uint8_t journalMode_ = 0;
  int stationListShown_ = 0;
  std::string confirmedTime_;
  std::vector<int32_t> stations_;
  TTreeMenu* tree_;
  wl::TListBox* stationList_;
  wl::TButton* paneCaption_;
  wl::TButton* paneSwitch_;
  wl::TStatic* editorPlace_;
  wl::TStatic* printPlace_;
  std::array<wl::TEdit*, 5> fields_{};
  wl::TEdit* number_;
  CDsprListBox* picker_;
  wl::TButton* issue_;
  wl::TButton* preview_button_;
  wl::TButton* cancelLast_;
  wl::TButton* settings_;
  TRichEditDSPR* editor_ = nullptr;
  TRichEditDSPR* printBuffer_ = nullptr;
  TDSPRPreviewWin* preview_ = nullptr;
  wl::CCtrlResize resize_;
  DECLARE_RESPONSE_TABLE(DispPrik)
};
