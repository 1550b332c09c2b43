/*
 * Decides which path a description file is read from: the given one, one in the data folder, or a
 * temporary copy of a built-in text. The constructor writes the copy, and the destructor closes
 * and deletes it when tempHandle_ shows that there is one. SetDataFolder fills a per-game slot
 * that ResolveDataFile consults, so bare names are found there only once it is set. Paths are kept
 * in Windows-1251 and converted to UTF-8 for the file system.
 */
#include "TrnFreight/FileDefContent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

// The longest path the files' users keep (a char[260] with its NUL).
constexpr size_t kMaxPath = 259;

// The data folder belongs to the game in hand: a game loaded after another
// in one process starts from none, like a fresh program.
struct DataFolderState {
  std::string folder;
};
constinit const GameSlot<DataFolderState> kDataFolder("freight data folder");

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(plat::ToUtf8(name)), ec);
}

}  // namespace

FileDefContent::FileDefContent(const std::string& name, const std::string& content, bool create) {
  if (FileExists(name)) {
    if (name.size() > kMaxPath) SystemFailureAt("A", "Trn_window\\FileDefContent", 42);
    path_ = name;
    return;
  }
  if (!create) return;
  std::string pattern = (plat::TempFolder() / "VLLXXXXXX").string();
  // mkstemp replaces the X's in place, so afterwards `pattern` holds the real name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) SystemFailureAt("A", "Trn_window\\FileDefContent", 59);
  // write may take fewer bytes than asked, hence the loop. An interrupted call is repeated, any
  // other failure leaves the count short, and empty content gives an empty file.
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (written != content.size()) {
    ::close(fd);
    ::unlink(pattern.c_str());
    SystemFailureAt("A", "Trn_window\\FileDefContent", 63);
  }
  tempHandle_ = fd;
  path_ = plat::FromUtf8(pattern);
}

FileDefContent::~FileDefContent() {
  if (tempHandle_ < 0) return;
  ::close(tempHandle_);
  ::unlink(plat::ToUtf8(path_).c_str());
}

const std::string& DataFolder() { return kDataFolder->folder; }

std::string SetDataFolder(const std::string& path) {
  std::string& folder = kDataFolder->folder;
  std::string unix = path;
  for (char& c : unix)
    if (c == '\\') c = '/';
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(plat::ToUtf8(unix)).parent_path();
  // A bare file name has no parent, so "." stands for the current folder. Normalising "/a/."
  // already gives "/a/", which is why the slash below is added only when missing.
  const std::filesystem::path absolute = std::filesystem::absolute(parent.empty() ? "." : parent, ec);
  if (ec) return folder;
  std::string text = plat::FromUtf8(absolute.lexically_normal().string());
  if (text.empty() || text.back() != '/') text += '/';
  folder = text;
  return folder;
}

std::string ResolveDataFile(const std::string& name) {
  if (FileExists(name)) return name;
  const std::string& folder = DataFolder();
  if (!folder.empty() && !name.empty() && FileExists(folder + name)) return folder + name;
  return {};
}
