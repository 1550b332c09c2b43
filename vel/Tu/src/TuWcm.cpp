/*
 * Loads the command-window descriptions of a folder into the TuSystem and checks them against its
 * station tables. LoadWcmFiles gives the parser a TuWcmStations that looks into the same system,
 * so the station tables must be filled before. The messages of all kinds go to one error file,
 * which is removed again when there are none.
 */
#include "Tu/TuWcm.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Se/StationIdentity.h"
#include "Tu/TuSystem.h"
#include "qzlib/error.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {
// A description file is a few kilobytes; anything far larger is no such file.
constexpr std::uintmax_t kMaxWcmBytes = 4u << 20;
}  // namespace

int32_t TuWcmStations::StationNumber(const std::string& name) const {
  return StationIndexByCode(StationCodeByName(name.c_str()));
}

bool TuWcmStations::HasTelecontrol(int32_t station) const { return FindStationEntry(system_, station).station != 0; }

bool TuWcmStations::HasCommand(int32_t station, int32_t number) const {
  const TuStationEntry entry = FindStationEntry(system_, station);
  TuCommand out{};
  return entry.station != 0 && number >= 0 && FindTuCommand(number, out, system_.Commands(entry)) == 1;
}

// The first line gives the place, the second the message with its detail and, in brackets, the
// other line concerned. Line numbers of 0 are left out.
std::string WcmMessageRecord(const std::string& file, const WcmMessage& message) {
  std::string record;
  if (file.empty()) {
    record = "\n";
  } else {
    record = "Файл " + file;
    // The word is written with a Latin c, as the files have always had it.
    if (message.line > 0) record += " cтрока " + std::to_string(message.line);
    record += ".\n";
  }
  record += ResourceText(message.id).narrow;
  if (!message.detail.empty()) record += ": " + message.detail;
  if (message.otherLine > 0) record += " (" + std::to_string(message.otherLine) + ")";
  return record + "\n";
}

int LoadWcmFiles(TuSystem& system, const std::string& folder) {
  const fs::path errorPath = fs::path(folder) / "tu_file.err";
  std::ofstream errors(errorPath, std::ios::binary | std::ios::trunc);
  const WcmWords words = ProgramWcmWords();
  const TuWcmStations stations(system);
  int count = 0;
  // This order is also the order of messages in the error file. Each slot is emptied before its
  // file is looked for, so a missing or oversized file leaves no windows of an earlier load.
  for (int kind : {5, 4, 1, 2, 3}) {
    system.windows[size_t(kind)].clear();
    system.windowKindLoaded[size_t(kind)] = false;
    const fs::path path = fs::path(folder) / WcmFileName(kind);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) continue;  // no file of this kind
    std::string bytes;
    if (size <= kMaxWcmBytes) {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
      // Goes to the log alone and does not add to the returned count.
      LogError("Файл %s слишком велик для описания окон команд: %ju байт", path.string().c_str(), size);
      continue;
    }
    WcmFile file = ParseWcmFile(bytes, words, stations);
    for (const WcmMessage& m : file.messages) errors << WcmMessageRecord(WcmFileName(kind), m);
    count += int(file.messages.size());
    system.windows[size_t(kind)] = std::move(file.windows);
    // Set even when the file gave messages; its good windows are kept.
    system.windowKindLoaded[size_t(kind)] = true;
  }
  // Closed first so that the file can be removed or read by others.
  errors.close();
  std::error_code ec;
  if (count == 0) fs::remove(errorPath, ec);
  else LogError("Ошибки в файлах описания окон команд ТУ (%d), см. %s", count, errorPath.string().c_str());
  return count;
}
