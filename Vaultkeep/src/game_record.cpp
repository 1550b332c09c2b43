/*
 * Loads, changes and passes on the data behind a game, and finds and deletes game folders.
 * ReadInfoBlock and ToInfoBlock carry the fixed values across as one flat block, while
 * LoadGameFixedDetails, LoadGameLists and LoadRecordDescription take theirs from the files in the
 * folder and need its paths set beforehand. Names and paths are held in an 8-bit code page and go
 * through DiskPath on the way to the file system. Deleting by GUID starts from OwnedGameFolders,
 * which accepts a folder only when the game.ini in it carries the same GUID.
 */
#include "game_record.h"

#include "ini_file.h"
#include "roles_text.h"

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>

namespace fs = std::filesystem;

namespace vaultkeep {
namespace {

// Fills the rest of the array with zeros, so no stale bytes travel with the block, and keeps the
// last byte zero: into char[8] a text of ten bytes goes as its first seven.
template <size_t N>
void PutText(char (&into)[N], const std::string& text) {
  std::memset(into, 0, N);
  std::memcpy(into, text.data(), std::min(text.size(), N - 1));
}

bool EndsWithNoCase(const std::string& name, std::string_view tail) {
  return name.size() >= tail.size() && plat::EqualNoCase1251(std::string_view(name).substr(name.size() - tail.size()), tail);
}

}  // namespace

GameInfoBlock ToInfoBlock(const GameRecord& r) {
  GameInfoBlock b{};
  b.guid = r.guid;
  PutText(b.name, r.name);
  PutText(b.folder, r.folder);
  PutText(b.descriptionFile, r.descriptionFile);
  PutText(b.compositionPath, r.compositionPath);
  PutText(b.groupName, r.groupName);
  PutText(b.savedStateFile, r.savedStateFile);
  b.speedUp = r.speedUp;
  b.rightsLoaded = r.rightsLoaded ? 1 : 0;
  b.polygonGuid = r.polygonGuid;
  b.lessonGuid = r.lessonGuid;
  b.savedGameId = r.savedGameId;
  return b;
}

// Reads the fields back to back, so the order here has to be that of GameInfoBlock, with no gaps
// between them; a field added to the block needs a line here and in ToInfoBlock. The result is
// true only if the reader stands at the end after the last field.
bool ReadInfoBlock(const void* bytes, size_t size, GameRecord& r) {
  qz::ByteReader in(bytes, size);
  r.guid = in.Record<GUID>();
  r.name = in.FixedText(sizeof GameInfoBlock::name);
  r.folder = in.FixedText(sizeof GameInfoBlock::folder);
  r.descriptionFile = in.FixedText(sizeof GameInfoBlock::descriptionFile);
  r.compositionPath = in.FixedText(sizeof GameInfoBlock::compositionPath);
  r.groupName = in.FixedText(sizeof GameInfoBlock::groupName);
  r.savedStateFile = in.FixedText(sizeof GameInfoBlock::savedStateFile);
  r.speedUp = in.I32();
  r.rightsLoaded = in.U8() != 0;
  r.polygonGuid = in.Record<GUID>();
  r.lessonGuid = in.Record<GUID>();
  r.savedGameId = in.I32();
  // Not part of the block, so it is derived from the folder again.
  r.dbMnsFolder = r.folder.empty() ? std::string() : BoundedPathJoin(r.folder, "DB_MNS");
  return in.AtEnd();
}

void LoadGameFixedDetails(GameRecord& r) {
  if (!r.Valid()) return;
  IniFile ini;
  ini.Load(r.descriptionFile);
  // The default holds when the file or the key is missing. A value that is present but not numeric
  // becomes 0 through atoi.
  r.speedUp = 1;
  const std::string speed = ini.Value("Описание", "Ускорение").value_or("");
  if (!speed.empty()) r.speedUp = std::atoi(speed.c_str());
  r.savedStateFile = PathExists(BoundedPathJoin(r.folder, "game.sav")) ? "game.sav" : "";
  r.dbMnsFolder = r.folder.empty() ? std::string() : BoundedPathJoin(r.folder, "DB_MNS");

  r.compositionPath.clear();
  if (PathExists(BoundedPathJoin(r.folder, "ambrin.ini"))) {
    std::error_code ec;
    // Uses the error_code forms, so an unreadable folder ends the search instead of throwing. The
    // first .mnc file met is taken, and directory order is not defined, so with several of them
    // the choice is open.
    for (fs::directory_iterator it(DiskPath(r.folder), ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code sec;
      if (!it->is_regular_file(sec)) continue;
      // The file system gives UTF-8, while the record and the comparison work with the 8-bit form.
      const std::string name = plat::FromUtf8(it->path().filename().string());
      if (EndsWithNoCase(name, ".mnc")) {
        r.compositionPath = BoundedPathJoin(r.folder, name);
        break;
      }
    }
  }
  r.groupName = ini.Value("Описание", "ГрупповоеИмя").value_or("");
  if (r.groupName.size() > 199) r.groupName.resize(199);

  r.polygonGuid = GUID{};
  IniFile areas;
  areas.Load(BoundedPathJoin(r.folder, "game_areas.dat"));
  // Only the first entry of the section counts, whatever its key is called. If it does not parse,
  // the polygon GUID stays null and GetCurrentPolygonGuid answers E_FAIL.
  if (const auto section = areas.Section("GUID"); section && !section->empty()) {
    GUID g{};
    if (ParseGuidText(section->front().value, g)) r.polygonGuid = g;
  }
}

void LoadGameLists(GameRecord& r) {
  // Cleared before the checks, so a record that cannot be loaded ends with empty lists and not
  // with those of an earlier load.
  r.stations.clear();
  r.areas.clear();
  r.roles.clear();
  r.rightsLoaded = false;
  if (!r.Valid() || r.folder.empty()) return;
  LoadStationsAndAreas(r, BoundedPathJoin(r.folder, "game_areas.dat"), BoundedPathJoin(r.folder, "esn_nam.xml"));
  r.rightsPath = BoundedPathJoin(r.folder, "right.ini");
  bool loaded = false;
  BuildPolygonRoles(r, r.rightsPath, loaded);
  // Rights that were read but produced no role count as not loaded; HaveUserRights reports this
  // flag.
  r.rightsLoaded = loaded && !r.roles.empty();
}

void LoadRecordDescription(IdentifiedRecord& r) {
  r.description.clear();
  if (r.descriptionFile.empty()) return;
  const std::string comment = IniRead(r.descriptionFile, "Описание", "Комментарий");
  std::string bytes;
  // The ini value names a file beside it, and only a plain name is followed, so the value cannot
  // lead out of the game folder.
  if (!comment.empty() && plat::IsPlainName(comment) &&
      plat::ReadWholeFile(DiskPath(BoundedPathJoin(r.folder, comment)), bytes)) {
    r.description.assign(bytes.begin(), bytes.end());
    r.description.push_back('\0');
  }
}

// Copies up to the first zero, at most room - 1 bytes. A positive len limits it further; zero or
// less means the length is unknown and the text must be terminated or fill the room. With room
// 100, len 500 reads at most 99 bytes and len 5 at most 5.
std::string BoundedText(const uint8_t* text, int32_t len, size_t room) {
  if (!text || room == 0) return {};
  const size_t limit = len > 0 ? std::min<size_t>(static_cast<size_t>(len), room - 1) : room - 1;
  const char* p = reinterpret_cast<const char*>(text);
  return std::string(p, strnlen(p, limit));
}

// The caller frees the copy with CoTaskMemFree. Empty text still gives a buffer of one zero byte,
// so null means only that the allocation failed.
uint8_t* TaskText(std::string_view text) {
  auto* copy = static_cast<uint8_t*>(CoTaskMemAlloc(text.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}

void SetRecordName(IdentifiedRecord& r, const uint8_t* name, int32_t len) {
  // The record and the ini file get the same shortened name, so a later load gives the same text.
  r.name = BoundedText(name, len, kNameRoom);
  IniWrite(r.descriptionFile, "Описание", "Название", r.name);
}

void SetRecordDescription(IdentifiedRecord& r, const uint8_t* descr, int32_t len) {
  // The text is kept with one terminating zero, as when read from its file;
  // the file itself holds the text without it.
  r.description.clear();
  std::string text;
  if (descr && len > 0) {
    const char* p = reinterpret_cast<const char*>(descr);
    text.assign(p, strnlen(p, static_cast<size_t>(len)));
    r.description.assign(text.begin(), text.end());
    r.description.push_back('\0');
  }
  // Null text or a length of 0 or less clears the description. Text that begins with a zero byte
  // does not: the description is then a single zero, which counts as present, and an empty file is
  // written.
  const bool has = !r.description.empty();
  const std::string comment = IniRead(r.descriptionFile, "Описание", "Комментарий");
  std::string target;
  // Only a plain name in the folder is ever written or deleted; a key that
  // names a path is replaced by the storage's own name.
  if (!comment.empty() && plat::IsPlainName(comment)) {
    target = BoundedPathJoin(r.folder, comment);
    if (!has) {
      std::error_code ec;
      // The file goes first and the key is blanked after it; a file that is already missing is no
      // obstacle.
      if (!target.empty()) fs::remove(DiskPath(target), ec);
      IniWrite(r.descriptionFile, "Описание", "Комментарий", "");
      return;
    }
  } else if (has) {
    IniWrite(r.descriptionFile, "Описание", "Комментарий", "comment.txt");
    if (r.folder.empty()) return;
    target = BoundedPathJoin(r.folder, "comment.txt");
  }
  if (has && !target.empty()) plat::WriteFileAtomic(DiskPath(target), text);
}

std::string AnsiToUtf8(std::string_view text) {
  return plat::ToUtf8(text, static_cast<plat::CodePage>(ConversionCodePage()));
}

std::string Utf8ToAnsi(std::string_view text) {
  return plat::FromUtf8(text, static_cast<plat::CodePage>(ConversionCodePage()));
}

uint32_t ParticipantValue(const uint8_t part[4]) { return qz::ByteReader(part, 4).U32(); }

std::string DottedAddress(uint32_t a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  return buf;
}

uint32_t ParseDottedAddress(std::string_view text) {
  uint32_t value = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0xFFFFFFFFu;
    uint32_t part = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      part = part * 10 + static_cast<uint32_t>(text[i] - '0');
      // The check runs on each digit, so part cannot overflow. A fourth digit is refused even when
      // the value is small, as in 0001.
      if (digits >= 3 || part > 255) return 0xFFFFFFFFu;
    }
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= text.size() || text[i] != '.') return 0xFFFFFFFFu;
      ++i;
    }
  }
  return i == text.size() ? value : 0xFFFFFFFFu;
}

