#pragma once
// The category profile dialog (template 94): the current category file and
// the named profiles of priority trains (CategorySchemes.h has their keys).
// It shows the file of the chosen entry, makes a profile's file the current
// one (the graph reloads its categories, and falls back to the old file when
// the new one does not load) and deletes a profile's key (its file stays).
// It always ends as cancelled.
#include <string>
#include <vector>

#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TButton;
class TComboBox;
class TEdit;
}  // namespace wl

inline constexpr unsigned kDialogPriorCategories = 94;

class TPriorCategories : public TRpcDialog {
 public:
  TPriorCategories(wl::TWindow* parent, THemGlobal& graph, unsigned resId = kDialogPriorCategories,
                   wl::TModule* module = nullptr);

  void SetupWindow() override;
  // Entry 0 the current file, then one per profile in the registry's order.
  void FillProfiles();
  // The chosen entry's file in the edit; 901 and 903 only for a profile.
  void ShowProfilePath();
  // 901: the chosen profile's file becomes the current one, when confirmed.
  void ApplyProfile();
  // 903: the chosen profile's key goes.
  void DeleteProfile();
  void CmCancel();
  // The key paths of the entries, entry 0 first.
  const std::vector<std::string>& KeyPaths() const { return keys_; }

  DECLARE_RESPONSE_TABLE(TPriorCategories)

 private:
  int SelectedEntry() const;
  THemGlobal& graph_;
  std::vector<std::string> keys_;
  std::vector<std::string> names_;  // the profile's sub-key name, empty for entry 0
  wl::TComboBox* entries_;
  wl::TEdit* path_;
  wl::TButton* apply_;
  wl::TButton* delete_;
};
