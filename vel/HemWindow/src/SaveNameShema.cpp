// The scheme-name dialog of the train categories.
#include "HemWindow/SaveNameShema.h"

#include "HemWindow/PEGroups.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// Runs a small dialog that asks for a file path and a scheme name and saves the train category
// tables under them. SetupWindow fills the path from the registry, CmChooseFile may replace it,
// and CmSave reads both edits when the user confirms. The dialog closes with IDOK just when
// SaveCategorySchemeAs reports success, so an unusable name or a failed save leaves it open with
// the input kept.
constexpr int kFileEdit = 101;
constexpr int kNameEdit = 102;
constexpr int kChooseFile = 104;
constexpr size_t kPathLimit = 260;
constexpr size_t kNameLimit = 250;
constexpr uint32_t kTextSchemeNameEmpty = 12959;
constexpr uint32_t kTextSchemeFilter = 12960;
constexpr const char* kPathsKey = "Software\\Ambrin\\Vel\\Paths";
constexpr const char* kCategoryPathValue = "КатегорииПоездов";

// A key or value that cannot be read gives an empty path, and the dialog then opens with an empty
// file edit.
std::string CurrentCategoryPath() {
  plat::RegKey key;
  std::string path;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPathsKey, key) != plat::RegOk) return {};
  if (key.GetString(kCategoryPathValue, path) != plat::RegOk) return {};
  // Cut to the same limit that the file edit is created with.
  if (path.size() > kPathLimit) path.resize(kPathLimit);
  return path;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TSaveNameShema, TRpcDialog, wl::EvCommand(wl::IDOK, &TSaveNameShema::CmSave),
                       wl::EvCommand(wl::IDCANCEL, &TSaveNameShema::CmCancel),
                       wl::EvCommand(kChooseFile, &TSaveNameShema::CmChooseFile))

TSaveNameShema::TSaveNameShema(wl::TWindow* parent, const TrainCategoryTables& tables, unsigned resId,
                               wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), tables_(tables) {
  file_ = new wl::TEdit(this, kFileEdit, kPathLimit);
  name_ = new wl::TEdit(this, kNameEdit, kNameLimit);
}

void TSaveNameShema::SetupWindow() {
  TRpcDialog::SetupWindow();
  file_->SetText(CurrentCategoryPath().c_str());
}

void TSaveNameShema::CmChooseFile() {
  const std::string path = wl::SaveFileDialog(GetHandle(), "", "txt", ResourceText(kTextSchemeFilter).narrow,
                                              wl::OFN_HIDEREADONLY);
  // An empty result means no file was chosen, so the path already in the edit stays.
  if (!path.empty()) file_->SetText(path.c_str());
}

void TSaveNameShema::CmSave() {
  std::string name = name_->GetText();
  if (!SchemeNameUsable(name)) {
    wl::MessageBox(GetHandle(), ResourceText(kTextSchemeNameEmpty).narrow, ResourceText(kTextPrioritySchemesCaption).narrow,
                   wl::MB_OK | wl::MB_ICONHAND | wl::MB_TOPMOST);
    return;
  }
  if (!SaveCategorySchemeAs(this, name, file_->GetText(), tables_)) return;
  Destroy(wl::IDOK);
}

void TSaveNameShema::CmCancel() { Destroy(wl::IDCANCEL); }
