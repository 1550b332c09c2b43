/*
 * Works out how the program was started and applies it: network role and addresses, composition
 * and settings files, view-only flag. ParseCommandLine handles the role options and stores
 * addresses under a lock that TeamLinkHosts also takes, while ParseStartArguments keeps choosing
 * files until both a settings file and a composition folder are set. A name ending in a separator
 * means a folder to choose from, and a lone matching file there is taken without a dialog. Paths
 * are held as single-byte text and converted to UTF-8 for the file system calls made here.
 */
#include "shell/CommandLine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "Net/TeamFeature.h"
#include "Uart/IpAddress.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "qzlib/grammar.h"
#include "qzlib/profile.h"
#include "shell/ShellSettings.h"
#include "wl/lang.h"
#include "wl/filedialog.h"

namespace {

// Guards g_hosts, so a reader of TeamLinkHosts gets a server address and port that were set
// together.
std::mutex g_addressLock;
TeamLinkAddresses g_hosts;

std::atomic<bool> g_viewOnly{false};

// The window layer's file-open dialog with the flags the start files use.
std::string WindowFileDialog(const std::string& folder, const std::string& extension, const std::string& filter) {
  return wl::OpenFileDialog(wl::kNoHandle, folder, extension, filter,
                            wl::OFN_HIDEREADONLY | wl::OFN_NOCHANGEDIR | wl::OFN_PATHMUSTEXIST |
                                wl::OFN_FILEMUSTEXIST | wl::OFN_EXPLORER);
}

StartFileDialog g_dialog = &WindowFileDialog;

// The options of the command line. Only these may begin with "/": any other
// word that does is a path.
const std::vector<std::string>& KnownOptions() {
  // The parser needs this list to tell "/db=host" from a path such as "/home/a.mnc".
  static const std::vector<std::string> names = {"teacher", "client", "db", "srv", "I"};
  return names;
}

std::string SystemReason(int error) { return plat::FromUtf8(std::strerror(error)); }

// Why a start file cannot be used: its system error (0 when it can be read).
int StartFileError(const std::string& path) {
  const std::string disk = plat::ToUtf8(path);
  struct stat st {};
  if (::stat(disk.c_str(), &st) != 0) return errno;
  // Opening a directory read-only succeeds on Linux, so the open below would not catch it.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  const int fd = ::open(disk.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// A missing file is named with the described message; one that exists but
// cannot be read, with the system's reason.
void SetStartFile(bool (*setter)(const char*), const std::string& path, const char* missing, const char* unreadable) {
  const int error = StartFileError(path);
  // The setter runs only on a file that could be opened. If it still refuses, error is 0 and the
  // missing-file text is used.
  if (error == 0 && setter(path.c_str())) return;
  // The raising calls are expected not to return: otherwise the second message would follow the
  // first.
  if (error == ENOENT || error == 0) RaiseErrorFmt(missing, path);
  RaiseErrorFmt2(unreadable, path, SystemReason(error));
}

// A folder to choose a start file from must be listable: otherwise the
// choice would silently find nothing.
void CheckFolderReadable(const std::string& folder) {
  DIR* dir = ::opendir(plat::ToUtf8(folder.empty() ? std::string(".") : folder).c_str());
  if (dir == nullptr) RaiseErrorFmt2("Не открыть папку '%s': %s", folder, SystemReason(errno));
  ::closedir(dir);
}

std::string OptionValue(const CommandLineArgs& args, const char* name) {
  auto it = args.Options.find(name);
  return it == args.Options.end() ? std::string() : it->second;
}

bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

bool EqualNoCase1251(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (plat::Lower1251(a[i]) != plat::Lower1251(b[i])) return false;
  return true;
}

// How many files of the extension (compared without regard to case) the
// folder holds, counted up to `limit`; the last one found in `found`.
int CountStartFiles(const std::string& dir, const std::string& extension, int limit, std::string& found) {
  namespace fs = std::filesystem;
  int count = 0;
  std::error_code ec;
  // path::extension() includes the dot, so the wanted text needs one too.
  const std::string wanted = "." + extension;
  // An error on opening or stepping ends the count quietly. An entry whose type cannot be read is
  // only skipped, since increment sets ec anew.
  for (fs::directory_iterator it(plat::ToUtf8(dir.empty() ? std::string(".") : dir), ec), end;
       !ec && it != end && count < limit; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (!EqualNoCase1251(plat::FromUtf8(it->path().extension().string()), wanted)) continue;
    ++count;
    found = plat::FromUtf8(it->path().filename().string());
  }
  return count;
}

// A dialog or the only file; a cancel ends the process. An unattended run
// has nobody to choose: it ends, saying why, with a status that is not a
// success.
std::string ChooseOrEnd(const std::string& folder, const char* extension, uint32_t filterId) {
  CheckFolderReadable(folder);
  std::string chosen = ChooseStartFile(folder, extension, ResourceText(filterId).narrow);
  if (!chosen.empty()) return chosen;
  if (IsUnattendedRun()) {
    std::string found;
    // ChooseStartFile has already taken a lone file, so a count other than 0 means several here.
    const int count = CountStartFiles(folder, extension, 2, found);
    const std::string shown = folder.empty() ? std::string(".") : folder;
    EndUnattendedStart((count == 0 ? "В папке '" + shown + "' нет файла ." + extension
                                   : "В папке '" + shown + "' несколько файлов ." + extension) +
                       ", а выбрать один некому (работа без оператора): укажите файл в командной строке");
  }
  std::exit(0);
}

std::string CurrentFolderWithSlash() {
  std::error_code ec;
  std::string folder = plat::FromUtf8(std::filesystem::current_path(ec).string());
  if (!EndsWithSeparator(folder)) folder += '/';
  return folder;
}

}  // namespace

TeamLinkAddresses TeamLinkHosts() {
  std::lock_guard<std::mutex> guard(g_addressLock);
  return g_hosts;
}

void SetServerAddress(const std::string& hostText) {
  std::lock_guard<std::mutex> guard(g_addressLock);
  // The text carries both parts, as in "/srv=адрес:порт".
  IpAddress ip(plat::ToUtf8(hostText));
  g_hosts.serverAddress = ip.Address();
  g_hosts.serverPort = ip.Port();
}

void SetDatabaseAddress(const std::string& hostText) {
  std::lock_guard<std::mutex> guard(g_addressLock);
  // Only the address is kept; a port in the text is dropped.
  g_hosts.databaseAddress = IpAddress(plat::ToUtf8(hostText)).Address();
}

void ClearServerAddress() {
  std::lock_guard<std::mutex> guard(g_addressLock);
  g_hosts.serverAddress = 0;
  g_hosts.serverPort = 0;
}

// Does nothing unless /teacher or /client is given. /teacher wins over /client and gives mode 1; a
// client gets mode 2 with /srv or with no address at all, and mode 3 with /db alone. For example,
// "/client /srv=a:1 /db=b" stores only the server address and sets mode 2.
void ParseCommandLine(const char* text) {
  CommandLineArgs args(text, CommandLineArgs::kLowerCase, KnownOptions());
  const bool teacher = args.Options.count("teacher") != 0;
  const bool client = args.Options.count("client") != 0;
  if (!teacher && !client) return;

  int mode = 2;
  if (teacher) {
    std::string db = OptionValue(args, "db");
    SetDatabaseAddress(args.Options.count("db") ? db : std::string("127.0.0.1"));
    mode = 1;
  } else if (args.Options.count("srv")) {
    SetServerAddress(OptionValue(args, "srv"));
    mode = 2;
  } else if (args.Options.count("db")) {
    SetDatabaseAddress(OptionValue(args, "db"));
    mode = 3;
  }
  SetTeamMode(mode);
}

// Client and server get the same numbers as in ParseCommandLine, the local settings give 4 and
// anything else 0. Mode 3, which the command line can select, is not returned here.
int TeamModeFromSettings() {
  switch (Settings().Simulation()) {
    case SimulationSetting::Local:
    case SimulationSetting::LocalServer: return 4;
    case SimulationSetting::Client: return 2;
    case SimulationSetting::Server: return 1;
    default: return 0;
  }
}

bool ViewOnlyStart() { return g_viewOnly.load(); }
void SetViewOnlyStart(bool on) { g_viewOnly.store(on); }

// Passing null puts the window layer's dialog back.
void SetStartFileDialog(StartFileDialog dialog) { g_dialog = dialog ? dialog : &WindowFileDialog; }

// Returns the folder joined with the file name, or whatever the dialog returns; ChooseOrEnd treats
// an empty result as a cancel. If folder "maps" holds a.mnc as its only match, the result is
// "maps/a.mnc"; with no match or two, the dialog opens.
std::string ChooseStartFile(const std::string& folder, const std::string& extension, const std::string& filter) {
  std::string dir = folder;
  if (!dir.empty() && !EndsWithSeparator(dir)) dir += '/';
  std::string found;
  if (CountStartFiles(dir, extension, 2, found) == 1) return dir + found;
  return g_dialog(dir, extension, filter);
}

void ParseStartArguments(const char* text) {
  CommandLineArgs args(text, CommandLineArgs::kUpperCase, KnownOptions());
  std::string word0 = args.Words.empty() ? std::string() : args.Words[0];
  std::string settings = OptionValue(args, "I");

  // A view-only start needs settings but no composition, so it returns before the loop, which
  // would demand both.
  if (EqualNoCase1251(word0, "--.mnc")) {
    SetViewOnlyStart(true);
    if (settings.empty()) settings = "ambrin.ini";
    SetStartFile(&ProfileSetFile, settings, "Отсутствует файл настроек '%s'", "Не открыть файл настроек '%s': %s");
    return;
  }

  // A file chosen in one pass is applied at the top of the next. With only "/I=x.ini", the first
  // pass sets the settings and picks a composition; the second sets that composition and the same
  // settings again, and the loop ends. Nothing is asked if both are already set on entry.
  while (ProfileFilePath().empty() || MncFolder().empty()) {
    if (!word0.empty()) {
      if (EndsWithSeparator(word0)) word0 = ChooseOrEnd(word0, "mnc", kFilterComposition);
      SetStartFile(&SetMncFolder, word0, "Отсутствует композиция '%s'", "Не открыть композицию '%s': %s");
    }
    if (!settings.empty()) {
      if (EndsWithSeparator(settings)) settings = ChooseOrEnd(settings, "ini", kFilterSettings);
      SetStartFile(&ProfileSetFile, settings, "Отсутствует файл настроек '%s'", "Не открыть файл настроек '%s': %s");
    }
    if (word0.empty() && !settings.empty()) {
      // The starting folder comes from the settings file set just above, so this read must stay
      // after it.
      char folder[260] = {};
      ProfileReadPath("пути", "Мнемосхемы", "", folder, sizeof folder, true);
      word0 = ChooseOrEnd(folder, "mnc", kFilterComposition);
    } else if (!word0.empty() && settings.empty()) {
      // MncDir() depends on the composition set earlier in this pass. Settings found beside it are
      // used without asking.
      std::string beside = MncDir() + "ambrin.ini";
      if (ProfileSetFile(beside.c_str())) settings = beside;
      else settings = ChooseOrEnd(MncDir(), "ini", kFilterSettings);
    } else if (word0.empty() && settings.empty()) {
      word0 = ChooseOrEnd(CurrentFolderWithSlash(), "mnc", kFilterComposition);
    }
  }
}

// Keep the options listed here in step with KnownOptions and the mode choices in ParseCommandLine.
std::string UsageText() {
  return "Использование:\n"
         "  vel [композиция.mnc | папка/] [/I=файл настроек]\n"
         "        рабочее место без команды; без композиции или настроек их\n"
         "        предлагают выбрать (\"--.mnc\" вместо композиции: только просмотр)\n"
         "  vel /teacher [/db=адрес]       преподаватель, база результатов по адресу\n"
         "                                 (127.0.0.1, если не задан)\n"
         "  vel /client /srv=адрес:порт    ученик, сервер преподавателя\n"
         "  vel /client /db=адрес          локальный тренажёр со своей базой\n"
         "Параметры начинаются с \"/\" или \"-\", значение после \"=\" или \":\";\n"
         "любое другое слово, начинающееся с \"/\", - путь к файлу.\n"
         "Для работы без оператора:\n"
         "  --run-seconds=N   закрыть программу через N секунд (1..2147483); окна\n"
         "                    сообщений получают ответ по умолчанию, сообщения - в stderr\n"
         "  --screenshot=FILE перед закрытием сохранить снимок главного окна (PNG)\n"
         "  --help, -h        эта справка\n"
         "  --version         версия программы\n";
}