std::string WindowStateFileName(uint32_t address) {
  // The in_addr value: the address in network byte order read as an int.
  const uint8_t bytes[4] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                            static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  int32_t inAddr = 0;
  std::memcpy(&inAddr, bytes, 4);
  return std::to_string(inAddr) + "_windowstate.ws";
}

GUID NewGuid() {
  uint8_t bytes[16];
  // A short or failed read is replaced as a whole by bytes from random_device.
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device rd;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rd());
  }
  GUID g{};
  std::memcpy(&g.Data1, bytes, 4);
  std::memcpy(&g.Data2, bytes + 4, 2);
  std::memcpy(&g.Data3, bytes + 6, 2);
  std::memcpy(g.Data4, bytes + 8, 8);
  // Marks the GUID as random, version 4, and the next line sets the standard variant: 0xABCD
  // becomes 0x4BCD, and a first byte 0xFF becomes 0xBF.
  g.Data3 = static_cast<uint16_t>((g.Data3 & 0x0FFF) | 0x4000);
  g.Data4[0] = static_cast<uint8_t>((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

namespace {
// Atomic because the clock may be replaced while another thread asks for the time; null means the
// system clock.
std::atomic<LocalClock> localClock{nullptr};
}

// Returns the clock set before, so a caller can put it back afterwards.
LocalClock SetLocalClock(LocalClock clock) { return localClock.exchange(clock); }

std::tm LocalNow() {
  if (LocalClock c = localClock.load()) return c();
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

// Monday 3 February 2025 at 14:05 gives "без названия (14:05 Пн 03:02:2025)".
std::string NewGameName(const std::tm& t) {
  static const char* const kDays[7] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
  char buf[64];
  std::snprintf(buf, sizeof buf, "без названия (%02d:%02d %s %02d:%02d:%02d)", t.tm_hour, t.tm_min,
                kDays[((t.tm_wday % 7) + 7) % 7], t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return buf;
}

// ---- folders of games ------------------------------------------------------

namespace {

// symlink_status looks at the entry itself, so a link to a folder is not taken for a folder;
// RealFile does the same for files.
bool RealFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(fs::symlink_status(DiskPath(path), ec)) && !ec;
}

bool RealFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::symlink_status(DiskPath(path), ec)) && !ec;
}

bool Gone(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(DiskPath(path), ec);
  // Only a definite "not found" counts. If the entry cannot be examined, the folder is taken to be
  // still there.
  return st.type() == fs::file_type::not_found;
}

}  // namespace

// Gives at most two paths, the folder under SAVE before CURRENT, both without a trailing slash;
// CleanUp relies on that form. A null GUID or an unknown storage root gives none.
std::vector<std::string> OwnedGameFolders(const GUID& guid) {
  std::vector<std::string> out;
  std::string root;
  if (IsNullGuid(guid) || !ReadStorageRoot(root)) return out;
  const std::string save = BoundedPathJoin(root, "SAVE");
  const std::string candidates[] = {RealFolder(save) ? BoundedPathJoin(save, GuidText(guid)) : std::string(),
                                    BoundedPathJoin(root, "CURRENT")};
  for (const std::string& folder : candidates) {
    if (!RealFolder(folder)) continue;
    const std::string ini = BoundedPathJoin(folder, "game.ini");
    GUID g{};
    // CURRENT is one place shared by different games, so its ini file has to name this game before
    // the folder is offered for deletion.
    if (RealFile(ini) && ReadIdentifier(ini, g) && g == guid) out.push_back(folder);
  }
  return out;
}

bool DeleteGameFolder(const GUID& guid) {
  const auto folders = OwnedGameFolders(guid);
  if (folders.empty()) return false;
  // Takes only the first match: a game present in both places loses its SAVE folder and keeps
  // CURRENT. RemoveGameFolders takes both.
  DeleteFolderTree(folders.front());
  return Gone(folders.front());
}

bool RemoveGameFolders(const GUID& guid) {
  bool any = false;
  for (const std::string& folder : OwnedGameFolders(guid)) {
    DeleteFolderTree(folder);
    // True if at least one folder is gone, even when another could not be removed.
    any = Gone(folder) || any;
  }
  return any;
}

bool DeleteStorageFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(DiskPath(folder), ec);
  // A folder that is already missing counts as deleted; any other error is a failure.
  if (ec) return ec == std::errc::no_such_file_or_directory;
  // For a link only the link itself is removed, and the folder it points to keeps its contents.
  if (fs::is_symlink(st)) return fs::remove(DiskPath(folder), ec) && !ec;
  DeleteFolderTree(folder);
  return Gone(folder);
}

}  // namespace vaultkeep
