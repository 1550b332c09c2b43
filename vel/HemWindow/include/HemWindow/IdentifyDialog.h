#pragma once
// The train identification dialog (template kDialogTrainIdentify): the
// dispatcher or the teacher enters or corrects a train's number, index,
// marks and out-of-gauge code, on a thread of the executed graph or on a
// rolling unit. Nothing changes before OK; OK refuses a number and index
// that another bound thread has, and in mode 1 a train without an index.
// It ends with kIdentifyStored after a stored identification,
// kIdentifyCancelled after Cancel.
#include <cstdint>
#include <string>

#include "Hem/HemIdentifyForm.h"
#include "Trn_window/ChangePeNumDlg.h"

class THemGlobal;
namespace wl {
class TCheckBox;
class TEdit;
class TUpDown;
}  // namespace wl

inline constexpr int kIdentifyStored = 1;
inline constexpr int kIdentifyCancelled = 2;

class TIdentifyDialog : public CChangePeNumDlg {
 public:
  // A new thread at a point (mode 0: an empty index is accepted).
  TIdentifyDialog(wl::TWindow* parent, uint16_t thId, THemGlobal* graph);
  // A rolling unit without the graph (mode 1).
  TIdentifyDialog(wl::TWindow* parent, int32_t unit, unsigned resId, wl::TModule* module = nullptr);
  // A thread of the graph (mode 1); every caller passes flag 1.
  TIdentifyDialog(wl::TWindow* parent, THemGlobal* graph, uint16_t thId, int flag, unsigned resId,
                  wl::TModule* module = nullptr);

  void SetupWindow() override;
  void CmOk();
  void CmCancel();
  void CmNothing() {}
  void BnNegab();
  void EnNumberKillFocus();
  void Changed() { RebuildCaption(); }
  wl::LRESULT EvVScrollMsg(wl::WPARAM wp, wl::LPARAM lp);

  int Mode() const { return mode_; }

  DECLARE_RESPONSE_TABLE(TIdentifyDialog)

 private:
  void MakeControls();
  void LoadFromThreadOrUnit();
  void EnableMarks();
  void EnableNegab();
  void RebuildCaption();
  HemIdentifyMarks Marks() const;
  // The fields' texts as they stand.
  std::string NumberText() const;
  HemIndexParts IndexParts() const;

  int mode_;
  THemGlobal* graph_;
  uint16_t thId_;
  int32_t number_at_open_ = 0;
  int32_t unit_;
  bool windowExists_ = false;
  wl::TCheckBox* marks_[4];  // 106 Д, 107 Т, 108 ВМ, 109 Н
  wl::TEdit* digits_[3];     // 118, 117, 114
  wl::TUpDown* steps_[3];    // 119, 116, 115
  int stepPos_[3] = {0, 0, 0};
  wl::TCheckBox* eight_;     // 120
};

// The identification dialog of a rolling unit, run modally: 1 when the
// operator identified the unit as a train, else 0.
int RunIdentifyDialog(wl::TWindow* parent, uint32_t unitAddress);
