// The document of a behaviour or repair step: opened with the desktop's
// opener of its type. The step's argument is lesson data, so it is only
// ever one argument of the opener, and only a file that exists inside the
// lesson's or the program's folder is opened.
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "Lgk/FaultManager.h"
#include "platform/files.h"
#include "platform/process.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace fs = std::filesystem;

namespace {

bool Inside(const fs::path& file, const fs::path& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto f = file.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++f)
    if (f == file.end() || *f != *b) return false;
  return true;
}

}  // namespace

bool FaultManagerFacade::OpenStepDocument(const BlankCommonAct& step) {
  const std::string& name = step.argument;
  const fs::path lessonFolder = ProfileFilePath().empty() ? fs::path() : fs::path(ProfileFilePath()).parent_path();
  std::error_code ec;
  fs::path file = fs::path(name);
  if (file.is_relative() && !lessonFolder.empty()) file = lessonFolder / file;
  file = fs::weakly_canonical(file, ec);
  const bool allowed = !ec && !name.empty() && fs::is_regular_file(file, ec) &&
                       (Inside(file, lessonFolder) || Inside(file, plat::ProgramFolder()));
  if (!allowed) {
    LogError("Документ шага неисправности \"%s\" не открыт: нет такого файла в папке урока или программы", name.c_str());
    return false;
  }
  const plat::StartedProcess started = plat::StartProcess({"xdg-open", file.string()});
  if (!started) {
    LogError("Документ шага неисправности \"%s\" не открыт: xdg-open не запущен", name.c_str());
    return false;
  }
  // The opener is collected when it ends; the game does not wait for it.
  std::thread([pid = started.pid] { plat::WaitProcess(pid); }).detach();
  return true;
}
