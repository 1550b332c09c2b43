#pragma once
// The table of numbered error texts "qzm.err" beside the program, read anew
// at every lookup (an instructor may edit it while the program runs).
//
// The file is text. A line longer than 79 characters counts as pieces of at
// most 79 characters, each a line. An entry opens with a line that, with all
// blanks and tabs removed, begins with "{" and the entry's code in decimal
// (the digits after the brace); its text is every following line exactly as
// stored, line ends included, up to a line whose first character is "}".
// An entry never closed runs to the end of the file. Other lines outside an
// entry are comments. Entries of one code are joined in file order.
#include <cstdint>
#include <string>

// "\n     НЕИЗВЕСТНАЯ ОШИБКА\n..." : the text of a code that the table has
// no text for, or of a table that cannot be read.
extern const char* const kUnknownErrorText;

// The text of the code in the table file at the path.
std::string ErrorTableText(const std::string& path, int32_t code);
// The text of the code in "qzm.err" of the program folder.
std::string LoadErrorTable(int32_t code);
// A top-most warning box titled "ОШИБКА <code>" with the code's text; the
// box's answer.
int ShowErrorCodeWarning(int32_t code);
