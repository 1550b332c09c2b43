// Saving the categories being edited as a scheme under a name: the file
// written first, then the scheme's key recording it. The name is checked
// as the shell's scheme operations check it (`SchemeNameUsable`).
#include "HemWindow/SaveNameShema.h"

#include <cstdio>

#include "HemWindow/PEGroups.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// These numbers pick the texts from the program's resources, so they have to match the entries
// there.
constexpr uint32_t kTextFileNotWritten = 12946;
constexpr uint32_t kTextWarningCaption = kTextPrinterWarningCaption;
constexpr size_t kPathLimit = 260;
constexpr const char* kSchemesKey = "SoftWare\\Ambrin\\Vel\\Profiles\\PriorityTrains";
constexpr const char* kCategoryPathValue = "КатегорииПоездов";

// Walks the subkeys by rising index until the enumeration stops answering with success. A schemes
// key that cannot be opened counts as holding no schemes, so the caller then asks nothing.
bool SchemeExists(const std::string& name) {
  plat::RegKey schemes;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kSchemesKey, schemes) != plat::RegOk) return false;
  std::string sub;
  for (uint32_t i = 0; schemes.EnumKey(i, sub) == plat::RegOk; ++i)
    if (sub == name) return true;
  return false;
}

}  // namespace

bool SaveCategorySchemeAs(wl::TWindow* owner, const std::string& name, const std::string& path,
                          const TrainCategoryTables& tables) {
  std::string checked = name;
  // An unusable name ends the save silently, before any file or key is touched.
  if (!SchemeNameUsable(checked)) return false;
  const wl::THandle handle = owner ? owner->GetHandle() : wl::kNoHandle;
  // The question appears only for a name already taken, and any answer but Yes leaves both file
  // and registry as they were.
  if (SchemeExists(checked) &&
      wl::MessageBox(handle, ResourceText(kTextSchemeNameTaken).narrow, ResourceText(kTextPrioritySchemesCaption).narrow,
                     wl::MB_YESNO | wl::MB_TOPMOST) != wl::IDYES)
    return false;
  // A failed write returns before the key is created, so no scheme is recorded for a file that was
  // not saved.
  if (!SaveCategoriesTo(tables, path)) {
    char text[512];
    // The resource text is itself the format string and gets one C string as its argument. The
    // path is cut to 260 bytes, and the buffer size bounds the whole message.
    std::snprintf(text, sizeof text, ResourceText(kTextFileNotWritten).narrow, path.substr(0, kPathLimit).c_str());
    wl::MessageBox(handle, text, ResourceText(kTextWarningCaption).narrow, wl::MB_OK | wl::MB_TOPMOST);
    return false;
  }
  plat::RegKey scheme;
  // From here on a false result means that the file is already written but its scheme is not
  // recorded.
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, std::string(kSchemesKey) + "\\" + checked, scheme) !=
      plat::RegOk)
    return false;
  return scheme.SetString(kCategoryPathValue, path) == plat::RegOk;
}
