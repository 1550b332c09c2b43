// The main menu's commands of the black box: copying, the archives, the
// replay, and the reference viewers that come with it.
#include "BlackBox/BlackBoxCommands.h"

#include <filesystem>

#include "BlackBox/BlackBoxDialogs.h"
#include "BlackBox/CopyBBXDialog.h"
#include "vel/CommandIds.h"

namespace {
bool Recording(const CommandCall&) { return BlackBoxRecording(); }
}  // namespace

void AddBlackBoxCommands(CommandRows& t) {
  t.push_back(Row(kCmFileErrors, [](const CommandCall& c) { RunViewFileError(&c.client); }));
  t.push_back(Row(kCmVelInfo, [](const CommandCall& c) { RunVelInfo(&c.client); }));
  t.push_back(Row(kCmCopyBlackBox, [](const CommandCall& c) { RunCopyBBXDialog(&c.client); },
                  [](const CommandCall& c) {
                    // A folder from the settings, and a record file in it.
                    const std::string& folder = c.facts.blackBoxFolder;
                    std::error_code error;
                    return !c.facts.displayOnly && !folder.empty() &&
                           std::filesystem::exists(std::filesystem::path(folder) / "system.bbx", error);
                  }));
  t.push_back(Row(kCmBlackBoxArchive, [](const CommandCall& c) { RunLookBBXDialog(&c.client); }, Recording));
  t.push_back(Row(kCmBlackBoxRecordView, [](const CommandCall& c) { RunLookBBXDialog(&c.client); }, Recording));
  t.push_back(Row(kCmServerArchive, [](const CommandCall& c) { RunLookNetBBXDialog(&c.client); }, Recording));
  t.push_back(Row(kCmGraphArchive, [](const CommandCall& c) { RunLookHEMDialog(&c.client); }, Recording));
}
