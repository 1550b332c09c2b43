/*
 * Reads the shell's settings from the profile into one object that lives as long as the process.
 * ReadShellSettings refills it in place, so references handed out by Settings show the new values.
 */
#include "shell/ShellSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qzlib/ModelSettings.h"
#include "qzlib/profile.h"

namespace {

ShellSettings g_settings;

// The limit leaves out the terminating zero, hence the extra byte; the final resize cuts the
// buffer to the text's real length.
std::string Text(const char* section, const char* key, const char* def, size_t limit) {
  std::string buf(limit + 1, '\0');
  ProfileReadString(section, key, def, buf.data(), static_cast<int>(buf.size()));
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

std::string Path(const char* section, const char* key) {
  char buf[300] = {};
  ProfileReadPath(section, key, "", buf, sizeof buf, false);
  return buf;
}

// "x5", "X5", "х5", "Х5" (1251) or "*5": the factor; -1 for any other text.
int32_t SpeedFactor(const std::string& text) {
  if (text.empty()) return -1;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (first != 'x' && first != 'X' && first != 0xF5 && first != 0xD5 && first != '*') return -1;
  const long factor = std::strtol(text.c_str() + 1, nullptr, 10);
  // A negative or too large factor becomes the maximum, while a sign without digits, such as "x",
  // gives 0.
  return factor < 0 || factor > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(factor);
}

SimulationSetting SimulationOf(const std::string& v) {
  if (v == "вкл") return SimulationSetting::Local;
  if (v == "клиент") return SimulationSetting::Client;
  // Must stand before the prefix test, which would also match this value and choose Server.
  if (v == "сервер 0") return SimulationSetting::LocalServer;
  if (v.compare(0, 6, "сервер") == 0) return SimulationSetting::Server;
  return SimulationSetting::None;
}

}  // namespace

// Starts from the defaults, so a second read leaves nothing of the first, even when no settings
// file is known.
void ShellSettings::Read() {
  *this = ShellSettings();
  if (ProfileFilePath().empty()) return;
  // The clock's setting is read with the model's settings, once.
  timeText_ = CurrentModelSettings().TimeText();
  keyStepMode_ = CurrentModelSettings().KeyStepTime();
  simulation_ = SimulationOf(Text("настройка", "Имитация", "выкл", 79));
  timeSpeed_ = SpeedFactor(timeText_);
  position_ = Text("настройка", "Должность", "", 599);
  asoupHelp_ = Text("настройка", "общая_справка_АСОУП", "", 512);
  editor_ = Text("настройка", "Редактор", "Notepad.exe", 519);
  help_ = Text("настройка", "Справка", "", 519);
  blackBoxFolder_ = Path("пути", "ЧерныйЯщик");
  splash_ = Path("пути", "Заставка");
  lgkConnect_ = ProfileReadBool("dbLGK", "connect", false);
  languageName_ = Text("настройка", "Язык", "", 31);
  graphSheetSet_ = !Text("ГИД", "лист", "", 255).empty();
  localRpcEndpoint_ = Text("настройка", "Адрес_Сервера_RPC", "", 79);
  // Empty or non-numeric text gives 0; larger numbers are cut to 65536.
  rpcBufferCapMiB_ = std::min<size_t>(std::strtoul(Text("настройка", "Предел_Буферов_RPC_МБ", "", 19).c_str(), nullptr, 10), 65536);
  const unsigned long idle = std::strtoul(Text("настройка", "RPC_Молчание_с", "", 19).c_str(), nullptr, 10);
  // Absent, unreadable and 0 all mean the default; 100000 is cut to 86400, one day.
  rpcIdleSeconds_ = idle == 0 ? kDefaultRpcIdleSeconds : static_cast<uint32_t>(std::min<unsigned long>(idle, 86400));
}

const ShellSettings& Settings() { return g_settings; }

void ReadShellSettings() { g_settings.Read(); }
