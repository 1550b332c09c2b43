// The main menu's commands of the black box: copying, and the
// file-error viewer that comes with it.
#include "BlackBox/BlackBoxCommands.h"

#include <filesystem>

#include "BlackBox/BlackBoxDialogs.h"
#include "BlackBox/CopyBBXDialog.h"
#include "vel/CommandIds.h"

void AddBlackBoxCommands(CommandRows& t) {
  t.push_back(Row(kCmFileErrors, [](const CommandCall& c) { RunViewFileError(&c.client); }));
  t.push_back(Row(kCmCopyBlackBox, [](const CommandCall& c) { RunCopyBBXDialog(&c.client); },
                  [](const CommandCall& c) {
                    // A folder from the settings, and a record file in it.
                    const std::string& folder = c.facts.blackBoxFolder;
                    std::error_code error;
                    return !c.facts.displayOnly && !folder.empty() &&
                           std::filesystem::exists(std::filesystem::path(folder) / "system.bbx", error);
                  }));
}
