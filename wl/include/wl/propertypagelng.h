#pragma once
// A property page of the train graph's sheets whose template comes from the
// language pack, so that the page changes language with the pack.
#include <cstdint>
#include <vector>

#include "wl/propsheet.h"

class TPropertyPageLng : public wl::TPropertyPage {
 public:
  // The page description's flag: the template is handed over in memory.
  static constexpr uint32_t PSP_DLGINDIRECT = 1;

  // The template `resId` of `module`'s pack (none, or the application's
  // own: the language pack; see LoadDialogTemplate). The page joins `sheet`
  // when one is given. The title is not used: the caption is the
  // template's. The icon is a picture of the same pack, shown on the tab.
  // A template the pack lacks is the fatal stop: a shipped
  // pack holds every page of the program.
  TPropertyPageLng(wl::TPropertySheet* sheet, const wl::TResId& resId, const char* title = nullptr,
                   const wl::TResId& icon = wl::TResId(), wl::TModule* module = nullptr);
  ~TPropertyPageLng() override;

  bool PerformDlgInit() override;

  // The page's own copy of the template's text: zero-filled up to the next
  // multiple of 4 bytes.
  const std::vector<uint8_t>& TemplateCopy() const { return templateCopy_; }
  uint32_t Flags() const { return PSP_DLGINDIRECT; }

 private:
  std::vector<uint8_t> templateCopy_;
};
