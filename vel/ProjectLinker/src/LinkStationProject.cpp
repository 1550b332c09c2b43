/*
 * Runs the station linker from the settings. The driver reads them, returns at once when no
 * project is named and passes the rest to RunLinker, which loads the project, links the approach
 * sections of its logic files and writes the documents into the output folder. The command panels
 * come last because they go into files already in that folder. A ParseError from any of these
 * steps leaves the try block and ends as one trace line and one message box.
 */
#include "ProjectLinker/LinkStationProject.h"

#include <system_error>

#include "ProjectLinker/CommandPanels.h"
#include "ProjectLinker/LinkOEC.h"
#include "ProjectLinker/LinkerPolygon.h"
#include "Tu/TuSystem.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"
#include "wl/preload.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "отладка";
constexpr const char* kCaption = "Линковка файлов OEC и SOF";

// The start-up progress window's line; nothing without the window.
class PreLoadProgress final : public LinkerProgress {
 public:
  void Begin(const char* text) override {
    if (CPreLoadWindow* w = CPreLoadWindow::Instance) w->BeginStep(text);
  }
  void Set(int done, int total) override {
    if (CPreLoadWindow* w = CPreLoadWindow::Instance) w->SetProgress(done, total);
  }
  void End() override {
    if (CPreLoadWindow* w = CPreLoadWindow::Instance) w->EndStep(0);
  }
};

// The setting is converted to UTF-8 before it becomes a path; messages turn it back with FromUtf8.
fs::path ReadPath(const char* key, bool addSlash) {
  char buffer[1024] = {};
  ProfileReadPath(kSection, key, "", buffer, sizeof buffer, addSlash);
  return fs::path(plat::ToUtf8(buffer));
}

// Compares the folders on disk, not their spelling, so "oec" and "oec/../oec" match. The error
// code form gives false instead of throwing when the output folder does not exist yet, as on a
// first run.
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text.empty() ? "none" : text;
}

}  // namespace

LinkerSettings ReadLinkerSettings() {
  LinkerSettings settings;
  settings.project = ReadPath("DIRinOEC", false);
  // Leaves before the output key is checked or "onlyWCM" is written, so settings without a project
  // stay untouched.
  if (settings.project.empty()) return settings;
  settings.output = ReadPath("DIRoutOEC", true);
  if (settings.output.empty())
    throw ParseErrorFromText(" Не указана директория вывода (DIRoutOEC= имя_директории)");
  if (!ProfileHasValue(kSection, "onlyWCM")) ProfileWriteString(kSection, "onlyWCM", "выкл");
  settings.onlyPanels = ProfileReadBool(kSection, "onlyWCM", false);
  return settings;
}

LinkerResult RunLinker(const LinkerSettings& settings, const LinkerPolygon& polygon, const TuSystem& telecontrol,
                       LinkerProgress& progress) {
  LinkerResult result;
  progress.Begin("Линковка файлов OEC и SOF - шаг 1 из 3");
  // The input files are never written: an output folder that is the
  // project's own is refused.
  if (SameFolder(settings.output, settings.project.parent_path()))
    throw ParseErrorFromText("Директория вывода совпадает с директорией проекта \"" +
                             plat::FromUtf8(settings.output.string()) + "\"");
  if (!settings.onlyPanels) {
    std::error_code ec;
    fs::create_directories(settings.output, ec);
    TLinkStprj project(settings.project, polygon, progress);
    progress.End();

    progress.Begin("Линковка файлов OEC и SOF - шаг 2 из 3");
    // The haul files made during the step are not visited in it.
    const size_t listed = project.LogicFiles().size();
    // Counted by index up to the fixed length, since LinkApproachSections can add files to this
    // list while the loop runs.
    for (size_t i = 0; i < listed; ++i) {
      LinkApproachSections(*project.LogicFiles()[i]);
      progress.Set(int(i + 1), int(listed));
    }
    // Whatever now lies past the old length was made by linking: with two station files listed, a
    // haul file sits at index 2.
    for (size_t i = listed; i < project.LogicFiles().size(); ++i)
      result.haulFiles.push_back(plat::FromUtf8(project.LogicFiles()[i]->Path().filename().string()));
    progress.End();

    progress.Begin("Линковка файлов OEC и SOF - шаг 3 из 3");
    // The extra one is the project document: 1 graphic file, 3 logic files and the project make 5.
    const int total = int(project.GraphicFiles().size() + project.LogicFiles().size()) + 1;
    int done = 0;
    const auto write = [&](TLinkDocum& doc) {
      result.written.push_back(plat::FromUtf8(doc.WriteTo(settings.output).filename().string()));
      progress.Set(++done, total);
    };
    for (auto& file : project.LogicFiles()) write(*file);
    for (auto& file : project.GraphicFiles()) write(*file);
    write(project);
  }
  // Runs in both modes; with onlyPanels it works on the files an earlier run left in the folder.
  WriteCommandPanels(settings.output, telecontrol, polygon);
  // Closes step 3 after a full run, but step 1 with onlyPanels, where no other step was begun.
  progress.End();
  return result;
}

void LinkStationProject() {
  PreLoadProgress progress;
  try {
    const LinkerSettings settings = ReadLinkerSettings();
    if (settings.project.empty()) return;
    const LinkerResult result = RunLinker(settings, StoreLinkerPolygon(), TheTuSystem(), progress);
    DebugTrace().PrintFmt("Linker: %d documents written to %s, ViaVel %s, haul files: %s",
                          int(result.written.size()), plat::FromUtf8(settings.output.string()).c_str(),
                          kLinkerVersionStamp, Joined(result.haulFiles).c_str());
  } catch (const ParseError& error) {
    const std::string text = error.detail + error.text;
    DebugTrace().PrintFmt("Linker: %s", text.c_str());
    wl::MessageBox(wl::kNoHandle, text.c_str(), kCaption, wl::MB_OK | wl::MB_ICONSTOP | wl::MB_TOPMOST);
  }
}
