// The table of numbered error texts and its warning box.
#include "movement/ErrorTable.h"

#include <climits>
#include <cstdio>

#include "platform/codepage.h"
#include "qzlib/profile.h"
#include "wl/msgbox.h"

const char* const kUnknownErrorText =
    "\n     НЕИЗВЕСТНАЯ ОШИБКА\nпроверьте наличие файла QZM.ERR\n      в текущем каталоге.\n";

namespace {

// The longest piece of a line that counts as a line of its own.
constexpr int kPieceLength = 79;

// The line opens the entry of `code`: without its blanks and tabs it
// begins with "{" and the digits after it give the code.
bool OpensEntry(const char* line, int32_t code) {
  std::string packed;
  for (const char* c = line; *c != '\0'; ++c)
    if (*c != ' ' && *c != '\t') packed += *c;
  if (packed.empty() || packed[0] != '{') return false;
  int64_t value = 0;
  for (size_t i = 1; i < packed.size() && packed[i] >= '0' && packed[i] <= '9'; ++i) {
    value = value * 10 + (packed[i] - '0');
    // A number this long is no code of 32 bits.
    if (value > INT32_MAX) return false;
  }
  return value == code;
}

}  // namespace

std::string ErrorTableText(const std::string& path, int32_t code) {
  std::string text;
  bool lineAdded = false;
  if (FILE* file = std::fopen(plat::ToUtf8(path).c_str(), "r")) {
    char piece[kPieceLength + 1];
    bool inside = false;
    while (std::fgets(piece, sizeof piece, file) != nullptr) {
      if (!inside) {
        inside = OpensEntry(piece, code);
      } else if (piece[0] == '}') {
        inside = false;
      } else {
        text += piece;
        lineAdded = true;
      }
    }
    std::fclose(file);
  }
  return lineAdded ? text : std::string(kUnknownErrorText);
}

std::string LoadErrorTable(int32_t code) { return ErrorTableText(ProgramFolder(true) + "qzm.err", code); }

int ShowErrorCodeWarning(int32_t code) {
  const std::string caption = "ОШИБКА " + std::to_string(code);
  const std::string text = LoadErrorTable(code);
  return wl::MessageBox(wl::kNoHandle, text.c_str(), caption.c_str(),
                        wl::MB_OK | wl::MB_ICONWARNING | wl::MB_TOPMOST | wl::MB_TASKMODAL);
}
