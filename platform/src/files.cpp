#include "platform/files.h"

#include "platform/codepage.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace plat {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Creates every missing folder of `dir` with mode 0700 (the user's private
// folders: settings and registry hives live there).
void CreateFoldersPrivate(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  if (dir.has_parent_path() && dir.parent_path() != dir) CreateFoldersPrivate(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw fs::filesystem_error("cannot create folder", dir, std::error_code(errno, std::generic_category()));
  if (!fs::is_directory(dir, ec))
    throw fs::filesystem_error("not a folder", dir, std::make_error_code(std::errc::not_a_directory));
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

fs::path NormalizePath(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return fs::path(std::move(out));
}

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

fs::path ProgramFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::string ProgramBaseName() { return fs::read_symlink("/proc/self/exe").filename().string(); }

fs::path TempFolder() {
  std::string dir = EnvOrEmpty("TMPDIR");
  return dir.empty() ? fs::path("/tmp") : fs::path(dir);
}

fs::path UserConfigFolder() {
  fs::path dir;
  if (std::string v = EnvOrEmpty("VEL_CONFIG_DIR"); !v.empty()) {
    dir = v;
  } else if (std::string x = EnvOrEmpty("XDG_CONFIG_HOME"); !x.empty()) {
    dir = fs::path(x) / "vel";
  } else {
    std::string home = EnvOrEmpty("HOME");
    if (home.empty()) {
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) throw std::runtime_error("no home folder for the user's settings");
    dir = fs::path(home) / ".config" / "vel";
  }
  CreateFoldersPrivate(dir);
  return dir;
}

bool ReadWholeFile(const fs::path& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, mode_t mode) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string tmp = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  // Make the rename itself durable; a failure here does not undo the write.
  if (int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<fs::path> FindFileNoCase(const fs::path& folder, std::string_view utf8Name) {
  if (!IsPlainName(utf8Name)) return std::nullopt;
  std::error_code ec;
  fs::path exact = folder / fs::path(std::string(utf8Name));
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;

  const std::string wanted = FromUtf8(utf8Name);
  if (ToUtf8(wanted) != utf8Name) return std::nullopt;  // no 1251 form: only an exact match counts
  std::optional<fs::path> found;
  std::string foundName;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string cp = FromUtf8(name);
    if (ToUtf8(cp) != name || !EqualNoCase1251(cp, wanted)) continue;
    // Several spellings may exist on a case-sensitive disk; take the same one every time.
    if (!found || name < foundName) {
      found = it->path();
      foundName = name;
    }
  }
  return found;
}

}  // namespace plat
