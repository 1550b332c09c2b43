// The stand-in of the number-and-index base of the unit dialogs.
#include "HemWindow/IdentifyNumberBase.h"

#include "wl/dialog.h"

namespace {
constexpr int kNumberEdit = 775;
constexpr int kIndexEdits[3] = {777, 101, 102};
constexpr unsigned kIndexLimits[3] = {5, 4, 5};
}  // namespace

TIdentifyNumberBase::TIdentifyNumberBase(wl::TWindow* parent, unsigned resId, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(resId), module) {
  // The limits count the terminating zero, as the template edits do.
  number_ = new wl::TEdit(this, kNumberEdit, 5);
  for (int i = 0; i < 3; ++i) index_[i] = new wl::TEdit(this, kIndexEdits[i], kIndexLimits[i]);
}

void TIdentifyNumberBase::ShowNumberAndIndex(int32_t number, const std::string& index, bool zerosForEmpty) {
  number_->SetText(number != 0 ? std::to_string(number).c_str() : "");
  if (index.empty()) {
    if (!zerosForEmpty) return;
    static const char* const kZeros[3] = {"0000", "000", "0000"};
    for (int i = 0; i < 3; ++i) index_[i]->SetText(kZeros[i]);
    return;
  }
  HemIndexParts parts;
  const bool whole = HemSplitIndex(index, parts);
  // Without its separators nothing more than what was read is shown.
  for (int i = 0; i < 3; ++i)
    if (whole || !parts[i].empty()) index_[i]->SetText(parts[i].c_str());
}

std::string TIdentifyNumberBase::NumberText() const { return number_->GetText(); }

HemIndexParts TIdentifyNumberBase::IndexParts() const {
  return {index_[0]->GetText(), index_[1]->GetText(), index_[2]->GetText()};
}

void TIdentifyNumberBase::SetNumberAndIndexReadOnly(bool readOnly) {
  number_->SetReadOnly(readOnly);
  for (wl::TEdit* e : index_) e->SetReadOnly(readOnly);
}
