#include "Dspr/Ap70Exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "настройка";
constexpr const char* kDefaultTransfer = "%d.DK";
constexpr const char* kDefaultRequest = "%d.DKZ";

// The exchange's state lives for the whole run, across games, and is not
// saved; the model's thread sends while the GUI thread may start it.
struct Ap70State {
  Ap70Variant variant = Ap70Variant::None;
  std::string catalogue;  // with its trailing '/', empty when disabled
  std::string transferPattern = kDefaultTransfer;
  std::string requestPattern = kDefaultRequest;
  std::string moveFailedText;
  int counter = 0;
};

std::mutex g_lock;
Ap70State g_state;

// A name pattern is used as a format: it may hold exactly one integer
// conversion and nothing else a format could do.
bool IsCounterPattern(const std::string& pattern) {
  std::string signature;
  return FormatSignature(pattern.c_str(), signature) && signature == "d";
}

std::string ReadPattern(const char* key, const char* fallback) {
  char value[41] = {};
  ProfileReadString(kSection, key, fallback, value, sizeof value);
  if (IsCounterPattern(value)) return value;
  LogError("[%s] %s=%s: шаблон имени файла обмена должен содержать одно целое (%%d), взят %s", kSection, key, value,
           fallback);
  return fallback;
}

std::string FillPattern(const std::string& pattern, int counter) {
  char name[300];
  std::snprintf(name, sizeof name, pattern.c_str(), counter);  // checked by IsCounterPattern
  return name;
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string ReadCatalogue(const char* key) {
  char raw[300] = {};
  ProfileReadString(kSection, key, "<пусто>\\", raw, sizeof raw);
  if (std::strstr(raw, "<пусто>\\") || std::strstr(raw, "<пусто>/")) return {};
  char path[300] = {};
  ProfileReadPath(kSection, key, "", path, sizeof path, true);
  if (!path[0]) return {};
  std::error_code ec;
  std::string folder = fs::absolute(path, ec).lexically_normal().string();
  if (ec || folder.size() > 260) return {};
  if (folder.back() != '/' && folder.back() != ':') folder += '/';
  return folder;
}

Ap70Variant ReadVariant() {
  char value[64] = {};
  ProfileReadString(kSection, "вариант_АП70", "сеть", value, sizeof value);
  const char* files = ResourceText(kTextAp70VariantFiles).narrow;
  const char* asoup = ResourceText(kTextAp70VariantAsoup).narrow;
  if (files && files[0] && std::strcmp(value, files) == 0) return Ap70Variant::Files;
  if (asoup && asoup[0] && std::strcmp(value, asoup) == 0) return Ap70Variant::Asoup;
  return Ap70Variant::None;
}

// Writes `text` to a new temporary file; its name, or empty when it could
// not be written whole (logged: the message is then lost, the program goes
// on).
std::string WriteTemporary(const std::string& text) {
  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "VELXXXXXX").string();
  if (ec) pattern = "/tmp/VELXXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    LogError("Файл обмена не создан во временном каталоге: %s", std::strerror(errno));
    return {};
  }
  // The other side may run under another user: the file is readable by all.
  ::fchmod(fd, 0644);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  if (done != text.size() || !closed) {
    LogError("Файл обмена %s записан не полностью", pattern.c_str());
    ::unlink(pattern.c_str());
    return {};
  }
  return pattern;
}

bool ReplaceExchangeFile(const std::string& source, const std::string& target, bool move,
                         const std::string& failText) {
  std::error_code ec;
  if (fs::exists(target, ec)) {
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(target, ec);
  }
  ec.clear();
  if (move) {
    fs::rename(source, target, ec);
    // Another file system: the copy takes the move's place.
    if (ec == std::errc::cross_device_link) {
      ec.clear();
      if (fs::copy_file(source, target, ec)) fs::remove(source, ec);
    }
  } else {
    fs::copy_file(source, target, ec);
  }
  if (!ec) return true;
  Mprintf("%s (%d): %s -> %s", failText.empty() ? "Ошибка обмена" : failText.c_str(), ec.value(), source.c_str(),
          target.c_str());
  return false;
}

bool DepositLocked(Ap70State& s, const std::string& source, int requestFlag, const char* namePattern) {
  if (s.catalogue.empty()) return false;
  s.counter = (s.counter + 1) % 1000;
  std::string target;
  if (namePattern && namePattern[0]) {
    if (!IsCounterPattern(namePattern)) {
      LogError("Шаблон имени файла обмена %s не содержит одно целое (%%d)", namePattern);
      return false;
    }
    target = FillPattern(namePattern, s.counter);
  } else {
    const std::string name = FillPattern(requestFlag ? s.requestPattern : s.transferPattern, s.counter);
    if (!IsPlainName(name)) {
      LogError("Имя файла обмена %s не годится", name.c_str());
      return false;
    }
    target = s.catalogue + name;
  }
  return ReplaceExchangeFile(source, target, true, s.moveFailedText);
}

}  // namespace

void Ap70Init() {
  Ap70State s;
  s.transferPattern = ReadPattern("передача_АП70", kDefaultTransfer);
  s.requestPattern = ReadPattern("запрос_АП70", kDefaultRequest);
  s.catalogue = ReadCatalogue("каталог_АП70");
  s.variant = ReadVariant();
  if (const char* text = ResourceText(kTextAp70MoveFailed).narrow) s.moveFailedText = text;
  std::lock_guard<std::mutex> guard(g_lock);
  g_state = std::move(s);
}

Ap70Variant Ap70CurrentVariant() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_state.variant;
}

std::string Ap70Catalogue() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_state.catalogue;
}

bool Ap70DeliverFile(const std::string& text, int /*messageKind*/, int requestFlag, const char* namePattern) {
  Ap70Variant variant;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_state.catalogue.empty()) return false;
    variant = g_state.variant;
  }
  const std::string temporary = WriteTemporary(text);
  if (temporary.empty()) return false;
  bool delivered = false;
  if (variant == Ap70Variant::Asoup) {
    delivered = true;
  } else if (variant == Ap70Variant::Files) {
    std::lock_guard<std::mutex> guard(g_lock);
    delivered = DepositLocked(g_state, temporary, requestFlag, namePattern);
  }
  std::error_code ec;
  if (fs::exists(temporary, ec)) {
    fs::permissions(temporary, fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove(temporary, ec);
  }
  return delivered;
}

bool Ap70SendText(const std::string& text, const char* namePattern) {
  return Ap70DeliverFile(text, 0, 0, namePattern);
}

bool Ap70DepositNumbered(const std::string& source, int requestFlag, const char* namePattern) {
  std::lock_guard<std::mutex> guard(g_lock);
  return DepositLocked(g_state, source, requestFlag, namePattern);
}

bool CopyOrMoveExchangeFile(const std::string& source, const std::string& target, bool move) {
  std::string failText;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    failText = g_state.moveFailedText;
  }
  return ReplaceExchangeFile(source, target, move, failText);
}
