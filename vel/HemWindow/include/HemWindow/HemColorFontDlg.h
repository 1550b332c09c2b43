#pragma once
// The colour and font dialog of the train graph: the items of a working copy
// of the style table edited one by one, named themes saved, loaded and
// deleted in the registry, the choice copied into the live table and told to
// every window (kHemMsgColorsChanged). It works on the screen profile, or on
// the printer's when opened while a print preview is open.
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/HemColors.h"
#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class ColorButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TUpDown;
}  // namespace wl

// The item last shown, across openings of the dialog.
extern int32_t HemStyleLastItem;

class HemColorFontDlg : public TRpcDialog {
 public:
  static constexpr unsigned kTemplate = 41;
  // The theme of the unnamed styles last applied; never listed.
  static constexpr const char* kUnnamedTheme = "$$";

  HemColorFontDlg(wl::TWindow* parent, THemGlobal& graph, bool printer, wl::TModule* module = nullptr);
  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;

  HemColorFontTable::Variant Profile() const { return profile_; }
  const HemColorFontTable& Work() const { return work_; }
  // The table items the item list shows, in its order.
  const std::vector<int>& ListedItems() const { return listed_; }

  DECLARE_RESPONSE_TABLE(HemColorFontDlg)

 private:
  void CmOkApply();
  std::string ProfileKey() const;
  void EnableId(int id, bool on);
  int CurrentItem();
  void ShowItem();
  void MarkModified();
  void RecordChoice();
  void ApplyChoice();
  void ThemeChosen();
  void SaveAsTheme();
  void DeleteTheme();
  void ChooseColour();
  std::string SelectedTheme() const;
  void SelectTheme(const std::string& name);

  THemGlobal& g_;
  wl::TComboBox* themes_;
  wl::TComboBox* items_;
  wl::ColorButton* colour_;
  wl::TComboBox* faces_;
  wl::TEdit* size_;
  wl::TUpDown* sizeSpin_;
  wl::TCheckBox* bold_;
  wl::TCheckBox* italic_;
  int32_t loaded_ = 0;
  bool modified_ = false;
  bool themeChosen_ = false;
  bool facesFilled_ = false;
  HemColorFontTable::Variant profile_;
  HemColorFontTable work_;
  std::vector<int> listed_;
};
