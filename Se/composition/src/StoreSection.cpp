// Opening the record store from the composition's record-store section.
#include "StoreSection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "qzlib/GameSlots.h"
#include "wl/msgbox.h"
#include "wl/window.h"

namespace {

// What this file keeps of the game in hand.
struct StoreSectionGame {
  bool storeMadeEmpty = false;
};
constinit const GameSlot<StoreSectionGame> kStoreSectionGameSlot("store section");
StoreSectionGame& Game() { return *kStoreSectionGameSlot; }

constexpr size_t kCopyBuffer = 64 * 1024;

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The next embedded file's name when the stream holds one: a name of at
// most 16 bytes with its NUL that contains a '.'. Otherwise the stream stays
// where it was.
bool NextStoreFileName(CompositionStream& stream, std::string& name) {
  const PackStream mark = stream.Mark();
  name.clear();
  char c = 0;
  while (name.size() < kMaxStoreFileName && stream.Read(&c, 1) == 1 && c != '\0') name += c;
  if (c != '\0' || name.find('.') == std::string::npos) {
    stream.Reset(mark);
    return false;
  }
  return true;
}

// Copies `length` bytes of the stream into a new file (or past it when
// `into` is empty).
void CopyStoreFile(CompositionStream& stream, const std::filesystem::path& into, uint32_t length) {
  int fd = -1;
  if (!into.empty()) {
    fd = ::open(into.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      SystemFailureText(("Не создать файл " + plat::FromUtf8(into.string()) + " (" + std::strerror(errno) + ")").c_str());
  }
  std::string buffer(std::min<size_t>(length, kCopyBuffer), '\0');
  uint32_t left = length;
  while (left > 0) {
    const size_t piece = std::min<size_t>(left, buffer.size());
    if (!stream.ReadExact(buffer.data(), piece)) {
      if (fd >= 0) ::close(fd);
      StopDamaged(stream, "встроенный файл неполон");
    }
    for (size_t done = 0; fd >= 0 && done < piece;) {
      const ssize_t w = ::write(fd, buffer.data() + done, piece - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        const std::string why = w < 0 ? std::strerror(errno) : "нет места";
        ::close(fd);
        SystemFailureText(("Ошибка записи файла " + plat::FromUtf8(into.string()) + " (" + why + ")").c_str());
      }
      done += static_cast<size_t>(w);
    }
    left -= static_cast<uint32_t>(piece);
  }
  if (fd >= 0 && ::close(fd) != 0)
    SystemFailureText(("Ошибка записи файла " + plat::FromUtf8(into.string()) + " (" + std::strerror(errno) + ")").c_str());
}

void ExtractStoreFiles(CompositionStream& stream, const std::filesystem::path& folder) {
  const bool keepFiles = RestoringSavedData();
  std::string name;
  while (NextStoreFileName(stream, name)) {
    if (!IsStoreFileName(name))
      StopDamaged(stream, "недопустимое имя встроенного файла \"" + name + "\"");
    uint8_t lengthBytes[4];
    if (!stream.ReadExact(lengthBytes, sizeof lengthBytes)) StopDamaged(stream, "нет длины файла " + name);
    qz::ByteReader r(lengthBytes, sizeof lengthBytes);
    const uint32_t length = r.U32();
    if (!stream.CanHold(length, 1)) StopDamaged(stream, "файл " + name + " длиннее композиции");
    // The program's own dictionary stays: one carried in the file is read past.
    const bool dictionary = Lower(name) == "db_mns.dbd";
    CopyStoreFile(stream, keepFiles || dictionary ? std::filesystem::path() : folder / Lower(name), length);
  }
}

}  // namespace

namespace {

// The folder of the restored game's game-state file; empty when no game is
// being restored.
std::filesystem::path SavedGameFolder(std::string* named = nullptr) {
  char value[260] = {};
  ProfileReadPath("вводные", "СохрДанные", "", value, sizeof value, false);
  if (named) *named = value;
  if (value[0] == '\0') return {};
  return std::filesystem::path(plat::ToUtf8(value)).parent_path();
}

}  // namespace

bool TakeSavedStoreFiles(const std::filesystem::path& folder) {
  const std::filesystem::path saved = SavedGameFolder();
  if (saved.empty()) return false;
  // A saved game is its game-state file with the store's files beside it:
  // the file alone names addresses of a store that is not there.
  std::error_code present;
  if (!std::filesystem::exists(saved / "db_mns.000", present)) return false;
  bool all = true;
  for (int n = 0; n <= 9; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "db_mns.%03d", n);
    std::error_code ec;
    const std::filesystem::path from = saved / name, to = folder / name;
    // What the saved game lacks is not taken from an earlier game either.
    if (!std::filesystem::exists(from, ec)) {
      std::filesystem::remove(to, ec);
      continue;
    }
    // A game folder that is the store folder holds the saved files already.
    if (std::filesystem::equivalent(from, to, ec)) continue;
    ec.clear();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) all = false;
  }
  return all;
}

