// Property pages over the language pack's templates.
#include "wl/propertypagelng.h"

#include <cstring>

#include "qzlib/error.h"
#include "wl/lang.h"
#include "wl/langpack.h"
#include "wl/rpcdialog.h"

namespace {
// Called from the base class initializer, so a template that cannot be loaded is reported before
// any part of the page is constructed.
const wl::TDialogTemplate* PageTemplate(const wl::TResId& resId, wl::TModule* module) {
  const wl::TDialogTemplate* t = LoadDialogTemplate(module, resId, nullptr);
  if (!t) SystemFailureFmt("Для TPropertyPageLng не удалось загрузить диалог с ID=%d", resId.Int());
  return t;
}
}  // namespace

TPropertyPageLng::TPropertyPageLng(wl::TPropertySheet* sheet, const wl::TResId& resId, const char* /*title*/,
                                   const wl::TResId& icon, wl::TModule* module)
    : wl::TPropertyPage(PageTemplate(resId, module), module) {
  // The tab's icon is a picture of the pack the template came from.
  if (icon.IsInt() && icon.Int() != 0) {
    wl::TApplication* app = wl::GetApplicationObject();
    // Without a module, or with the application's own one, the picture comes from the language
    // module's pack; any other module supplies its own.
    wl::TModule* from = !module || (app && module->GetHandle() == app->GetHandle()) ? LanguageModule() : module;
    if (from && from->Pack()) SetTabIconPath(from->Pack()->PicturePath(icon.Int()));
  }
  const std::string& text = Template().source;
  // The size is rounded up to a multiple of four and the tail stays zero: 10 becomes 12, while 12
  // stays 12.
  templateCopy_.assign((text.size() + 3) / 4 * 4, 0);
  if (!text.empty()) std::memcpy(templateCopy_.data(), text.data(), text.size());
  // The sheet keeps a bare pointer and does not own the page.
  if (sheet) sheet->AddPage(*this);
}

TPropertyPageLng::~TPropertyPageLng() = default;

bool TPropertyPageLng::PerformDlgInit() { return true; }
