#pragma once
// The warnings file: the warnings in force saved to a train-graph file that
// holds only its header and warnings section ("warning.wrn" in the black-box
// folder by default), and a file's warnings put in place of those in force.
// Layout: vel/Dspr/README.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "Hem/HemGlobal.h"

namespace wl {
class TWindow;
}

inline constexpr size_t kWarningFileCommentLimit = 65536;

// "<[пути] ЧерныйЯщик>/warning.wrn".
std::string WarningFilePath();

// The file's bytes for the table in table order.
std::string WarningsFileBytes();
// One warning as a file holds it: the record (its Comment bytes no meaning)
// and its text.
struct WarningFileRecord {
  WarningRecord record{};
  bool hasText = false;
  std::string text;
};
// Reads a whole file: the header of a train-graph file of version 0, the
// count (bounded by the bytes left) and the records with their texts (each
// at most kWarningFileCommentLimit bytes); records of no warning type are
// skipped with a log line. False with the reason when the file is damaged.
bool ReadWarningsFileBytes(std::string_view bytes, std::vector<WarningFileRecord>& out, std::string& reason);

// The table's warnings as a train-graph file's warnings section holds them
// (a record's Comment bytes 1 when its text follows), in table order.
std::vector<THemGlobal::RestoredWarning> WarningsTableForFile();
// Applies a file's records as new warnings: train warnings, graph marks and
// automatic marks (Flags 0x8000) not started yet are left out, a station
// restriction's object is found again by its name; each gets a new Id, a
// refused one's text is released.
void ApplyWarningFileRecords(std::vector<WarningFileRecord>& records);

// Writes the table to the file; false with the system's reason.
bool SaveWarningsFileTo(const std::string& path, std::string& reason);
// Reads the file whole, and only when it is good cancels the warnings in
// force and applies its own (a new Id each; train warnings are not
// restored, nor graph marks or automatic marks from the future; a station
// restriction's object is found again by its name). False with the reason
// when the file cannot be read or is damaged: the table then is as it was.
bool LoadWarningsFileFrom(const std::string& path, std::string& reason);

// The menu commands: the save command writes the warnings in force to a
// file chosen in a save dialog, the open command puts a chosen file's
// warnings in place of those in force (parent: the dialogs' owner, or none).
// A file that cannot be written, read or recognised is reported in a box.
void SaveWarningsFile(wl::TWindow* parent);
void LoadWarningsFile(wl::TWindow* parent);

// Empties the table as an operator's cancellation of each would; an entry
// the cancellation does not remove is removed directly.
void CancelAllWarnings();
