#pragma once
// A stand-in for the number-and-index base of the rolling-unit dialogs,
// which comes with the freight work's shared pieces: the train number edit
// (775, four digits) and the three edits of the train index (777, 101, 102:
// four, three and four digits), shown and read as the identification
// dialog needs them. It goes when that base lands; the dialog then derives
// from it instead.
#include <cstdint>
#include <string>

#include "Hem/HemIdentifyForm.h"
#include "wl/rpcdialog.h"

namespace wl { class TEdit; }

class TIdentifyNumberBase : public TRpcDialog {
 public:
  TIdentifyNumberBase(wl::TWindow* parent, unsigned resId, wl::TModule* module = nullptr);

  // Shows the number ("%d", empty for 0) and the index split into its
  // parts; an empty index shows zeros when `zerosForEmpty`.
  void ShowNumberAndIndex(int32_t number, const std::string& index, bool zerosForEmpty);
  std::string NumberText() const;
  HemIndexParts IndexParts() const;
  void SetNumberAndIndexReadOnly(bool readOnly);

 protected:
  wl::TEdit* number_;
  wl::TEdit* index_[3];
};
