#pragma once
// The base of the dialogs that edit a train's number and train index: the
// number field 775 and the index fields 777, 101 and 102 (formation
// station, train serial, destination station), their conversion to and
// from the train number record, and the check that a new number is free.
// GUI thread only.
#include <cstdint>

#include "wl/rpcdialog.h"

namespace wl { class TEditEx; }

#pragma pack(push, 1)
// The train number record the derived dialogs exchange (19 bytes).
struct TrainNumberRecord {
  int32_t number = 0;   // 0: none
  char index[15] = {};  // "ffff sss dddd", zero-filled
};
#pragma pack(pop)
static_assert(sizeof(TrainNumberRecord) == 19);

class CChangePeNumDlg : public TRpcDialog {
 public:
  static constexpr int kNumberField = 775;
  static constexpr int kIndexFields[3] = {777, 101, 102};

  CChangePeNumDlg(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module = nullptr);

  // The number, and the index zero-filled with at most 14 characters of
  // `index` (none for a null one).
  static void InitTrainRecord(TrainNumberRecord& record, int32_t number, const char* index);
  // The number into 775 unless it is 0; the index split at its first '-'
  // (or, without one, its first blank) and at the next '-' or blank into
  // 777, 101 and 102, as far as its separators go; an empty index shows
  // "0000", "000", "0000" when `zeroFill`. No field gets more than it holds.
  void ShowTrainRecord(const TrainNumberRecord& record, bool zeroFill);
  // The fields as a record: the number, and the index "%04u %03u %04u" of
  // the three fields (an empty field reads as 0).
  TrainNumberRecord ReadTrainRecord() const;
  // Whether the fields' number is refused, with its box: a number that a
  // rolling unit of the record store carries already, or 0 where one is
  // required. A failed look-up counts as free.
  bool CheckTrainNumber(bool numberRequired);
  void SetFieldsReadOnly(bool readOnly);
  void EnableFields(bool enable);

 protected:
  wl::TEditEx* number_;
  wl::TEditEx* index_[3];
};
