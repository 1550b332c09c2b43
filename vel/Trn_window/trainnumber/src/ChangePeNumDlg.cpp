/*
 * Moves a train's number and three-part index between a packed record and four edit fields. The
 * edits hold the only state: ShowTrainRecord fills them from a record, ReadTrainRecord builds a
 * new record from their present text, and CheckTrainNumber judges that text, not a record shown
 * earlier. Both ways of filling the index rely on InitTrainRecord's zero-filled form.
 */
#include "Trn_window/ChangePeNumDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "recstore/engine.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/editex.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// The limits count the terminating zero, as the template's edits do.
constexpr unsigned kNumberLimit = 5;
// Leaves 4, 3 and 4 characters, the widths ReadTrainRecord prints.
constexpr unsigned kIndexLimits[3] = {5, 4, 5};

// The field's decimal value; an empty or unreadable field is 0.
uint32_t FieldValue(const wl::TEditEx& field) {
  // strtoul stops at the first character that is no digit, so "12a" reads as 12.
  return static_cast<uint32_t>(std::strtoul(field.GetText().c_str(), nullptr, 10));
}

// A dash anywhere after `from` wins over an earlier blank; npos when there is neither.
size_t FindSeparator(std::string_view text, size_t from) {
  const size_t dash = text.find('-', from);
  return dash != std::string_view::npos ? dash : text.find(' ', from);
}

// At most what the field holds.
void Put(wl::TEditEx& field, std::string_view text) {
  // A limit of 5 gives room for 4 characters; a limit of 0 cuts nothing.
  const size_t room = field.GetTextLimit() > 0 ? field.GetTextLimit() - 1 : text.size();
  field.SetText(std::string(text.substr(0, room)).c_str());
}

}  // namespace

CChangePeNumDlg::CChangePeNumDlg(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module)
    : TRpcDialog(parent, resId, module) {
  number_ = new wl::TEditEx(this, kNumberField, kNumberLimit);
  for (int i = 0; i < 3; ++i) index_[i] = new wl::TEditEx(this, kIndexFields[i], kIndexLimits[i]);
}

void CChangePeNumDlg::InitTrainRecord(TrainNumberRecord& record, int32_t number, const char* index) {
  record.number = number;
  std::memset(record.index, 0, sizeof record.index);
  // Copying at most 14 of the 15 bytes keeps the last one zero.
  if (index) std::memcpy(record.index, index, strnlen(index, sizeof record.index - 1));
}

void CChangePeNumDlg::ShowTrainRecord(const TrainNumberRecord& record, bool zeroFill) {
  const int32_t number = record.number;
  if (number != 0) number_->SetText(std::to_string(number).c_str());
  // Bounded, since a record filled elsewhere may use all 15 bytes without a terminating zero.
  const std::string_view index(record.index, strnlen(record.index, sizeof record.index));
  if (index.empty()) {
    if (!zeroFill) return;
    index_[0]->SetText("0000");
    index_[1]->SetText("000");
    index_[2]->SetText("0000");
    return;
  }
  // "1234-567-8901" has separators at 4 and 8 and gives "1234", "567" and "8901". When a separator
  // is missing, the remaining fields keep their old text.
  const size_t first = FindSeparator(index, 0);
  if (first == std::string_view::npos) return;
  Put(*index_[0], index.substr(0, std::min<size_t>(first, 4)));
  const size_t second = FindSeparator(index, first + 1);
  if (second == std::string_view::npos) return;
  Put(*index_[1], index.substr(first + 1, std::min<size_t>(second - first - 1, 3)));
  Put(*index_[2], index.substr(second + 1));
}

TrainNumberRecord CChangePeNumDlg::ReadTrainRecord() const {
  TrainNumberRecord record;
  record.number = static_cast<int32_t>(std::strtol(number_->GetText().c_str(), nullptr, 10));
  char index[32];
  // Empty fields give "0000 000 0000"; its blanks are what FindSeparator falls back to when the
  // record is shown again.
  std::snprintf(index, sizeof index, "%04u %03u %04u", FieldValue(*index_[0]), FieldValue(*index_[1]),
                FieldValue(*index_[2]));
  InitTrainRecord(record, record.number, index);
  return record;
}

bool CChangePeNumDlg::CheckTrainNumber(bool numberRequired) {
  const int32_t number = ReadTrainRecord().number;
  uint32_t refusal = 0;
  if (number != 0) {
    // With the store closed the number passes unchecked.
    if (recstore::IsOpen() && recstore::FindKey(recstore::NOMER_PE, number) == recstore::kOk)
      refusal = kTextTrainNumberTaken;
  } else if (numberRequired) {
    refusal = kTextTrainNumberWrong;
  }
  if (refusal == 0) return false;
  wl::MessageBox(GetHandle(), ResourceText(refusal).narrow, ResourceText(kTextTrainNumberCaption).narrow,
                 wl::MB_ICONINFORMATION | wl::MB_TOPMOST);
  return true;
}

void CChangePeNumDlg::SetFieldsReadOnly(bool readOnly) {
  number_->SetReadOnly(readOnly);
  for (wl::TEditEx* e : index_) e->SetReadOnly(readOnly);
}

void CChangePeNumDlg::EnableFields(bool enable) {
  number_->EnableWindow(enable);
  for (wl::TEditEx* e : index_) e->EnableWindow(enable);
}
