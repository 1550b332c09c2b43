#include "Dspr/Ap70Exchange.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "Asoup_lang/AsoupConverter.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "настройка";
constexpr const char* kDefaultTransfer = "%d.DK";
constexpr const char* kDefaultRequest = "%d.DKZ";
constexpr const char* kDefaultReception = "*.DNC";
constexpr size_t kRememberedFiles = 32;
constexpr int kTakesInARow = 10;
constexpr int32_t kRestAfterEmptyListing = 3;
constexpr const char* kDiskAnswerPrefix = "anASDK";
constexpr size_t kRequesterLetters = 9;

// The incoming side of one catalogue: the files of the last listing not yet
// handed out (oldest first) and when the catalogue may be looked at again.
struct Ap70Scan {
  int32_t nextScan = 0;
  int takes = 0;
  std::vector<std::string> remembered;
};

// The exchange's state lives for the whole run, across games, and is not
// saved; the model's thread sends while the GUI thread may start it.
struct Ap70State {
  Ap70Variant variant = Ap70Variant::None;
  // The catalogues by index (kAp70Exchange ... kAp70Windows), each with its
  // trailing '/', empty when disabled.
  std::string catalogues[kAp70Catalogues];
  std::string transferPattern = kDefaultTransfer;
  std::string requestPattern = kDefaultRequest;
  std::string receptionMask = kDefaultReception;
  std::string replyMarker;
  std::string moveFailedText;
  std::string openFailedText;
  int counter = 0;
  int noticeCounter = 0;  // 0..99, of the disk notices
  std::string requesterLetters;
  int errorKind = 0;  // of the last failed catalogue check
  Ap70Scan scans[kAp70Catalogues];
};

std::mutex g_lock;
Ap70State g_state;
Ap70AsoupConverter g_converter;

const std::string& CatalogueOf(const Ap70State& s, int index) {
  static const std::string none;
  return index >= 0 && index < kAp70Catalogues ? s.catalogues[index] : none;
}

// Catalogue 0, where the exchange with the other side runs.
const std::string& ExchangeCatalogue(const Ap70State& s) { return s.catalogues[kAp70Exchange]; }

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
  // A value ending in ':' (a bare drive on the other side) gets no
  // separator, whatever the path reader made of it.
  const size_t rawLength = std::strlen(raw);
  if (rawLength > 0 && raw[rawLength - 1] == ':' && folder.size() > 1 && folder.back() == '/' &&
      folder[folder.size() - 2] == ':')
    folder.pop_back();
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
  if (ExchangeCatalogue(s).empty()) return false;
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
    target = ExchangeCatalogue(s) + name;
  }
  return ReplaceExchangeFile(source, target, true, s.moveFailedText);
}

// The mask's folder part (up to its last separator, as '/') and its name
// part.
std::pair<std::string, std::string> SplitMask(std::string mask) {
  std::replace(mask.begin(), mask.end(), '\\', '/');
  const size_t slash = mask.rfind('/');
  if (slash == std::string::npos) return {std::string(), mask};
  return {mask.substr(0, slash + 1), mask.substr(slash + 1)};
}

std::string ReplyMarkerOf(const std::string& mask) {
  const size_t dot = mask.rfind('.');
  return "_7_7_7_" + (dot == std::string::npos ? std::string() : mask.substr(dot));
}

// The 32 oldest non-empty files of `folder` whose names match `pattern`,
// oldest first, as names.
std::vector<std::string> ListOldest(const std::string& folder, const std::string& pattern) {
  struct Entry {
    fs::file_time_type written;
    std::string name;
  };
  std::vector<Entry> entries;
  const auto keepOldest = [&entries] {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.written < b.written; });
    if (entries.size() > kRememberedFiles) entries.resize(kRememberedFiles);
  };
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) continue;
    const uintmax_t size = it->file_size(entryError);
    if (entryError || (size & 0xFFFFFFFFu) == 0) continue;
    const fs::file_time_type written = it->last_write_time(entryError);
    if (entryError) continue;
    entries.push_back({written, name});
    if (entries.size() == 2 * kRememberedFiles) keepOldest();
  }
  keepOldest();
  std::vector<std::string> names;
  for (Entry& e : entries) names.push_back(std::move(e.name));
  return names;
}

