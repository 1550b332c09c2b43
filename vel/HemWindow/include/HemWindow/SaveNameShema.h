#pragma once
// `TSaveNameShema`: saves the categories being edited under a scheme name,
// into the file of edit 101 (button 104 chooses it), the scheme's name
// typed into edit 102. The saving itself is `SaveCategorySchemeAs`.
#include <string>

#include "Hem/TrainCategories.h"
#include "wl/rpcdialog.h"

namespace wl { class TEdit; }

inline constexpr unsigned kDialogSaveNameShema = 42;

// Saves `tables` as the scheme `name` (checked by SchemeNameUsable) in the
// file `path`: an existing scheme of that name is replaced only when the
// operator answers Yes to kTextSchemeNameTaken; the file is written with
// SaveCategoriesTo and the scheme's key records it. False when nothing
// was saved (No, or the file could not be written).
bool SaveCategorySchemeAs(wl::TWindow* owner, const std::string& name, const std::string& path,
                          const TrainCategoryTables& tables);

class TSaveNameShema : public TRpcDialog {
 public:
  TSaveNameShema(wl::TWindow* parent, const TrainCategoryTables& tables, unsigned resId = kDialogSaveNameShema,
                 wl::TModule* module = nullptr);
  void SetupWindow() override;
  DECLARE_RESPONSE_TABLE(TSaveNameShema)

 private:
  void CmSave();
  void CmCancel();
  void CmChooseFile();

  const TrainCategoryTables& tables_;
  wl::TEdit* file_;
  wl::TEdit* name_;
};
