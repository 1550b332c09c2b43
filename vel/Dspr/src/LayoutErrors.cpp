/*
 * Appends layout error messages to a text file, one line per TatErrWrite call, and supplies their
 * formats. LayoutMessageFormat takes a format from the resource texts only if its arguments match
 * the signature in kMessages, since vfprintf reads its arguments as the format tells it. What was
 * written or already logged is kept in one game slot that the functions share.
 */
#include "Dspr/LayoutErrors.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "wl/lang.h"

namespace {

struct LayoutErrorsGame {
  bool written = false;
  bool openFailureLogged = false;
  // Ids whose resource text was refused, so each is logged once.
  std::set<uint32_t> badFormatsLogged;
};
constinit const GameSlot<LayoutErrorsGame> kLayoutErrorsSlot("layout errors");

// The arguments of each message, as FormatSignature writes them, and the
// fixed format that stands in for a pack text that does not take them.
struct LayoutMessage {
  uint32_t id;
  const char* signature;
  const char* fallback;
};
constexpr LayoutMessage kMessages[] = {
    {13442, "d d", "Перегон %d-%d: длины путей различаются"},
    {13443, "d", "Станция %d: нет координаты оси"},
    {13444, "d", "Станция %d: координата оси совпадает с координатой границы"},
    {13445, "d d d s d", "Путь %d перегона %d-%d кончается на '%s' ст.%d другого пути"},
    {13446, "s d d", "Участок '%s' ст.%d лежит не на пути %d"},
    {13447, "d d d f f f f", "Перегон %d-%d путь %d: граница %.3f км, дальняя граница %.3f км, от %.3f км пройдено %.3f км"},
    {13448, "d d", "Перегон %d-%d: отрицательная координата"},
};

}  // namespace

void TatErrRemove() {
  std::error_code error;
  std::filesystem::remove(kLayoutErrorFile, error);
}

void TatErrWrite(const char* format, ...) {
  LayoutErrorsGame& game = *kLayoutErrorsSlot;
  // Set before the open, so TatErrWritten reports an error even when the file can't be written.
  game.written = true;
  FILE* file = std::fopen(kLayoutErrorFile, "a");
  if (file == nullptr) {
    if (!game.openFailureLogged) {
      game.openFailureLogged = true;
      LogError("Layout errors: cannot open %s: %s", kLayoutErrorFile, std::strerror(errno));
    }
    return;
  }
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
  }
  // A null format still ends a line, leaving an empty one.
  std::fputc('\n', file);
  std::fclose(file);
}

bool TatErrWritten() { return kLayoutErrorsSlot->written; }

// Never returns null: an id outside kMessages gives an empty format.
const char* LayoutMessageFormat(uint32_t id) {
  for (const LayoutMessage& m : kMessages) {
    if (m.id != id) continue;
    const char* text = ResourceText(id).narrow;
    std::string signature;
    if (text != nullptr && FormatSignature(text, signature) && signature == m.signature) return text;
    if (kLayoutErrorsSlot->badFormatsLogged.insert(id).second)
      LogError("Layout errors: text %u does not take the arguments \"%s\"; a fixed text is written", id, m.signature);
    return m.fallback;
  }
  return "";
}