bool TakeOldestLocked(Ap70State& s, int index, const std::string& mask, std::string& path) {
  if (index < 0 || index >= kAp70Catalogues) return false;
  const std::string& catalogue = CatalogueOf(s, index);
  if (catalogue.empty()) return false;
  Ap70Scan& scan = s.scans[index];
  const int32_t now = GameClock::Instance().Now();
  if (now < scan.nextScan) return false;
  if (++scan.takes > kTakesInARow) {
    scan.takes = 0;
    return false;
  }
  scan.nextScan = now;
  const auto [folder, pattern] = SplitMask(mask);
  if (scan.remembered.empty()) scan.remembered = ListOldest(catalogue + folder, pattern);
  if (scan.remembered.empty()) {
    scan.takes = 0;
    scan.nextScan = now + kRestAfterEmptyListing;
    return false;
  }
  path = catalogue + folder + scan.remembered.front();
  scan.remembered.erase(scan.remembered.begin());
  return true;
}

enum class ReadResult { Read, NotOpened, Short, TooLarge };

// Reads `path` whole; the file is left in place.
ReadResult ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ReadResult::NotOpened;
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return ReadResult::NotOpened;
  if (size > kAp70LargestFile) return ReadResult::TooLarge;
  try {
    text.assign(static_cast<size_t>(size), '\0');
  } catch (const std::bad_alloc&) {
    LogError("Файл обмена %s (%ju байт) не помещается в памяти", path.c_str(), size);
    return ReadResult::Short;
  }
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (static_cast<uintmax_t>(in.gcount()) != size) {
    text.resize(static_cast<size_t>(in.gcount()));
    return ReadResult::Short;
  }
  return ReadResult::Read;
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove(path, ec);
}

// A file over the bound is renamed to "." + its name + ".oversize" beside
// itself: listings leave out names beginning with '.', so it is never taken
// again, and whoever looks after the catalogue finds it there.
void MoveAside(const std::string& path) {
  const fs::path from(path);
  const fs::path to = from.parent_path() / ("." + from.filename().string() + ".oversize");
  std::error_code ec;
  fs::rename(from, to, ec);
  LogError("Файл обмена %s больше %ju байт: не прочитан, отложен как %s%s", path.c_str(),
           static_cast<uintmax_t>(kAp70LargestFile), to.string().c_str(), ec ? " (не переименован)" : "");
  if (ec) RemoveFile(path);
}

// Reads a taken file: its contents and the file deleted; nothing when it
// cannot be opened (vanished since the listing, or not ours to read), is
// over the bound (moved aside) or cannot be read whole (written or cut while
// being read: left for a later call).
std::optional<std::string> TakeContents(const std::string& path) {
  std::string text;
  switch (ReadWhole(path, text)) {
    case ReadResult::NotOpened:
      return std::nullopt;
    case ReadResult::TooLarge:
      MoveAside(path);
      return std::nullopt;
    case ReadResult::Short:
      LogError("Файл обмена %s прочитан не полностью", path.c_str());
      return std::nullopt;
    case ReadResult::Read:
      break;
  }
  RemoveFile(path);
  return text;
}

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// A requester letter ends the name of every notice: only a plain file-name
// character is learned.
bool IsRequesterLetter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
}

// A query's name is answered under the name with its first six characters
// replaced: it must be a plain name of more than those six.
bool IsQueryName(const std::string& name) { return name.size() > 6 && IsPlainName(name); }

int CheckKind(int error) {
  switch (error) {
    case ENOENT: return 3;
    case EACCES: case EPERM: case EROFS: return 4;
    case ENOTDIR: return 2;
    default: return 1;
  }
}

// The catalogue's write check; 0 when it can be written.
int CheckCatalogueKind(const std::string& catalogue) {
  std::string name = catalogue + "VELXXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return CheckKind(errno);
  ::close(fd);
  FILE* f = std::fopen(name.c_str(), "w");
  if (!f) return fs::exists(name) ? 4 : 3;
  const bool written = std::fputs(name.c_str(), f) >= 0;
  if (std::fclose(f) != 0 || !written) return 5;
  ::unlink(name.c_str());
  return 0;
}

}  // namespace

void Ap70Init() {
  Ap70State s;
  s.transferPattern = ReadPattern("передача_АП70", kDefaultTransfer);
  s.requestPattern = ReadPattern("запрос_АП70", kDefaultRequest);
  s.catalogues[kAp70Exchange] = ReadCatalogue("каталог_АП70");
  s.catalogues[kAp70Disk] = ReadCatalogue("каталог_ДИСК");
  s.catalogues[kAp70Warnings] = ReadCatalogue("каталог_предупреждений");
  s.catalogues[kAp70Windows] = ReadCatalogue("каталог_окон");
  {
    char mask[41] = {};
    ProfileReadString(kSection, "прием_АП70", kDefaultReception, mask, sizeof mask);
    s.receptionMask = mask[0] ? mask : kDefaultReception;
    s.replyMarker = ReplyMarkerOf(s.receptionMask);
  }
  s.variant = ReadVariant();
  if (const char* text = ResourceText(kTextAp70MoveFailed).narrow) s.moveFailedText = text;
  if (const char* text = ResourceText(kTextAp70OpenFailed).narrow) s.openFailedText = text;
  Ap70AsoupConverter converter;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_state = std::move(s);
    converter = g_converter;
  }
  // The ASOUP variant's conversion table is read once, at this moment.
  if (Ap70CurrentVariant() == Ap70Variant::Asoup) {
    if (converter.load) converter.load();
    else LogError("Обмен АП70 (АСОУП): конвертор сообщений не подключён, файлы каталога не принимаются");
  }
}

