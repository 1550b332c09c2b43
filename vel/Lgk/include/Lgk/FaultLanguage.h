#pragma once
// The fault description language: the translator of the template file and
// of the faults file into blanks for the fault manager, and the text
// utilities the system's description languages share.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "qzlib/parse_error.h"

class Heaven;
class StorageTemplate;

// ---- Text utilities ----
// Leading blanks (space, tab, line feed), everything from the first "//"
// and the trailing blanks removed; the same line.
std::string& StripLineCommentInPlace(std::string& line);
std::string SkipLineComment(std::string_view text);
bool IsBlankLine(std::string_view text);
// The words (separated by space, tab, line feed) joined with single spaces.
std::string NormaliseBlanks(std::string_view text);
// The first word must be all decimal digits (ParseError 8); a value beyond
// the int range is ParseError 8 as well.
int ParseNumber(std::string_view text);
// Seconds, minutes:seconds or hours:minutes:seconds (blanks allowed before
// the first number); seconds and minutes at most 59, at most three numbers
// (ParseError 11), a number that is not all digits ParseError 8. The cursor
// moves past the value.
int32_t ParseDuration(std::string_view& cursor);
// Every occurrence of the macro replaced by the value; nothing for an empty
// value.
void FaultLanguageReplace(std::string& text, std::string_view macro, std::string_view value);
// Every "<macro without its closing mark>[+|-duration]<closing mark>" replaced
// by the base time moved by the duration, as "%H:%M %d.%m.%Y" (local time).
// A bad sign (63) or a missing closing mark (64) ends the replacing;
// occurrences already replaced stay replaced.
void FaultLanguageSourceTime(std::string& text, std::string_view macro, time_t base);

// ---- The translator ----
// What the translator asks of the loaded model.
struct FaultLanguageWorld {
  int32_t gameTime = 0;    // the game clock's current time (calendar seconds)
  int32_t stationCount = 0;
  // The station object with the name key (the name and the character with
  // the station's number), along its redirection chain: its record address
  // (0 when none) and its type flags.
  std::function<int32_t(const std::string& key, int32_t& typeFlags)> findObject;
  std::function<bool(int32_t object)> isSwitch;
};
// The world of the loaded station composition and the game clock.
FaultLanguageWorld ModelFaultLanguageWorld();

// One error of a translation: the error with its line number set, and the
// line as it was read (empty when the error does not show its line).
struct FaultLanguageError {
  ParseError error;
  std::string line;
};
struct FaultLanguageReport {
  std::vector<FaultLanguageError> errors;
  std::vector<std::string> remarks;  // consistency warnings of the blocks
};

// Reads a template file (into the manager's template store) or a faults
// file (into the manager's faults, templates looked up in its store).
FaultLanguageReport TranslateFaultLanguage(std::istream& in, Heaven& manager, bool templateFile,
                                           const FaultLanguageWorld& world);

// The description of one template as the quick fault entry shows it: the
// lines of the named template's block of a template file, each accepted
// item as one line (its keywords, the class, each type, the comment's
// first line, every behaviour and repair line as cleaned; no criteria).
// Empty when the file has no such template or cannot be opened. Errors of
// the file are not reported again.
std::vector<std::string> ExtractFaultTemplate(std::istream& in, const std::string& name,
                                              const FaultLanguageWorld& world);
std::vector<std::string> ExtractFaultTemplateFile(const std::filesystem::path& file, const std::string& name);

// The aliases of the templates, in store order: `aliasOf` gives a
// template's alias (empty for none). An alias already a name or alias of a
// template stops the processing; the message of that, or empty.
std::string ApplyTemplateAliases(StorageTemplate& templates,
                                 const std::function<std::string(const std::string& name)>& aliasOf);

// The message of an error of the file, for the error log and the box.
std::string FaultLanguageErrorText(const std::string& file, const FaultLanguageError& e);

// Reads a description file with the loaded model's world and reports its
// errors (the error log, and one box for the whole file); the count of its
// errors. A file that cannot be opened is skipped silently. In template mode
// the template store also gets the templates the simulation raises its
// faults by, as bare templates, when the file did not define them.
int FaultLanguageReader(const std::filesystem::path& file, Heaven* manager, bool templateMode,
                        const std::string& name);
