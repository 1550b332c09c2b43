#pragma once
// The converter of ASOUP texts that arrive by the file exchange's ASOUP
// variant in another layout than the message language expects: an ordered
// table of rules, each a pattern that recognises a kind of message and a
// list of positional copies and literal characters that build the new text.
// The rule file and the table's byte form are laid out in README.md.
//
// The table is one per game (a game slot): built when the exchange variant
// starts (AsoupConverterLoad) and kept until the game ends; the exchange's
// thread applies it while the GUI thread may load it, so both are guarded.
#include <cstdint>
#include <string>
#include <string_view>

// Target and source positions of a rule file beyond this are ignored: no
// message comes near it, and the output buffer is sized by the largest
// target.
constexpr int32_t kAsoupConverterMaxPosition = 65536;
// A literal character is told from a source position by this bit alone.
constexpr uint32_t kAsoupConverterLiteral = 0x80000000u;

// Builds the table's bytes from the text of a rule file (any bytes).
std::string BuildAsoupConversionTable(std::string_view fileText);
// Applies `table` (as built above, or any bytes: a damaged block ends the
// search) to the text `message`: 1 with the converted text in `message`
// when a rule matched, 0 with `message` emptied when none did.
int ApplyAsoupConversion(std::string_view table, std::string& message);

// Empties the table, then reads the rule file that [настройка]
// "Конвертор_АСОУП" names (at most 259 characters, '\' read as '/'). A
// missing setting or a file that cannot be read leaves the table empty.
void AsoupConverterLoad();
// The same for a named file.
void AsoupConverterLoadFile(const std::string& path);
// The game's table, as bytes.
std::string AsoupConversionTable();
// Converts a received text by the game's table (ApplyAsoupConversion).
int AsoupConverterApply(std::string& message);
