#pragma once
// The station project linker, run by the loading pass when [отладка]
// "DIRinOEC" names a project file: it links the project's approach
// sections into haul files (three progress steps), writes every document
// of the project into [отладка] "DIRoutOEC" and then the command-window
// panels into the logic files there. With "onlyWCM" on it only writes the
// panels into what an earlier run left there.
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectLinker/LinkDocum.h"

class LinkerPolygon;
struct TuSystem;

struct LinkerSettings {
  std::filesystem::path project;  // empty: the linker does not run
  std::filesystem::path output;
  bool onlyPanels = false;
};

// Reads the three keys; writes "onlyWCM" as "выкл" when it has no value. A
// ParseError " Не указана директория вывода (DIRoutOEC= имя_директории)"
// when a project is named without an output folder.
LinkerSettings ReadLinkerSettings();

// What a run wrote.
struct LinkerResult {
  std::vector<std::string> written;    // file names of the documents, in order
  std::vector<std::string> haulFiles;  // file names of the haul files made
};

// The linker's run over settings already read; ParseErrors go to the
// caller, the input files are never written.
LinkerResult RunLinker(const LinkerSettings& settings, const LinkerPolygon& polygon, const TuSystem& telecontrol,
                       LinkerProgress& progress);

// The loading pass's step: reads the settings and runs the linker over the
// loaded polygon and telecontrol, with the start-up progress window; a
// ParseError is shown in a top-most box "Линковка файлов OEC и SOF" and
// ends the linker. The result goes to the debug trace as "Linker: ...".
void LinkStationProject();
