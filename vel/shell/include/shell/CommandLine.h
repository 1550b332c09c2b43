#pragma once
// The command line of the program: the team options with the hosts of a
// networked game, and for a stand-alone start the composition and the main
// settings file.
//
// Options begin with "/" or "-" and take a value after "=" or ":"; their
// names are matched without regard to case, their values and the plain
// words keep their case (they carry paths and host names).
//   /teacher [/db=host]    team mode 1, the results database at host
//                          (127.0.0.1 when not given)
//   /client /srv=host:port team mode 2, the teacher's server
//   /client /db=host       team mode 3, a local trainer with its database
//   /client                team mode 2
//   <composition> [/I=settings file]   a stand-alone start; "--.mnc" in
//                          place of the composition is the view-only start
// Only these options may begin with "/": any other word beginning with "/"
// is a path (on Linux every absolute path does).
#include <cstdint>
#include <string>

#include "vel/CommandIds.h"

// The hosts of the team link, as the command line gave them. Any thread
// may read them; every write takes the address lock.
struct TeamLinkAddresses {
  uint32_t serverAddress = 0;  // IPv4, network order
  uint16_t serverPort = 0;     // network order
  uint32_t databaseAddress = 0;  // IPv4, network order
};
TeamLinkAddresses TeamLinkHosts();
// Host texts as IpAddress reads them; an unresolvable text stores 0.
void SetServerAddress(const std::string& hostText);
void SetDatabaseAddress(const std::string& hostText);
// Clears the server's address and port (the application does at start).
void ClearServerAddress();

// Sets the team mode (and the hosts) from the team options; without
// "teacher" and "client" nothing changes.
void ParseCommandLine(const char* text);

// [настройка] "Имитация": "вкл" and "сервер 0" give 4, "клиент" 2, any
// other value beginning with "сервер" 1, anything else 0 (compared byte by
// byte, case-sensitive). Needs the main settings file.
int TeamModeFromSettings();

// Team mode 0: sets the main settings file and the composition from the
// command line, choosing what is missing in file dialogs; ends the process
// with status 0 when the user cancels a dialog. A missing composition or
// settings file is the fatal stop; so is one that exists but cannot be read,
// and a folder to choose from that cannot be listed, both with the system's
// reason.
void ParseStartArguments(const char* text);

// The view-only start: "--.mnc" in place of the composition. The train
// graph is then only shown and the cycle step does nothing.
bool ViewOnlyStart();
void SetViewOnlyStart(bool on);

// A file of the folder with the extension (without the dot): the only one
// there, or the one chosen in the file-open dialog with the filter text;
// empty when the user cancels.
std::string ChooseStartFile(const std::string& folder, const std::string& extension, const std::string& filter);

// The file-open dialog that ChooseStartFile asks: (initial folder, default
// extension, filter text) -> chosen path or empty. The default is the
// window layer's file-open dialog; none puts the default back.
using StartFileDialog = std::string (*)(const std::string& folder, const std::string& extension,
                                        const std::string& filter);
void SetStartFileDialog(StartFileDialog dialog);
// The filter texts of the dialogs: kFilterComposition and kFilterSettings.

// The usage text of "--help" (1251): the options above, the composition
// argument, and the program entry's own options for unattended runs.
std::string UsageText();
