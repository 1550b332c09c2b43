#pragma once
// The shell's settings, read from the main settings file once at start-up
// into one object with one accessor each. Nothing else parses these keys;
// code that needs one asks the object.
#include <cstddef>
#include <cstdint>
#include <string>

// The forms of [настройка] "Имитация".
enum class SimulationSetting {
  None,          // "выкл", missing, or any other text
  Local,         // "вкл": local simulation
  Client,        // "клиент": a pupil of a server
  Server,        // "сервер" and any text that begins so: the teacher's server
  LocalServer,   // "сервер 0": the server's exchange on a stand-alone trainer
};

class ShellSettings {
 public:
  // Reads every key from the current settings file; without one, the
  // defaults.
  void Read();

  // [настройка] "Время" = "клавиша": the game clock moves one second per
  // key step.
  bool KeyStepMode() const { return keyStepMode_; }
  // [настройка] "Время" = "x<n>" (also "X", the Cyrillic "х"/"Х" or "*"):
  // the speed factor as written, -1 when the text names none; the text
  // itself for the message of a factor out of range.
  int32_t TimeSpeedFactor() const { return timeSpeed_; }
  const std::string& TimeText() const { return timeText_; }
  // [настройка] "Имитация": what the workstation simulates (it decides
  // the team mode of a start without one and the exchange mode).
  SimulationSetting Simulation() const { return simulation_; }
  // [настройка] "Должность": the operator's position.
  const std::string& Position() const { return position_; }
  bool ShnDcPosition() const { return position_ == "ШН ДЦ"; }
  // [настройка] "общая_справка_АСОУП" (at most 512 characters): the address
  // of the general ASOUP help; empty when none.
  const std::string& AsoupHelpAddress() const { return asoupHelp_; }
  // [настройка] "Редактор" (default "Notepad.exe"): the program that shows
  // the settings file and the text reports.
  const std::string& Editor() const { return editor_; }
  // [настройка] "Справка": the help document; empty when none.
  const std::string& HelpDocument() const { return help_; }
  // [пути] "ЧерныйЯщик": the black box's folder; empty when none.
  const std::string& BlackBoxFolder() const { return blackBoxFolder_; }
  // [пути] "Заставка": the picture of the MDI client's background.
  const std::string& SplashPicture() const { return splash_; }
  // [dbLGK] "connect": the logic-fault database is used.
  bool LgkConnect() const { return lgkConnect_; }
  // [настройка] "Предел_Буферов_RPC_МБ": the cap, in MiB (at most 65536),
  // of the bytes the model's remote-procedure server holds for all its
  // connections together; 0 (missing or no number) for the runtime's
  // default.
  size_t RpcBufferCapMiB() const { return rpcBufferCapMiB_; }
  // [настройка] "Адрес_Сервера_RPC" (at most 79 characters): where a
  // workstation that runs its model itself without a team role opens the
  // model's remote-procedure endpoint to the tools of this machine, as
  // "address[:port]" (port 1254 unless given). Empty (the default): it opens
  // none; the teacher's and the local trainer's start-up open theirs on
  // every address whatever this says.
  const std::string& LocalRpcEndpoint() const { return localRpcEndpoint_; }
  // [настройка] "RPC_Молчание_с": the seconds (at most 86400) after which the
  // model's remote-procedure server closes a connection on which it waits
  // for its peer (the time a routine runs does not count); 300 when missing,
  // 0 or no number.
  uint32_t RpcIdleSeconds() const { return rpcIdleSeconds_; }
  // [настройка] "Язык": the interface language's name as written
  // ("русский", "латышский"; empty when none).
  const std::string& LanguageName() const { return languageName_; }
  // [ГИД] "лист" has a value: the train graph has a sheet of stations.
  bool GraphSheetSet() const { return graphSheetSet_; }

 private:
  bool keyStepMode_ = false;
  int32_t timeSpeed_ = -1;
  std::string timeText_;
  SimulationSetting simulation_ = SimulationSetting::None;
  std::string position_;
  std::string asoupHelp_;
  std::string editor_ = "Notepad.exe";
  std::string help_;
  std::string blackBoxFolder_;
  std::string splash_;
  bool lgkConnect_ = false;
  std::string languageName_;
  bool graphSheetSet_ = false;
  size_t rpcBufferCapMiB_ = 0;
  std::string localRpcEndpoint_;
  static constexpr uint32_t kDefaultRpcIdleSeconds = 300;
  uint32_t rpcIdleSeconds_ = kDefaultRpcIdleSeconds;
};

// The process's settings object.
const ShellSettings& Settings();
// Reads it (the start-up does so once the settings file is known).
void ReadShellSettings();
