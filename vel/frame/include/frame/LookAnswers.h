#pragma once
// The texts the archive viewers exchange with the archive keeper: the
// request files, the range and list answers, and the labels of the
// archived graph shifts. Times are local.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// "%d.%m.%y %H:%M" and "%d.%m.%y %H:%M:%S" of a local moment.
std::string LookMinuteText(time_t t);
std::string LookSecondText(time_t t);
// "%H:%M %d.%m.%y\n" of a local moment.
std::string LookStampText(time_t t);
// The texts of the request files.
std::string RangeRequestText(const char* kind);  // "GET_BBX" or "GET_HEM", then "/I"
std::string PieceRequestText(time_t from, time_t to);
std::string ArchiveRequestText(const std::string& fileName);
// The range answer: the last 17 characters of line 2 and of line 3, each a
// time of day and a date; -1 for what cannot be read.
void ReadRangeAnswer(const std::string& bytes, time_t& first, time_t& last);
// The archive names of a list answer up to its first empty line, without
// "worksave.hem"; a name that is not bare (a separator, "..", a control
// character) is left out with a log line.
std::vector<std::string> ReadArchiveList(const std::string& bytes);
// The label of an archive by its first eight digits YYMMDDHH ("ночная
// (20-08) 12.05.08"), and the shift's start; nothing when the digits form
// no real date.
std::optional<std::string> ArchiveLabel(const std::string& name, time_t* start = nullptr);
// The shift's end (12 hours after its start) read back from a label.
std::optional<time_t> ArchiveShiftEnd(const std::string& label);
// The most of an answer file that is read.
inline constexpr size_t kLookAnswerLimit = 65536;
