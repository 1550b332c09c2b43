// The category profile dialog.
#include "HemWindow/PriorCategories.h"

#include "Hem/HemGlobal.h"
#include "HemWindow/CategorySchemes.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr int kEntries = 101;
constexpr int kPath = 102;
constexpr int kApply = 901;
constexpr int kCancel = 902;
constexpr int kDelete = 903;

// Cuts the path to kCategoryPathMax bytes. It runs both on a value read from the registry and on
// the text ApplyProfile writes back, so one limit holds in both directions.
std::string Bounded(std::string text) {
  if (text.size() > kCategoryPathMax) text.resize(kCategoryPathMax);
  return text;
}

// The category file a key names; empty when the key or value is missing.
std::string CategoryFileOf(const std::string& keyPath) {
  plat::RegKey key;
  std::string value;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, keyPath, key) != plat::RegOk) return {};
  if (key.GetString(kCategoryFileValue, value) != plat::RegOk) return {};
  return Bounded(std::move(value));
}

// All category tables read again from the file the registry names now.
bool ReloadCategories(THemGlobal& graph) { return graph.LoadCategories(true); }

}  // namespace

DEFINE_RESPONSE_TABLE1(TPriorCategories, TRpcDialog,
  wl::EvCommand(kApply, &TPriorCategories::ApplyProfile),
  wl::EvCommand(kCancel, &TPriorCategories::CmCancel),
  wl::EvCommand(kDelete, &TPriorCategories::DeleteProfile),
  wl::EvChildNotify(kEntries, wl::CBN_SELCHANGE, &TPriorCategories::ShowProfilePath))

TPriorCategories::TPriorCategories(wl::TWindow* parent, THemGlobal& graph, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module), graph_(graph) {
  // The Cancel button is the one control not kept in a member: no later code enables it or reads
  // from it.
  entries_ = new wl::TComboBox(this, kEntries);
  path_ = new wl::TEdit(this, kPath, unsigned(kCategoryPathMax) + 1);
  apply_ = new wl::TButton(this, kApply);
  new wl::TButton(this, kCancel);
  delete_ = new wl::TButton(this, kDelete);
}

void TPriorCategories::SetupWindow() {
  TRpcDialog::SetupWindow();
  FillProfiles();
}

// Turns the chosen row into an index into keys_ and names_. The index travels in the row's item
// data, so it doesn't depend on the row's position in the box. The result is -1 when nothing is
// selected or the data lies outside keys_.
int TPriorCategories::SelectedEntry() const {
  const int item = entries_->GetSelIndex();
  if (item < 0) return -1;
  const intptr_t entry = entries_->GetItemData(item);
  return entry >= 0 && size_t(entry) < keys_.size() ? int(entry) : -1;
}

void TPriorCategories::FillProfiles() {
  // The item data are indexes into these vectors, so box and vectors are emptied together; a row
  // left over would point at another profile's key.
  keys_.clear();
  names_.clear();
  entries_->ClearList();
  plat::RegKey current;
  std::string file;
  // Without a current file nothing can be chosen.
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kCategoryPathsKey, current) != plat::RegOk ||
      current.GetString(kCategoryFileValue, file) != plat::RegOk)
    return;
  // Entry 0 is the file in use now. Its empty name keeps names_ in step with keys_, and the
  // callers' tests for entry > 0 shut it out of applying and deleting.
  keys_.push_back(kCategoryPathsKey);
  names_.emplace_back();
  entries_->SetItemData(entries_->AddString(ResourceText(kTextCurrentCategoryFile).narrow), 0);
  plat::RegKey profiles;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPriorityTrainsKey, profiles) == plat::RegOk) {
    std::string name;
    for (uint32_t i = 0; profiles.EnumKey(i, name) == plat::RegOk; ++i) {
      keys_.push_back(std::string(kPriorityTrainsKey) + "\\" + name);
      names_.push_back(name);
      // The key was pushed just before, so size() - 1 is its index: the first profile gets 1, the
      // second 2.
      entries_->SetItemData(entries_->AddString(name.c_str()), intptr_t(keys_.size() - 1));
    }
  }
  entries_->SetSelIndex(0);
  ShowProfilePath();
}

// Clears the path first, so that without a valid selection the field stays blank. Entry 0 shows
// its path but leaves both buttons disabled.
void TPriorCategories::ShowProfilePath() {
  path_->SetText("");
  const int entry = SelectedEntry();
  if (entry >= 0) path_->SetText(CategoryFileOf(keys_[size_t(entry)]).c_str());
  apply_->EnableWindow(entry > 0);
  delete_->EnableWindow(entry > 0);
}

void TPriorCategories::ApplyProfile() {
  const int entry = SelectedEntry();
  if (entry > 0 &&
      wl::MessageBox(GetHandle(), ResourceText(kTextCategoryPathConfirm).narrow, "", wl::MB_YESNO | wl::MB_TOPMOST) ==
          wl::IDYES) {
    // The path is taken from the edit field, not read again from the profile's key.
    const std::string file = Bounded(path_->GetText());
    plat::RegKey key;
    std::string old;
    // The order of the chain matters: the old path must be read before SetString overwrites it,
    // and the graph reloads only after a successful write. The branch is entered just when that
    // reload fails.
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, kCategoryPathsKey, key) == plat::RegOk &&
        key.GetString(kCategoryFileValue, old) == plat::RegOk && key.SetString(kCategoryFileValue, file) == plat::RegOk &&
        !ReloadCategories(graph_)) {
      // The graph cannot use the profile's file: the old one comes back.
      key.SetString(kCategoryFileValue, old);
      // Restoring the registry value isn't enough; the tables must also be read again from the old
      // file.
      ReloadCategories(graph_);
      wl::MessageBox(GetHandle(), ResourceText(kTextCategoryPathNotLoaded).narrow, "", wl::MB_OK | wl::MB_TOPMOST);
    }
  }
  // The dialog closes with IDCANCEL after an applied profile too, so this result doesn't tell the
  // caller whether the file changed.
  Destroy(wl::IDCANCEL);
}

void TPriorCategories::DeleteProfile() {
  const int entry = SelectedEntry();
  if (entry <= 0) return;
  // A reference into names_, good only until FillProfiles clears that vector at the end.
  const std::string& name = names_[size_t(entry)];
  // Only the profile's own key, never one beside or below the profiles.
  if (!SchemeNameUsable(name) || name != entries_->GetText()) return;
  plat::RegKey profiles;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPriorityTrainsKey, profiles) != plat::RegOk) return;
  if (profiles.DeleteTree(name) != plat::RegOk) return;
  // Deleting shifts the later indexes: of entries 1, 2 and 3, removing 2 makes the old 3 the new
  // 2. The list is therefore built anew.
  FillProfiles();
}

void TPriorCategories::CmCancel() { Destroy(wl::IDCANCEL); }
