// The menu commands of the warnings file: write the warnings in force to a
// file chosen in a save dialog, read them from a file chosen in an open
// dialog. A file that cannot be written, read or recognised is reported in
// a box with its name and the system's reason.
#include <string>

#include "Dspr/WarningRecord.h"
#include "Dspr/WarningsFile.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

// The file-type filter of both dialogs, the language pack's text.
constexpr uint32_t kTextWarningsFileFilter = 13451;

std::string Filter() {
  // The pack's text is in the interface's code page already.
  const char* text = ResourceText(kTextWarningsFileFilter).narrow;
  return text && *text ? std::string(text) : std::string("*.wrn|*.wrn|*.*|*.*|");
}

std::string Folder() {
  const std::string path = WarningFilePath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void Report(wl::THandle owner, const std::string& path, const std::string& reason) {
  wl::MessageBox(owner, Cp1251ToUi("Файл " + path + ": " + reason).c_str(), Cp1251ToUi("Предупреждения").c_str(),
                 wl::MB_OK | wl::MB_ICONWARNING);
}

}  // namespace

void LoadWarningsFile(wl::TWindow* parent) {
  const wl::THandle owner = parent ? parent->GetHandle() : wl::kNoHandle;
  const std::string path = wl::OpenFileDialog(owner, Folder(), "wrn", Filter(),
                                              wl::OFN_HIDEREADONLY | wl::OFN_NOCHANGEDIR | wl::OFN_PATHMUSTEXIST |
                                                  wl::OFN_FILEMUSTEXIST | wl::OFN_EXPLORER);
  if (path.empty()) return;
  std::string reason;
  if (!LoadWarningsFileFrom(path, reason)) Report(owner, path, reason);
}

void SaveWarningsFile(wl::TWindow* parent) {
  const wl::THandle owner = parent ? parent->GetHandle() : wl::kNoHandle;
  const std::string path = wl::SaveFileDialog(owner, Folder(), "wrn", Filter(),
                                              wl::OFN_HIDEREADONLY | wl::OFN_NOCHANGEDIR | wl::OFN_EXPLORER);
  if (path.empty()) return;
  std::string reason;
  if (!SaveWarningsFileTo(path, reason)) Report(owner, path, reason);
}
