/*
 * Reads the model's settings from the profile into one object shared by the process and reads them
 * again when the profile's generation number changes. CurrentModelSettings does that check under a
 * lock and calls Read when needed; ReadCarServiceTimes takes its two durations from the result.
 * Several numbers outside their range fall back to their defaults.
 */
#include "qzlib/ModelSettings.h"

#include <cstring>
#include <mutex>

#include "qzlib/profile.h"

namespace {

// Minutes 1..10 of a wagon's inspection, in seconds. Only a plain number
// (blanks, digits, blanks) counts; anything else, or a number outside
// 1..10, is 1.
int32_t InspectionSeconds(const char* key) {
  char value[16] = "";
  ProfileReadString("ТренажерНастройка", key, "1", value, sizeof value);
  const char* p = value;
  while (*p == ' ' || *p == '\t') ++p;
  int32_t minutes = 0;
  int digits = 0;
  // Nine digits at most reach 999999999, which fits int32_t. A tenth digit stays at p, fails the
  // end-of-text test below and gives 1 minute.
  for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) minutes = minutes * 10 + (*p - '0');
  while (*p == ' ' || *p == '\t') ++p;
  // " 7 " gives 420 seconds; an empty text, "7m", "0" and "11" each give 60.
  if (digits == 0 || *p != '\0' || minutes < 1 || minutes > 10) minutes = 1;
  return minutes * 60;
}

}  // namespace

void ModelSettings::Read() {
  directControl_ = ProfileReadBool("настройка", "УправлениеПрямое", false);
  dispatcherControl_ = ProfileReadBool("настройка", "УправлениеДНЦ", false);
  externalTrainer_ = ProfileReadBool("настройка", "ЛК.ВнешнийТренажер", false);
  southernProtocol_ = ProfileReadBool("Обмен с внешними АРМ", "ПротоколЮг", false);
  // Here the presence of the value counts, not what it says.
  nemanChannel_ = ProfileHasValue("Неман", "ИспользоватьКанал");
  entrySignalStopNotice_ = ProfileReadBool("настройка", "ОповещениеОстановкаВходногоСигнала", false);
  lampSoundSeconds_ = ProfileReadInt("звук", "лампа_звук", 0);
  quickTrainRadioCall_ = ProfileReadBool("ТренажерНастройка", "БыстрВызовПоезднРадиосвязь", true);
  routeBlink_ = ProfileReadBool("настройка", "Стр_Комплект", false);
  sound_ = ProfileReadBool("настройка", "Звук", true);
  approachAppearanceDelay_ = ProfileReadInt("ТренажерНастройка", "ЗадержкаПоявленияНаПодходе", 120);
  trainReminderCycle_ = ProfileReadInt("ТренажерНастройка", "ЦиклНапоминанийПоездов", 900);
  // A cycle of 0 would remind the operator every second.
  if (trainReminderCycle_ < 1) trainReminderCycle_ = 900;
  locomotiveSeriesTooltip_ = ProfileReadBool("ТренажерНастройка", "СерияЛокомотиваТултип", false);
  trainLocomotiveTooltip_ = ProfileReadBool("ТренажерНастройка", "ПоезднойЛокТултип", false);
  deadEndCrashSpeed_ = ProfileReadInt("ТренажерНастройка", "АварийнаяТупиковаяСкорость", 10);
  // Zero is a valid setting here and for the pause and extra service time below; negative numbers
  // alone return to the default.
  if (deadEndCrashSpeed_ < 0) deadEndCrashSpeed_ = 10;
  runawayPauseMinutes_ = ProfileReadInt("ТренажерНастройка", "ПаузаСамопроизвольноеДвижение", 5);
  if (runawayPauseMinutes_ < 0) runawayPauseMinutes_ = 5;
  char rolling[16] = {};
  ProfileReadString("ТренажерНастройка", "ДвижениеНезакрепленногоСостава", "нечет", rolling, sizeof rolling);
  // The comparison is exact, so another spelling or letter case turns this off.
  unsecuredRollsOdd_ = std::strcmp(rolling, "нечет") == 0;
  accidentsOff_ = ProfileReadBool("ТренажерНастройка", "ОтклДинамическихНеисправностей", false);
  wagonInspectionSeconds_ = InspectionSeconds("ВремяТОвагона");
  wagonControlSeconds_ = InspectionSeconds("ВремяКОвагона");
  extraServiceWorkSeconds_ = ProfileReadInt("ТренажерНастройка", "ВремяРаботыЛишнихСлужб", 300);
  if (extraServiceWorkSeconds_ < 0) extraServiceWorkSeconds_ = 300;
  ProfileReadString("настройка", "Цвет", "12,11,10,15", numberColours_, sizeof numberColours_);
  ProfileReadString("настройка", "Время", "", timeText_, sizeof timeText_);
  keyStepTime_ = std::strcmp(timeText_, "клавиша") == 0;
}

const ModelSettings& CurrentModelSettings() {
  // Settings belong to the process, not to a game; what is kept here is
  // only what the file in use says.
  static std::mutex lock;
  static ModelSettings settings;
  static uint64_t readAt = 0;
  // Needed beside readAt, because a first generation of 0 would otherwise look as if it had been
  // read already.
  static bool read = false;
  std::lock_guard<std::mutex> guard(lock);
  // Taken before Read: if the generation moves on during the reading, the stored number is the
  // older one and the next call reads again.
  const uint64_t generation = ProfileGeneration();
  if (!read || readAt != generation) {
    settings.Read();
    readAt = generation;
    read = true;
  }
  // Callers share this one object, so a later reread shows through references obtained earlier.
  return settings;
}

CarServiceTimes ReadCarServiceTimes() {
  const ModelSettings& settings = CurrentModelSettings();
  return {settings.WagonInspectionSeconds(), settings.WagonControlSeconds()};
}