Ap70AsoupConverter Ap70RuleFileConverter() {
  return {&AsoupConverterLoad, [](std::string& message) { return AsoupConverterApply(message) != 0; }};
}

void SetAp70AsoupConverter(const Ap70AsoupConverter& converter) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_converter = converter;
}

std::string Ap70CatalogueOf(int index) {
  std::lock_guard<std::mutex> guard(g_lock);
  return CatalogueOf(g_state, index);
}

Ap70Variant Ap70CurrentVariant() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_state.variant;
}

std::string Ap70Catalogue() { return Ap70CatalogueOf(kAp70Exchange); }

bool Ap70DeliverFile(const std::string& text, int /*messageKind*/, int requestFlag, const char* namePattern) {
  Ap70Variant variant;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (ExchangeCatalogue(g_state).empty()) return false;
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

std::string Ap70ReceptionMask() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_state.receptionMask;
}

std::string Ap70ReplyMarker() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_state.replyMarker;
}

bool Ap70TakeOldestFile(const std::string& mask, std::string& path) {
  return Ap70TakeOldestFile(kAp70Exchange, mask, path);
}

bool Ap70TakeOldestFile(int catalogue, const std::string& mask, std::string& path) {
  std::lock_guard<std::mutex> guard(g_lock);
  return TakeOldestLocked(g_state, catalogue, mask, path);
}

std::optional<std::string> Ap70ReadAndRemove(const std::string& path) {
  std::string text;
  switch (ReadWhole(path, text)) {
    case ReadResult::NotOpened: {
      std::string failText;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        failText = g_state.openFailedText;
      }
      Mprintf("%s: %s", failText.empty() ? "Ошибка обмена" : failText.c_str(), path.c_str());
      return std::nullopt;
    }
    case ReadResult::Short:
      // What was read is handed on; the file is taken again by a later call.
      return text;
    case ReadResult::TooLarge:
      MoveAside(path);
      return std::nullopt;
    case ReadResult::Read:
      break;
  }
  RemoveFile(path);
  return text;
}

std::optional<std::string> Ap70Exchange(std::string* name) {
  std::string path, marker;
  Ap70Variant variant;
  Ap70AsoupConverter converter;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    variant = g_state.variant;
    converter = g_converter;
    if (variant == Ap70Variant::None) return std::nullopt;
    // Without its converter the ASOUP variant's files stay in the catalogue.
    if (variant == Ap70Variant::Asoup && !converter.apply) return std::nullopt;
    // The ASOUP variant takes every file of the catalogue.
    const std::string mask = variant == Ap70Variant::Asoup ? std::string("*") : g_state.receptionMask;
    if (!TakeOldestLocked(g_state, kAp70Exchange, mask, path)) return std::nullopt;
    marker = g_state.replyMarker;
  }
  std::optional<std::string> text = TakeContents(path);
  if (!text) return std::nullopt;
  if (name) {
    std::string file = FileNameOf(path);
    const bool named = variant == Ap70Variant::Asoup || file.find(marker) != std::string::npos;
    *name = named ? std::move(file) : std::string();
  }
  if (variant == Ap70Variant::Asoup && !converter.apply(*text)) return std::nullopt;
  return text;
}

void Ap70RemoveDoneFile(std::string& name) {
  std::string folder;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string& catalogue = ExchangeCatalogue(g_state);
    if (!catalogue.empty()) folder = catalogue + SplitMask(g_state.receptionMask).first;
  }
  if (!folder.empty() && IsPlainName(name)) RemoveFile(folder + name);
  name.clear();
}

bool Ap70CheckCatalogue() {
  std::string catalogue;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    catalogue = ExchangeCatalogue(g_state);
    if (catalogue.empty()) return true;
    if (g_state.variant != Ap70Variant::Files) return false;
  }
  const int kind = CheckCatalogueKind(catalogue);
  std::lock_guard<std::mutex> guard(g_lock);
  if (kind != 0) g_state.errorKind = kind;
  else g_state.errorKind = 0;
  return kind == 0;
}

int Ap70CatalogueErrorKind() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_state.errorKind;
}

