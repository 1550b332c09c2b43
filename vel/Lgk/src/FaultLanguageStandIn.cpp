// Stand-in of the fault description language until it is built: there is
// no template file to read, so the template store gets the templates the
// simulation raises its faults by, as bare templates (a name and nothing
// else), and no fault is read from a faults file.
#include "Lgk/FaultLanguage.h"
#include "Lgk/Heaven.h"

int FaultLanguageReader(const std::filesystem::path&, Heaven* manager, bool templateMode, const std::string&) {
  if (manager == nullptr || !templateMode) return 0;
  for (const char* name : kRequiredTemplates) {
    if (manager->Templates().FindByName(name) != nullptr) continue;
    BlankFault_t blank;
    blank.names.emplace_back(name);
    manager->Templates().Add(blank);
  }
  return 0;
}
