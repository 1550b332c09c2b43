/*
 * Maps data kinds to file names in the folder "game", makes and clears that folder, and writes
 * received files. A CTrnFile is opened either directly or under a temporary name beside its
 * target; in the second case Commit must follow the writes, since Close, which also runs on
 * reopening and destruction, deletes what was not committed. Every open makes the folder first if
 * it is missing. Errors go to a box that never holds up a transfer thread.
 */
#include "Net/Transfer/GameFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/msgbox.h"
#include "wl/window.h"
#include "wl/uicp.h"

namespace fs = std::filesystem;

namespace {

// Measured on the current folder alone, before "/game" is added: 512 passes, 513 is refused.
constexpr size_t kCurrentFolderLimit = 512;

struct KindName {
  int32_t kind;
  const char* name;
};
// Searched by number, so the order is free and gaps are allowed: kinds 29, 30, 35 and 36 have no
// entry and give null, which callers must test before making a string of it.
constexpr KindName kNames[] = {
    {1, "ambrin.ini"},         {2, "mnc.mnc"},         {3, "topology.stn"},      {4, "norm.gra"},
    {5, "vv.pvx"},             {6, "windowstate.ws"},  {7, "hill_def.qzm"},      {8, "vv_gd_dp.qzm"},
    {9, "vv.qzm"},             {10, "faults.qzm"},     {11, "fault_templ.qzm"},  {12, "message.qzm"},
    {13, "vv_pe.qzm"},         {14, "savedata.sd"},    {15, "worksave.hem"},     {16, "vv_act.qzm"},
    {17, "db_mns.000"},        {18, "db_mns.001"},     {19, "db_mns.002"},       {20, "db_mns.003"},
    {21, "db_mns.004"},        {22, "db_mns.005"},     {23, "db_mns.006"},       {24, "db_mns.007"},
    {25, "db_mns.008"},        {26, "db_mns.009"},     {27, "pnp_priv.qzm"},     {28, "pnp_vv.qzm"},
    {31, "dvig.err"},          {32, "norm_gr.01"},     {33, "norm_pr.01"},       {34, "norm_ps.01"},
    {37, "modelinfo.ini"},     {38, "modelinfo_pult.ini"}, {39, "maket_transit.xml"}, {40, "esn_nam.xml"},
};

void ErrorBox(const std::string& text, const char* caption, unsigned icon) { TrnErrorBox(text, caption, icon); }

// The registry's topology path, when it is set (a path written on Windows
// may use '\').
std::optional<fs::path> TopologyFromRegistry() {
  plat::RegKey key;
  // A missing key, a missing value and an empty one all count as not set; OpenAs then falls back
  // to the game folder.
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key) != plat::RegOk)
    return std::nullopt;
  std::string text;
  if (key.GetString("Топология", text) != plat::RegOk || text.empty()) return std::nullopt;
  return plat::NormalizePath(plat::ToUtf8(text));
}

std::optional<fs::path> GameFile(const char* name) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) return std::nullopt;
  const fs::path file = cwd / "game" / name;
  // Only looks, and creates nothing: a missing file or a folder of that name gives nullopt.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace

void TrnErrorBox(const std::string& text, const std::string& caption, unsigned icon) {
  const unsigned type = wl::MB_OK | icon | wl::MB_TOPMOST;
  if (wl::OnGuiThread()) {
    wl::MessageBox(wl::kNoHandle, Cp1251ToUi(text).c_str(), Cp1251ToUi(caption).c_str(), type);
    return;
  }
  // A transfer thread: the box waits for the GUI thread, and the thread
  // goes on; the error log has it at once.
  LogError("%s: %s", caption.c_str(), text.c_str());
  // Text and caption are captured by value because the call runs later, when the references may no
  // longer be valid.
  wl::PostCall([text, caption, type] {
    wl::MessageBox(wl::kNoHandle, Cp1251ToUi(text).c_str(), Cp1251ToUi(caption).c_str(), type);
  });
}

std::optional<fs::path> TrnMakeGameDir() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec || cwd.native().size() > kCurrentFolderLimit) return std::nullopt;
  const fs::path folder = cwd / "game";
  // Creating first and accepting EEXIST, instead of testing beforehand, lets two threads make the
  // folder at once and both succeed.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    char text[96];
    std::snprintf(text, sizeof text, "CreateDirectory failed: GetLastError returned %u\n", static_cast<unsigned>(errno));
    ErrorBox(text, "Error", wl::MB_ICONERROR);
    return std::nullopt;
  }
  return folder;
}

