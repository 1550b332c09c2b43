// Any bytes as a command-window description file, with the program's
// keywords and a polygon whose every short name is a station with
// telecontrol and commands 1 to 9: the file never stops the reader, every
// element keeps a text of at most 39 characters and a window never holds
// more than 200 keys or labels.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Tu/WcmFile.h"

namespace {

class AnyStation : public WcmStations {
 public:
  int32_t StationNumber(const std::string& name) const override { return name.size() < 12 ? 1 : 0; }
  bool HasTelecontrol(int32_t station) const override { return station == 1; }
  bool HasCommand(int32_t, int32_t number) const override { return number >= 1 && number <= 9; }
};

WcmWords Words() {
  WcmWords w;
  w.station = "Станция";
  w.keySize = "РазмерКнопки";
  w.spacing = "Интервалы";
  w.group = "Группа";
  w.label = "Надпись";
  w.key = "Кнопка";
  w.windowValues = "ЗначенияОкна";
  w.windowFlags = "ФлагиОкна";
  w.unnamedGroup = "(без группы)";
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WcmWords words = Words();
  const WcmFile file = ParseWcmFile(std::string_view(reinterpret_cast<const char*>(data), size), words, AnyStation());
  for (const WcmWindow& w : file.windows) {
    if (w.keys > 200 || w.labels > 200 || w.groups > 10 || w.station != 1) __builtin_trap();
    for (const WcmElement& e : w.elements) {
      if (e.text.size() > 39) __builtin_trap();
      if (e.kind == WcmElementKind::Key && (e.command < 1 || e.command > 999)) __builtin_trap();
    }
  }
  for (const WcmMessage& m : file.messages)
    if (m.id == 0) __builtin_trap();
  return 0;
}
