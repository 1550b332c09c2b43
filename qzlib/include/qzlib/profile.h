#pragma once
// The main settings file (INI form, Windows-1251 bytes) and the three
// remembered paths: the settings file, the station composition file and the
// program file.
//
// Paths are absolute Linux paths in the program's narrow form (1251 text;
// converted to UTF-8 for the file system). Folders come with or without a
// trailing '/'. The folder macros "<inipath>", "<exepath>" and "<mncpath>"
// in path values stand for the three folders.
//
// Section and key names match without regard to case (Cyrillic included);
// of duplicated names the first wins, but the first read after the settings
// file is set validates the whole file and stops the program when names are
// duplicated or differ only in case. Values are trimmed and lose one pair of
// enclosing quotes.
//
// The layer takes no lock: settings are read on the GUI thread.
//
// Encodings: a settings file is read as Windows-1251, or as UTF-8 when it
// begins with the UTF-8 byte-order mark or is valid UTF-8 as a whole with at
// least one multi-byte sequence (text in 1251 is practically never valid
// UTF-8). UTF-8 is converted to 1251 before the INI engine sees it, for the
// reads and for the whole-file check alike; a character that 1251 lacks reads
// as '?' and its line is reported in serious.err. Writes keep the file's own
// encoding (and its mark). A file that is neither (UTF-16, a mark followed by
// text that is not UTF-8, zero bytes) stops the program at the whole-file
// check, with a message naming the file.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The setters clear their record, make the path absolute and keep it when it
// names an existing file that is not a folder; otherwise they return false
// and the record stays empty. A path that cannot be made absolute (or is
// longer than the system allows) stops the program.
// Setting the settings file makes the next read validate it again.
bool ProfileSetFile(const char* path);
// Counts the calls of ProfileSetFile: what was read of the settings at one
// count holds until the next.
uint64_t ProfileGeneration();
bool SetMncFolder(const char* path);
bool SetProgramPath(const char* path);

std::string ProfileFilePath();
std::string IniFolder(bool withSlash);
// The composition file's full path, and its folder with a trailing '/'.
std::string MncFolder();
std::string MncDir();
std::string ProgramFilePath();
std::string ProgramFolder(bool withSlash);
// "Mnc \"<path>\" " followed by the file's local last-write time and size as
// "dd/mm/yyyy  h:mm:ss [size]", or by nothing when the file is missing.
std::string MncFolderListing();

// The whole-file check of the bytes of a settings file: the findings, one
// block of lines each, or "" when there are none. A file in neither encoding
// the layer reads (UTF-16, a NUL byte, no UTF-8 after the UTF-8 mark) has
// that one finding; otherwise the findings are the repeated sections or keys
// and the names that differ only in case, in the decoded text. The first
// read after the settings file is set stops the program exactly when there
// are findings.
std::string SettingsFileFindings(const std::string& bytes);

// Reads a value (or, with a null key, the key names of the section; with a
// null section, all section names: each name ends with a NUL and the list
// with one more). Returns the characters stored without the final NUL:
// size - 1 when a value was cut, size - 2 when a list was cut. A null default
// is the empty text. Reading before a settings file is set stops the program.
//
// A cut value is reported in serious.err ("Слишком мал буфер чтения из
// ini-файла [s] k= ... ") at the next read, unless that read is of the same
// section and key (the caller retrying with a larger buffer).
int ProfileReadString(const char* section, const char* key, const char* defaultValue, char* buffer, int size);
// True for values beginning with "вкл", "да", "on" or "yes" in any case, or
// with a non-zero integer; an empty value gives the default.
bool ProfileReadBool(const char* section, const char* key, bool defaultValue);
// The value's leading integer. An empty value and a stored 0 give the
// default: settings files rely on 0 meaning "use the default".
int ProfileReadInt(const char* section, const char* key, int defaultValue);
bool ProfileHasValue(const char* section, const char* key);
// A path value with its folder macros expanded, '\' read as '/', and with
// `addSlash` a trailing '/' when there is room. Returns the count of the
// value as stored plus one when a '/' was added.
// A value with a drive letter ("X:\..." or "X:/...", settings of a Windows
// installation) names no folder of this machine: it stops the program with a
// message naming the section, the key and the value, before anyone can
// create a folder from it.
int ProfileReadPath(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
                    bool addSlash);
// Comma-separated integers; empty pieces are skipped, a piece that is no
// number gives 0.
std::vector<int32_t> ProfileReadList(const char* section, const char* key);
// Section names (null section) or the key names of a section.
std::vector<std::string> ProfileListNames(const char* section);

// Replace the key's value, or add the key (and its section) when missing;
// every other byte of the file stays as it was (qzlib/IniText.h, settings
// file rules). False when the file cannot be written, when a text holds a
// line break (it would split the line), a section name holds ']', or the key
// would read back as another line (empty, "[...", ";...", holding '=').
bool ProfileWriteString(const char* section, const char* key, const char* value);
bool ProfileWriteInt(const char* section, const char* key, int value);
// Removes the key's line; false when it is missing or the file cannot be
// written.
bool ProfileDeleteKey(const char* section, const char* key);
// Replace the entries of a whole section (or add it) by these, with the same
// rules and refusals as ProfileWriteString; nothing changes when refused.
bool ProfileReplaceSection(const char* section, const std::vector<std::pair<std::string, std::string>>& entries);

// The encoding rules above on the bytes of a settings file (the settings
// layer's own reading; public for its tests and its fuzz harness).
enum class SettingsEncoding { Cp1251, Utf8, Utf8Bom };
struct SettingsText {
  SettingsEncoding encoding = SettingsEncoding::Cp1251;
  std::string text;  // 1251, without the mark
  // Not empty: the bytes are neither 1251 nor UTF-8, and why (1251 text).
  std::string problem;
  // Lines (from 1) holding characters that 1251 lacks: '?' in `text`.
  std::vector<int> lossyLines;
};
SettingsText DecodeSettingsText(std::string_view bytes);
// A 1251 text in that encoding (with the mark for Utf8Bom).
std::string EncodeSettingsText(std::string_view text, SettingsEncoding encoding);
