// The automatic-block work dialog.
#include "HemWindow/HemAutoBlockDialog.h"

#include <cstdio>
#include <string>

#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

// Edits two option bits of a warning record and shows the other track's number in the group's
// caption. SetupWindow turns the bits into check marks, CmOk turns the marks back into bits and
// closes with kAutoBlockStored, and CmCancel closes without touching the record.
constexpr unsigned kTemplate = 75;
constexpr int kGroupBox = 109;
constexpr int kFirstBox = 121;
constexpr int kSecondBox = 122;

// The pack's caption with the track number in its one "%d"; a text with
// any other directive does not reach the formatter (the number alone).
std::string TrackCaption(const char* format, int32_t track) {
  const std::string f = format ? format : "";
  int directives = 0;
  bool oneNumber = false;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    // A doubled percent sign prints as one and takes no argument, so the pair is skipped.
    if (i + 1 < f.size() && f[i + 1] == '%') {
      ++i;
      continue;
    }
    ++directives;
    // Only a bare "%d" qualifies; "%5d", or a percent sign at the end, leads to the number alone.
    // Keeping the last result is enough, as exactly one directive is allowed.
    oneNumber = i + 1 < f.size() && f[i + 1] == 'd';
  }
  if (directives != 1 || !oneNumber) return std::to_string(track);
  char s[128];
  // A longer caption is cut to 127 bytes.
  std::snprintf(s, sizeof s, f.c_str(), static_cast<int>(track));
  return s;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TAutoBlockWorkDlg, TRpcDialog,
  wl::EvCommand(kAutoBlockStored, &TAutoBlockWorkDlg::CmOk),
  wl::EvCommand(kAutoBlockCancelled, &TAutoBlockWorkDlg::CmCancel))

TAutoBlockWorkDlg::TAutoBlockWorkDlg(wl::TWindow* parent, HemWarningRecord& record, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kTemplate), module), record_(record), otherTrack_(record.way == 1 ? 2 : 1) {
  group_ = new wl::TButton(this, kGroupBox);
  first_ = new wl::TCheckBox(this, kFirstBox);
  second_ = new wl::TCheckBox(this, kSecondBox);
  // The buttons need no members, since they act only through the response table.
  new wl::TButtonBorl(this, kAutoBlockStored);
  new wl::TButtonBorl(this, kAutoBlockCancelled);
}

void TAutoBlockWorkDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  first_->SetCheck(record_.flags & kAutoBlockFirstOption ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  second_->SetCheck(record_.flags & kAutoBlockSecondOption ? wl::TCheckBox::BF_CHECKED : wl::TCheckBox::BF_UNCHECKED);
  group_->SetCaption(TrackCaption(ResourceText(kTextHemAutoBlockOtherTrack).narrow, otherTrack_).c_str());
  KeepOnScreen();
}

void TAutoBlockWorkDlg::CmOk() {
  // Both bits are cleared first so that an unchecked box removes its option; the other flags stay
  // as they were.
  int32_t flags = record_.flags & ~(kAutoBlockFirstOption | kAutoBlockSecondOption);
  if (first_->GetCheck() == wl::TCheckBox::BF_CHECKED) flags |= kAutoBlockFirstOption;
  if (second_->GetCheck() == wl::TCheckBox::BF_CHECKED) flags |= kAutoBlockSecondOption;
  record_.flags = flags;
  Destroy(kAutoBlockStored);
}

void TAutoBlockWorkDlg::CmCancel() { Destroy(kAutoBlockCancelled); }
