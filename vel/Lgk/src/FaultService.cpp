/*
 * Starts the fault manager of a game and fills it from the lesson files named in the settings.
 * Templates are read and checked first, then the faults, and both results go to the trace. With no
 * settings file both names are empty: the template reader is still called, while the faults step
 * is skipped.
 */
#include "Lgk/FaultService.h"

#include <ctime>

#include "Lgk/FaultLanguage.h"
#include "Lgk/FaultManager.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

std::string FaultLessonFile(const char* key) {
  if (ProfileFilePath().empty()) return {};  // no settings file: no lesson files
  char buffer[260] = {};
  ProfileReadPath("вводные", key, "", buffer, sizeof buffer, false);
  return buffer;
}

namespace {

// Errors are only counted in the trace; loading goes on whatever the number.
void Summary(const char* what, const std::string& file, int errors) {
  if (errors != 0) DebugTrace().PrintFmt("%s \"%s\": ошибок %d", what, file.c_str(), errors);
  else DebugTrace().PrintFmt("%s \"%s\": OK", what, file.c_str());
}

}  // namespace

void StartFaultService(IUnknown* reports) {
  FaultManagerFacade* facade = StartGameFaultManager(reports);
  Heaven& heaven = facade->Manager();
  const std::string templates = FaultLessonFile("шаблоны_неисправности");
  Summary("Шаблоны неисправностей", templates, FaultLanguageReader(templates, &heaven, true, ""));
  heaven.CheckRequiredTemplates();
  const std::string faults = FaultLessonFile("неисправности");
  if (!faults.empty()) {
    Summary("Неисправности", faults, FaultLanguageReader(faults, &heaven, false, ""));
    DebugTrace().PrintFmt("Шаблонов неисправностей %d, неисправностей %d", static_cast<int>(heaven.Templates().Count()),
                          static_cast<int>(heaven.Count()));
    // Traces the start of the loaded faults, so that a lesson's schedule can be checked from the
    // trace.
    for (size_t i = 0; i < heaven.Count(); ++i) {
      // Game time is calendar seconds of the game's own zone.
      const time_t start = heaven.At(i)->start;
      tm t{};
      gmtime_r(&start, &t);
      char when[32];
      strftime(when, sizeof when, "%H:%M:%S %d.%m.%Y", &t);
      DebugTrace().PrintFmt("Неисправность \"%s\" начинается в %s", heaven.At(i)->Name().c_str(), when);
    }
  }
}
