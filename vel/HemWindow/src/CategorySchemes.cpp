// The train-category settings and the priority-train schemes.
#include "HemWindow/CategorySchemes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Hem/HemGlobal.h"
#include "platform/registry.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

// Cuts by bytes and without notice; paths pass through here both when read from the registry and
// before they are written to it.
std::string Bounded(std::string text) {
  if (text.size() > kCategoryPathMax) text.resize(kCategoryPathMax);
  return text;
}

// Only an explicit Yes counts as consent; any other result of the box, a failure to show it
// included, is a no.
bool AskYes(wl::THandle owner, uint32_t textId, const char* caption) {
  return wl::MessageBox(owner, ResourceText(textId).narrow, caption, wl::MB_YESNO | wl::MB_TOPMOST) == wl::IDYES;
}

// A fixed set of characters keeps the test independent of the locale and well defined for negative
// char values, which Cyrillic bytes can have and which isspace does not accept.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

// An empty result stands for a missing key, a missing value or an empty value alike; the caller
// cannot tell them apart.
std::string CategoryPathSetting() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kCategoryPathsKey, key) != plat::RegOk) return {};
  std::string path;
  if (key.GetString(kCategoryFileValue, path) != plat::RegOk) return {};
  return Bounded(std::move(path));
}

// An existing regular file is accepted without being opened. A path with no entry is tested by
// creating a file there and removing it again, so a missing folder makes it unusable.
bool CategoryFileUsable(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const std::filesystem::path p(path);
  if (std::filesystem::is_regular_file(p, ec)) return true;
  if (std::filesystem::exists(p, ec)) return false;  // a folder or another kind of entry
  {
    // The inner block closes the probe before the removal below, since Windows normally refuses to
    // delete a file that is still open.
    std::ofstream probe(p, std::ios::binary);
    if (!probe) return false;
  }
  std::filesystem::remove(p, ec);
  return true;
}

// True only when the new path was stored and the graph loaded its categories afterwards. With
// nothing changed, or the question declined, the categories are still reloaded but the result is
// false.
bool AcceptCategoryPath(wl::THandle owner, bool changed, const std::string& newPath, THemGlobal& graph) {
  bool written = false;
  std::string oldPath;
  plat::RegKey key;
  if (changed && AskYes(owner, kTextCategoryPathConfirm, "")) {
    if (plat::RegKey::Open(plat::RegHive::LocalMachine, kCategoryPathsKey, key) == plat::RegOk) {
      // The old value has to be read before it is overwritten, because the rollback below restores
      // it through the same open key.
      key.GetString(kCategoryFileValue, oldPath);
      written = key.SetString(kCategoryFileValue, Bounded(newPath)) == plat::RegOk;
    }
  }
  if (graph.LoadCategories(true)) return written;
  if (written) {
    // The graph cannot use the new file: the old one comes back.
    key.SetString(kCategoryFileValue, oldPath);
    // The second load brings the graph back in step with the restored setting before the user is
    // told.
    graph.LoadCategories(true);
    wl::MessageBox(owner, ResourceText(kTextCategoryPathNotLoaded).narrow, "", wl::MB_OK | wl::MB_TOPMOST);
  }
  return false;
}

// Trims trailing blanks only: "Day \t" gives "Day", while " Day" keeps its leading blank. The
// trimmed name goes to `cut` even when the answer is false.
bool SchemeNameUsable(const std::string& name, std::string* cut) {
  std::string n = name;
  while (!n.empty() && IsBlank(n.back())) n.pop_back();
  if (cut) *cut = n;
  if (n.empty()) return false;
  for (char c : n)
    if (c == '\\' || c == '/' || c == '\0') return false;
  // At most 255 bytes after trimming, which is also the registry's limit for the length of a key
  // name.
  return n.size() < 256;
}

bool SavePriorityScheme(wl::THandle owner, const std::string& name, const std::string& path) {
  std::string cut;
  if (!SchemeNameUsable(name, &cut)) return false;
  plat::RegKey schemes;
  const bool haveSchemes = plat::RegKey::Open(plat::RegHive::LocalMachine, kPriorityTrainsKey, schemes) == plat::RegOk;
  if (haveSchemes) {
    std::string sub;
    for (uint32_t i = 0; schemes.EnumKey(i, sub) == plat::RegOk; ++i) {
      if (sub != cut) continue;
      std::string caption = ResourceText(kTextPrioritySchemesCaption).narrow;
      if (!AskYes(owner, kTextSchemeNameTaken, caption.c_str())) return false;
      // One matching name settles the question, so the user is asked at most once.
      break;
    }
  }
  const std::string file = Bounded(path);
  if (!CategoryFileUsable(file)) return false;
  plat::RegKey scheme;
  if (haveSchemes && schemes.OpenSub(cut, scheme) == plat::RegOk) scheme.SetString(kCategoryFileValue, file);
  return true;
}
