#pragma once
// The train-graph file (".hem", vel/Hem/README.md): its header and
// versions, the writer of the whole graph and its restore, and the names
// and folders of the graph files (the shift file, the working copy
// "worksave.hem" and the server copy).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"

namespace qz {
class ByteReader;
class ByteWriter;
}  // namespace qz
class THemGlobal;

inline constexpr char kHemFileTag[] = "QZ HEM ";
inline constexpr char kHemBuildText[] = "5.2 build 1214";
inline constexpr size_t kHemHeaderSize = 24;

// The three numbers of a build text ("5.2 build 1214": 5, 2, 1214); all 0
// unless the three digit runs are there.
struct HemBuild {
  uint32_t major = 0, minor = 0, build = 0;
  friend auto operator<=>(const HemBuild&, const HemBuild&) = default;
};
HemBuild HemBuildNumber(const char* text);

void HemWriteFileHeader(qz::ByteWriter& out);
// The version (0 or an old numbered one), or -1 when the tag or version
// cannot be read or the build text of a version-0 file has no zero byte
// within 78 bytes; the build text comes back in `buildText`.
int32_t HemReadFileHeader(qz::ByteReader& in, std::string& buildText);
bool HemIsFileVersionSupported(int32_t version, const HemBuild& build);
// The size of a station row in a file of the version: 34, 62 or 86.
size_t HemOldStationRowSize(int32_t version);
// One thread record or event of a file of the version; false on a short
// read or a record whose counts are negative.
bool HemReadThreadRecord(qz::ByteReader& in, int32_t version, const HemBuild& build, HemThreadRecord& out);
bool HemReadEvent(qz::ByteReader& in, int32_t version, const HemBuild& build, HemEvent& out);
// A text block: its length and its bytes. A length of 0xFFFFFFFF or more is
// refused before anything is written (false, logged).
bool HemWriteBlock(qz::ByteWriter& out, std::string_view block);

// The warnings block: the count, then each warning's 97-byte record and,
// when it has one, its text block (the record's field at 70 says so: 1 or
// 0, never an address). Answers the bytes written.
size_t HemSaveWarnings(qz::ByteWriter& out, const std::vector<THemGlobal::RestoredWarning>& warnings);

// What one restore does besides the file's bytes.
struct HemRestoreOptions {
  time_t now = 0;
  bool full = true;       // "ВосстановлениеПолногоГИД"
  bool analysis = false;  // "АнализГИД"
  bool savedGame = false;  // a saved game is continued: threads keep their units
};
enum class HemRestoreStatus { Empty, Restored, BadVersion, Damaged };
struct HemRestoreResult {
  HemRestoreStatus status = HemRestoreStatus::Empty;
  std::string message;  // why the file was refused
  int32_t threads = 0;  // threads of vReal restored
};
// Restores vReal, the warnings and vASOUP of `graph` from the bytes of a
// graph file. A refused or damaged file leaves both vectors empty.
HemRestoreResult HemRestoreFromBytes(THemGlobal& graph, std::string_view bytes, const HemRestoreOptions& options);

// The shift file of game time `t`: "%y%m%d%H.hem" of the shift start (06:00
// for 07:00..18:59, else 18:00, the day before for 00:00..06:59).
std::string HemShiftFileName(time_t t);
// The start of the shift of game time `t` (as the shift file names it).
time_t HemShiftStart(time_t t);
// The graph file of a type: 0 the shift file, 1 the working copy, 2 the
// server copy ([пути] "ВыводНаСервер"); none when it is switched off.
enum HemGraphFile : int { kHemShiftFile = 0, kHemWorkCopy = 1, kHemServerCopy = 2 };
std::optional<std::string> HemGraphFilePath(int type, time_t now);
// The working copy's path whatever "СохранениеГИД" says: the restore reads it.
std::string HemWorkCopyPath();
inline constexpr char kHemWorkCopyName[] = "worksave.hem";
// The suffix of a working copy that the restore refused and put aside.
inline constexpr char kHemRefusedSuffix[] = ".bad";
// The least game time between two timed saves.
inline constexpr time_t kHemSaveInterval = 600;