bool ClearFolder(const fs::path& folder) {
  // An empty or relative base would clear whatever the current folder is;
  // the root would clear the machine.
  if (folder.empty() || !folder.is_absolute()) return false;
  // Normalizing comes before the root test so that "/a/.." is seen as "/" and refused.
  const fs::path normal = folder.lexically_normal();
  if (normal == normal.root_path() || normal.relative_path().empty()) return false;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // present and is removed.
  if (!fs::exists(fs::symlink_status(normal, ec))) return true;
  // Read-only files and folders are made writable first, as the clearing
  // of a folder left by an earlier run must not stop at them.
  fs::permissions(normal, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(normal, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The rights are added before the iterator steps on, so that it can then enter a locked
    // subfolder. Links are left out because the change would reach their target outside the
    // folder.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // Errors of the preparation are forgotten; only the removal decides the result.
  ec.clear();
  fs::remove_all(normal, ec);
  return !ec;
}

const char* TrnDbFileName(int32_t kind) {
  for (const KindName& k : kNames)
    if (k.kind == kind) return k.name;
  return nullptr;
}

std::optional<fs::path> GameFolderIniPath() { return GameFile("ambrin.ini"); }

bool UseGameFolderCompositions() {
  const std::optional<fs::path> mnc = GameFile("mnc.mnc");
  return mnc && SetMncFolder(plat::FromUtf8(mnc->string()).c_str());
}

bool UseGameFolderSettings() {
  const std::optional<fs::path> ini = GameFolderIniPath();
  return ini && ProfileSetFile(plat::FromUtf8(ini->string()).c_str());
}

int CTrnFile::Open() { return OpenAs(false); }
int CTrnFile::OpenStaged() { return OpenAs(true); }

int CTrnFile::OpenAs(bool staged) {
  // Reopening drops the earlier file first; if that one was staged and not committed, its
  // temporary file is deleted.
  Close();
  const char* name = TrnDbFileName(kind_);
  if (!name) {
    // The stream never yields such a kind; a file named by nothing is never
    // opened.
    LogError("CTrnFile::Open(): вид данных %d без имени файла", static_cast<int>(kind_));
    return 0;
  }
  const std::optional<fs::path> folder = TrnMakeGameDir();
  if (!folder) return 0;
  std::optional<fs::path> path;
  // Kind 3 is the topology in kNames, the one kind that may land outside the game folder.
  if (kind_ == 3) path = TopologyFromRegistry();
  path_ = path.value_or(*folder / name);
  if (staged) {
    // A temporary name of this reception's own: two workstations of one
    // machine share the registry's topology path, and receiving at once
    // with one temporary name, one truncated the other's bytes and took
    // its file away before its rename.
    std::string name = path_.string() + ".XXXXXX.part";
    // The 5 is the length of ".part": the six X before it are replaced in place, so name then
    // holds the real temporary path. Staying in the target's folder keeps the later rename within
    // one file system.
    fd_ = ::mkstemps(name.data(), 5);
    // mkstemps creates the file with mode 0600 and leaves it open across exec; the two calls below
    // change both.
    if (fd_ >= 0) {
      ::fchmod(fd_, 0644);
      ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
      staged_ = name;
    }
  } else {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd_ < 0) {
    staged_.clear();
    const std::string shown = plat::FromUtf8(path_.string());
    LogError("CTrnFile::Open():  Не открыть для записи файл \"%s\".", shown.c_str());
    ErrorBox("Ошибка доступа к файлу " + shown +
                 ".\nВозможно отсутствуют права доступа или установлен атрибут только чтение.\nВыполнение програмы "
                 "будет прервано.",
             "Ошибка", wl::MB_ICONERROR);
    return 0;
  }
  return 1;
}

bool CTrnFile::Write(std::string_view bytes, size_t& written) {
  written = 0;
  if (fd_ < 0) return false;
  // write may take fewer bytes than asked: if 1000 of 4096 go out, the next round sends 3096 from
  // offset 1000. A signal repeats the call, while a result of zero counts as failure so that the
  // loop cannot spin.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

void CTrnFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Commit empties staged_, so a committed file is not touched here, nor is one opened with Open.
  if (!staged_.empty()) {
    std::error_code ec;
    fs::remove(staged_, ec);
    staged_.clear();
  }
}

bool CTrnFile::Commit() {
  if (staged_.empty() || fd_ < 0) return false;
  // A delayed write error may only show at close, so the result is checked before the file gets
  // its real name.
  const bool closed = ::close(fd_) == 0;
  // Cleared even when close failed, so that Close does not close the same number again after
  // another thread may have been given it.
  fd_ = -1;
  std::error_code ec;
  // rename replaces an existing file in one step: a reader opening the path finds the old file or
  // the whole new one.
  if (closed) fs::rename(staged_, path_, ec);
  if (!closed || ec) {
    LogError("CTrnFile::Commit(): файл \"%s\" не получил своё имя", plat::FromUtf8(path_.string()).c_str());
    fs::remove(staged_, ec);
    staged_.clear();
    return false;
  }
  staged_.clear();
  return true;
}