bool RestoringSavedData() {
  char value[260] = {};
  ProfileReadString("вводные", "СохрДанные", "", value, sizeof value);
  return value[0] != '\0';
}

bool IsStoreFileName(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower.size() != 10 || lower.compare(0, 7, "db_mns.") != 0) return false;
  if (lower.compare(7, 3, "dbd") == 0) return true;
  return std::isdigit(static_cast<unsigned char>(lower[7])) && std::isdigit(static_cast<unsigned char>(lower[8])) &&
         std::isdigit(static_cast<unsigned char>(lower[9]));
}

bool RecordStoreInitialisedEmpty() { return Game().storeMadeEmpty; }

namespace {

// The start cannot restore the game on the store it has: the reason in a box
// (none in a run without an operator), the error log and on stderr, and the
// start ends with a non-zero status.
[[noreturn]] void StopWithoutSavedStore(const std::filesystem::path& folder) {
  std::string named;
  const std::filesystem::path saved = SavedGameFolder(&named);
  std::error_code present;
  const std::string text =
      std::filesystem::exists(saved / "db_mns.000", present)
          ? "Не скопированы файлы базы данных сохраненной игры в папку '" + plat::FromUtf8(folder.string()) + "'"
          : "Для сохранённой игры нет файлов базы станции рядом с " + named;
  if (!IsUnattendedRun()) {
    wl::TApplication* app = wl::AppObjectForTables();
    wl::TWindow* main = app ? app->GetMainWindow() : nullptr;
    wl::MessageBox(main ? main->GetHandle() : wl::kNoHandle, text.c_str(), "Восстановление игры",
                   wl::MB_OK | wl::MB_ICONERROR);
  }
  EndUnattendedStart(text);
}

}  // namespace

bool OpenRecordStore(CompositionStream& stream, StationRecord& station, const std::filesystem::path& folder) {
  recstore::PrepareStoreDictionary(folder);
  const uint64_t size = static_cast<uint64_t>(station.Columns) * static_cast<uint64_t>(station.Rows);
  try {
    station.ObjectGrid.assign(size, 0xFF);
  } catch (const std::bad_alloc&) {
    SystemFailureText("Мало оперативной памяти.");
  }
  char version[sizeof kObjectTableVersion];
  if (!stream.ReadExact(version, sizeof version) || std::memcmp(version, kObjectTableVersion, sizeof version) != 0)
    SystemFailureText("не читается версия таблицы объектов");
  bool initialise = false;
  if (stream.CanHold(size, 1) && stream.ReadExact(station.ObjectGrid.data(), station.ObjectGrid.size())) {
    ExtractStoreFiles(stream, folder);
    // A restored game's store is the one saved with it, which lies beside
    // its game-state file.
    if (RestoringSavedData() && !TakeSavedStoreFiles(folder)) StopWithoutSavedStore(folder);
  } else {
    initialise = true;
  }
  recstore::OpenStoreFiles(folder, initialise);
  if (initialise) std::fill(station.ObjectGrid.begin(), station.ObjectGrid.end(), 0xFF);
  Game().storeMadeEmpty = initialise;
  return initialise;
}

std::filesystem::path ClaimRecordStoreFolder() {
  char value[260] = {};
  ProfileReadPath("пути", "ВремФайлы", "", value, sizeof value, false);
  const std::filesystem::path folder = recstore::StoreFolderFromSetting(plat::ToUtf8(value));
  // The folder exists before its lock is named, so that every spelling of it
  // (links on the way included) names the same lock. Without a setting it is
  // the user's own folder in the system's temporary folder.
  if (value[0] == '\0') {
    if (std::string why = recstore::PreparePrivateFolder(folder); !why.empty())
      SystemFailureFmt("Ошибка при доступе к временным файлам в папке '%s' (%s)", plat::FromUtf8(folder.string()), why);
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool claimed = false;
  try {
    claimed = recstore::LockStoreFolder(folder);
  } catch (const std::system_error& e) {
    SystemFailureFmt("Ошибка при доступе к временным файлам в папке '%s' (%s)", plat::FromUtf8(folder.string()),
                     std::string(e.what()));
  }
  if (!claimed) SystemFailureText("Программа уже запущена (захвачены файлы базы данных)");
  return folder;
}
