#pragma once
// Small modal dialogs of the graph's threads: the text of a mark or speed
// warning (`TCommentDialog`), the train-number choice of a join or a cut
// (`TCombineThreadsDialog`) and the question before a thread operation
// (`TEditQuestionDialog`) on the base that places a dialog beside the
// part of the graph it is about (`THemCorrectPosDialog`).
#include <cstdint>

#include "qzlib/WarningRecord.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TButton;
class TCheckBox;
class TEdit;
class TStatic;
}  // namespace wl

inline constexpr unsigned kDialogCommentText = 62;
inline constexpr unsigned kDialogCombineThreads = 86;
inline constexpr unsigned kDialogEditQuestion = 25;
inline constexpr int kCommentStored = 901;
inline constexpr int kCommentCancelled = 902;
// The text flag of a working record: the graph draws its text beside it.
inline constexpr int32_t kWarningTextShown = 0x100;

// Edits the text of a working record (its text block) and its text flag.
// OK stores a new text block in the record and answers kCommentStored; the
// block it replaces stays with the record's owner. The edit takes the
// larger of 2048 bytes and the present block, terminator included. The
// placement is kept under "\CommentDialog".
class TCommentDialog : public TRpcDialog, public TRegPosSaveWindow {
 public:
  TCommentDialog(wl::TWindow* parent, WarningRecord& record, const char* caption);

  void SetupWindow() override;
  void Destroy(int retVal = 0) override;
  void CmOk();
  void CmCancel();
  void CmClear();
  // The edit's limit in bytes with the terminator.
  unsigned TextLimit() const { return limit_; }

  DECLARE_RESPONSE_TABLE(TCommentDialog)

 private:
  WarningRecord& record_;
  unsigned limit_;
  wl::TEdit* text_;
  wl::TCheckBox* shown_;
};

// A dialog over the graph placed beside a rectangle of the graph window
// (client coordinates of the parent) that it must not cover: to its right,
// below, above or to its left, whichever fits first in the parent; without
// a rectangle 10 pixels right of and below the mouse.
class THemCorrectPosDialog : public TRpcDialog {
 public:
  THemCorrectPosDialog(wl::TWindow* parent, THemGlobal& graph, int32_t value, const wl::TRect& avoid, unsigned resId,
                       wl::TModule* module = nullptr);
  void SetupWindow() override;
  // The top-left corner (screen) for a dialog of `size` beside `avoid`
  // (screen) inside `parent` (the parent window's screen rectangle); with
  // an empty `avoid` the point `mouse` + (10, 10).
  static wl::TPoint ChoosePlace(const wl::TRect& avoid, const wl::TSize& size, const wl::TRect& parent,
                                wl::TPoint mouse);
  // Beside `avoid` on a side: for a given x (`atX`) the y that centres the
  // dialog along the rectangle, kept inside `parent`; for a given y the x
  // likewise.
  static wl::TPoint PlaceBeside(const wl::TRect& avoid, const wl::TSize& size, const wl::TRect& parent, int x, int y,
                                bool atX);

 protected:
  THemGlobal& graph_;
  int32_t value_;
  wl::TPoint position_;
  wl::TRect avoid_;
};

// Which of two train numbers a join keeps (mode other than 3: 101 the
// first, 923 the second) or which part of a cut takes the number (mode 3:
// 920 the first, 921 the second); 902 for none.
class TCombineThreadsDialog : public THemCorrectPosDialog {
 public:
  TCombineThreadsDialog(THemGlobal& graph, int32_t mode, int32_t first, int32_t second, const wl::TRect& avoid,
                        wl::TWindow* parent, unsigned resId = kDialogCombineThreads, wl::TModule* module = nullptr);
  void SetupWindow() override;
  void Cm920() { Destroy(920); }
  void Cm921() { Destroy(921); }
  void CmCancel() { Destroy(902); }
  void CmFirst() { Destroy(101); }
  void CmSecond() { Destroy(923); }

  DECLARE_RESPONSE_TABLE(TCombineThreadsDialog)

 private:
  int32_t first_, second_;
};

// The question asked before a thread operation, beside the part of the
// graph it is about. Modes: 0 keep the edited times, 1 join, 2 join over an
// obstacle, 3 cut, 4 delete, 5 change, 6 delete only the own part. The
// template's OK (1) and Cancel (2) end it; callers go on only on 1. A mode
// outside 0..6 opens nothing: it is logged and answers 2.
class TEditQuestionDialog : public THemCorrectPosDialog {
 public:
  TEditQuestionDialog(THemGlobal& graph, int32_t mode, const wl::TRect& avoid, wl::TWindow* parent,
                      unsigned resId = kDialogEditQuestion, wl::TModule* module = nullptr);
  int Execute() override;
  void SetupWindow() override;
  // The text id of a mode's question, 0 for a mode without one.
  static uint32_t QuestionText(int32_t mode);
};

// Runs the question of `mode` over the graph's window beside `avoid` (its
// client coordinates; empty: beside the mouse); 1 to go on, 2 not.
int HemAskQuestion(THemGlobal& graph, int32_t mode, const wl::TRect& avoid = wl::TRect{});
