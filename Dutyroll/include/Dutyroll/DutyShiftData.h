#pragma once
// The duty data: the dispatchers who have been on duty and, for every
// station, its duty officers, each list most recent first (the first entry
// is the one on duty now), and the duty file that keeps them between runs
// (layout in Dutyroll/README.md). Names are 1251 text.
#include "qzlib/ByteImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dutyroll {

struct CDutyPerson {
  int32_t id = 0;  // positive; only gives new entries distinct numbers
  std::string name;
  bool operator==(const CDutyPerson&) const = default;
};

// One list of people (the dispatchers, or one station's officers) with the
// operations the registration dialog uses.
class CDutyPersonList {
 public:
  const std::vector<CDutyPerson>& Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }
  const CDutyPerson& Front() const { return entries_.front(); }

  void Append(CDutyPerson person) { entries_.push_back(std::move(person)); }
  // The entry named `name` (exact, case-sensitive) put first; false when
  // there is none.
  bool MoveToFront(std::string_view name);
  // A new entry with the next free id put first.
  void AddAtFront(std::string_view name);
  // MoveToFront, else AddAtFront.
  void AddOrSelect(std::string_view name);
  // The first entry's name becomes `name` (nothing for an empty list).
  void RenameFront(std::string_view name);
  // The entry named `name` removed; false when there is none.
  bool Remove(std::string_view name);
  // The last entry taken out and put first (lists of fewer than two stay).
  void Rotate();
  // The smallest positive id no entry carries.
  int32_t NextFreeId() const;

 private:
  std::vector<CDutyPerson> entries_;
};

struct CDutyStation {
  int32_t esr = 0;
  std::string name;
  CDutyPersonList officers;
};

class CDutyShiftData {
 public:
  // The settings file whose section "Файлы" key "Relief" names the duty file.
  void SetSettingsPath(std::filesystem::path path) { settingsPath_ = std::move(path); }
  const std::filesystem::path& SettingsPath() const { return settingsPath_; }
  // The duty file the settings name now; empty when there is none.
  std::filesystem::path DutyFilePath() const;

  // A dispatcher given by the caller that the registration makes current.
  std::string imposedDispatcher;
  CDutyPersonList dispatchers;
  std::vector<CDutyStation> stations;

  CDutyStation* FindStation(int32_t esr);
  const CDutyStation* FindStation(int32_t esr) const;

  // Reads the duty file into the data (see Serialize); creates an empty
  // file when there is none. Always succeeds as far as the caller is
  // concerned: a file that cannot be opened or read adds nothing.
  void Load(bool merge);
  // Writes the whole data as the new duty file (a temporary file beside it
  // renamed into place, so that no stale tail of a longer old file stays).
  // False when it cannot be written; the old file is then as it was.
  bool Save() const;

  // Reading: the dispatchers are appended after those held; a station of the
  // file whose ESR code is held takes the file's code and name and gets the
  // file's officers appended; an unknown one is appended with `merge` and
  // dropped without. A header other than "Dutyroll" adds nothing; input that
  // ends early or is malformed ends the reading, keeping every whole record
  // read before.
  void Serialize(qz::ByteReader& in, bool merge);
  void Serialize(qz::ByteWriter& out) const;

 private:
  std::filesystem::path settingsPath_;
};

// The message shown when the duty file cannot be written.
inline constexpr const char* kDutyFileSaveFailed = "Ошибка доступа к файлу дежурной смены.\nДанные сохнанены не будут.";

// The archive encodings of the duty file.
void WriteArchiveCount(qz::ByteWriter& out, uint32_t count);
void WriteArchiveString(qz::ByteWriter& out, std::string_view text);
uint32_t ReadArchiveCount(qz::ByteReader& in);
// A narrow string, or a wide one (marked by FF FE FF) converted to 1251.
// The length is checked against what is left before anything is taken;
// a short input marks the reader bad and gives an empty text.
std::string ReadArchiveString(qz::ByteReader& in);

// The surname with initials: the first word; then " ", the second word's
// first letter and "."; then the third word's first letter and "."; later
// words are dropped. Only the first 255 bytes count. Words are separated by
// blanks. False for a text without words.
bool SurnameWithInitials(std::string_view name, std::string& out);

}  // namespace dutyroll
