/*
 * Tells which kind of layout and which kind of panel the settings describe, with 0 for none.
 * layout_hardware_kind keeps one answer per thread and query, and works it out afresh through
 * LayoutKindFromSettings or PanelKindFromSettings when the settings generation changes. Both
 * follow a path from the settings to a description file, and log a path that leads to no regular
 * file.
 */
#include "Layout/LayoutHardware.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "Uart/ChannelSet.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"

namespace {
// The layout's kind as the settings at one generation give it.
struct KnownKind {
  uint64_t generation = 0;
  int kind = 0;
  bool known = false;
};

int LayoutKindFromSettings() {
  char path[260] = {};
  if (ProfileReadPath("Файлы", "описание_макета", "", path, sizeof path, false) <= 0) return 0;
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(AnsiToUtf8(path)), error)) {
    LogError("Неверное описание раздела [файлы]: Не открыть на чтение файл \"%s\".", path);
    return 0;
  }
  // The description is not opened here: a COM value under Modbus in the settings is what turns 1
  // into 2.
  return ProfileHasValue("Modbus", "COM") ? 2 : 1;
}

// The protocol kinds of the channels that reach the two kinds of panel.
constexpr int kTarnixProtocol = 14, kBrisalProtocol = 13;

int PanelKindFromSettings() {
  char path[260] = {};
  if (ProfileReadPath("Файлы", "описание_пульта", "", path, sizeof path, false) <= 0) return 0;
  const std::filesystem::path file = std::filesystem::u8path(AnsiToUtf8(path));
  std::error_code error;
  qz_ini::IniText ini;
  if (!std::filesystem::is_regular_file(file, error) || !ini.Load(file)) {
    LogError("Неверное описание раздела [файлы]: Не открыть на чтение файл \"%s\".", path);
    return 0;
  }
  const std::string name = PanelNameOfDescription(ini.Value("настройка", "пульт").value_or(""));
  const UART_ChannelSet& channels = UART_ChannelSet::Instance();
  // The name alone is not enough: "Тарникс" without a channel of protocol 14 falls through to the
  // log line and 0.
  if (name == "Тарникс" && channels.FindByProtocol(kTarnixProtocol) != nullptr) return kPanelKindTarnix;
  if (name == "Брисал" && channels.FindByProtocol(kBrisalProtocol) != nullptr) return kPanelKindBrisal;
  LogError("Неверное описание пульта: Для пульта \"%s\" нет описанного канала связи.", name.c_str());
  return 0;
}

}  // namespace

// Trimming comes last, so that blanks left before a "//" go too: " Брисал // new" gives "Брисал".
std::string PanelNameOfDescription(std::string_view value) {
  value = value.substr(0, std::min<size_t>(value.size(), 59));
  if (const size_t comment = value.find("//"); comment != std::string_view::npos) value = value.substr(0, comment);
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = value.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(value.substr(first, value.find_last_not_of(kBlanks) - first + 1));
}

std::string LayoutDescriptionPath() {
  char path[260] = {};
  if (ProfileFilePath().empty()) return {};
  ProfileReadPath("Файлы", "описание_макета", "", path, sizeof path, false);
  return path;
}

int layout_hardware_kind(int query) {
  // The query is itself the index into known, so other values must be turned away first.
  if (query != kLayoutQueryLayout && query != kLayoutQueryPanel) return 0;
  // Worked out once per settings file and query: the answer holds for the
  // run of a program, and a test that sets other settings asks again.
  static thread_local KnownKind known[2];
  if (ProfileFilePath().empty()) return 0;
  const uint64_t generation = ProfileGeneration();
  KnownKind& k = known[query];
  // A 0 is kept like other answers, so a bad description is logged once per thread and generation.
  // A channel added later does not change the panel's answer until the generation moves.
  if (!k.known || k.generation != generation)
    k = {generation, query == kLayoutQueryLayout ? LayoutKindFromSettings() : PanelKindFromSettings(), true};
  return k.kind;
}