void ShowAP70_PathError() {
  int kind;
  std::string catalogue;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    kind = g_state.errorKind;
    catalogue = ExchangeCatalogue(g_state);
    if (catalogue.empty() || g_state.variant != Ap70Variant::Files || kind < 1 || kind > 5) return;
    g_state.errorKind = 0;
  }
  std::string format;
  if (kind == 2) {
    format = "Отсутствует каталог \n%s";
  } else {
    const uint32_t id = kind == 1 ? kTextAp70NoAccessOther : kTextAp70PathNotFound + uint32_t(kind - 3);
    if (const char* text = ResourceText(id).narrow) format = text;
  }
  // The pack's text names the catalogue where it has "%s"; it is never used
  // as a format.
  const size_t at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, catalogue);
  else format += catalogue;
  if (const char* tail = ResourceText(kTextAp70PathAdvice).narrow) format += tail;
  const char* caption = ResourceText(kTextAp70PathCaption).narrow;
  wl::MessageBeep(wl::MB_ICONERROR);
  wl::MessageBox(wl::kNoHandle, format.c_str(), caption ? caption : "",
                 wl::MB_OK | wl::MB_ICONERROR | wl::MB_TOPMOST | wl::MB_TASKMODAL);
}

bool Ap70DiskRequest(const std::string& source, const char* queryName) {
  std::vector<std::string> targets;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    const std::string& catalogue = g_state.catalogues[kAp70Disk];
    if (catalogue.empty()) return false;
    std::string& letters = g_state.requesterLetters;
    if (queryName) {
      const std::string name = queryName;
      if (!IsQueryName(name)) {
        LogError("Запрос программы ДИСК \"%s\": имя не годится, ответ не записан", name.c_str());
        return false;
      }
      const char letter = name.back();
      if (!IsRequesterLetter(letter))
        LogError("Запрос программы ДИСК \"%s\": последний знак имени не запомнен", name.c_str());
      else if (letters.find(letter) == std::string::npos && letters.size() < kRequesterLetters)
        letters += letter;
      targets.push_back(catalogue + kDiskAnswerPrefix + name.substr(6));
    } else {
      if (letters.empty()) return false;
      g_state.noticeCounter = (g_state.noticeCounter + 1) % 100;
      for (const char letter : letters) {
        char notice[32];
        std::snprintf(notice, sizeof notice, "anASDK%02u.qr%c", static_cast<unsigned>(g_state.noticeCounter),
                      letter);
        targets.push_back(catalogue + notice);
      }
    }
  }
  // A copy for every target but the last, which receives the source itself.
  bool delivered = true;
  for (size_t i = 0; i < targets.size(); ++i) {
    const bool done = CopyOrMoveExchangeFile(source, targets[i], i + 1 == targets.size());
    if (done) DebugTrace().Print("AP70: answer written " + FileNameOf(targets[i]));
    delivered = done && delivered;
  }
  return delivered;
}

bool Ap70SendDiskReply(const std::string& text, const char* queryName) {
  if (Ap70CatalogueOf(kAp70Disk).empty()) return false;
  const std::string temporary = WriteTemporary(text);
  if (temporary.empty()) return false;
  const bool delivered = Ap70DiskRequest(temporary, queryName);
  std::error_code ec;
  if (fs::exists(temporary, ec)) RemoveFile(temporary);
  return delivered;
}

namespace {

// Takes one file of catalogue 1..3 by `mask` (files variant only).
std::optional<std::string> TakeFrom(int catalogue, const char* mask, std::string* name) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_state.variant != Ap70Variant::Files) return std::nullopt;
    if (!TakeOldestLocked(g_state, catalogue, mask, path)) return std::nullopt;
  }
  if (name) *name = FileNameOf(path);
  std::optional<std::string> text = TakeContents(path);
  if (text) DebugTrace().Print("AP70: taken " + FileNameOf(path) + " (catalogue " + std::to_string(catalogue) + ")");
  return text;
}

}  // namespace

std::optional<std::string> Ap70TakeDiskQuery(std::string& name) {
  name.clear();
  std::optional<std::string> text = TakeFrom(kAp70Disk, "qrDISK*.da*", &name);
  if (!text) name.clear();
  return text;
}

std::optional<std::string> Ap70TakeWarningsXml() {
  std::string name;
  std::optional<std::string> text = TakeFrom(kAp70Warnings, "*.xml", &name);
  // A name beginning with "DEL_" is consumed and dropped unread.
  if (text && name.rfind("DEL_", 0) == 0) {
    DebugTrace().Print("AP70: " + name + " dropped unparsed");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> Ap70TakePossessionXml() { return TakeFrom(kAp70Windows, "*.xml", nullptr); }
