#pragma once
// The settings that the model's libraries (the station elements, the
// interlocking, the simulation step, the station windows) consult while a
// game runs: one object, one accessor per setting, every key read together
// from the settings file in use at the first call after that file was set
// (ProfileSetFile), and not again until another file is set.
//
// The shell's own settings object (vel/shell) lies above these libraries;
// these are the settings within their reach.
#include <cstdint>

class ModelSettings {
 public:
  // Reads every key from the current settings file.
  void Read();

  // [настройка] "УправлениеПрямое" (default off): commands with a gate
  // flag reach the model directly.
  bool DirectControl() const { return directControl_; }
  // [настройка] "УправлениеДНЦ" (default off): commands without a gate flag
  // are admitted (the dispatcher's control).
  bool DispatcherControl() const { return dispatcherControl_; }
  // [настройка] "ЛК.ВнешнийТренажер" (default off).
  bool ExternalTrainer() const { return externalTrainer_; }
  // [Обмен с внешними АРМ] "ПротоколЮг" (default off).
  bool SouthernProtocol() const { return southernProtocol_; }
  // [Неман] "ИспользоватьКанал" has a value.
  bool NemanChannel() const { return nemanChannel_; }
  // [настройка] "ОповещениеОстановкаВходногоСигнала" (default off).
  bool EntrySignalStopNotice() const { return entrySignalStopNotice_; }
  // [звук] "лампа_звук" (default 0): seconds.
  int32_t LampSoundSeconds() const { return lampSoundSeconds_; }
  // [ТренажерНастройка] "БыстрВызовПоезднРадиосвязь" (default on).
  bool QuickTrainRadioCall() const { return quickTrainRadioCall_; }
  // [настройка] "Стр_Комплект" (default off): route lamps blink.
  bool RouteBlink() const { return routeBlink_; }
  // [настройка] "Звук" (default on).
  bool Sound() const { return sound_; }
  // [настройка] "Цвет" (default "12,11,10,15", at most 30 characters): the
  // colours of the train number boards.
  const char* NumberColours() const { return numberColours_; }
  // [ТренажерНастройка] "ЗадержкаПоявленияНаПодходе" (default 120): seconds.
  int32_t ApproachAppearanceDelay() const { return approachAppearanceDelay_; }
  // [ТренажерНастройка] "ЦиклНапоминанийПоездов" (default 900): game
  // seconds between two reminders of a waiting train; below 1 gives 900.
  int32_t TrainReminderCycle() const { return trainReminderCycle_; }
  // [ТренажерНастройка] "СерияЛокомотиваТултип" (default off): a unit's
  // tooltip lists the series of its locomotives.
  bool LocomotiveSeriesTooltip() const { return locomotiveSeriesTooltip_; }
  // [ТренажерНастройка] "ПоезднойЛокТултип" (default off): a unit's tooltip
  // counts the locomotives of traction codes 0 and 1 together.
  bool TrainLocomotiveTooltip() const { return trainLocomotiveTooltip_; }
  // [ТренажерНастройка] "АварийнаяТупиковаяСкорость" (default 10, a negative
  // value gives 10): km/h above which running into a dead end is a crash.
  int32_t DeadEndCrashSpeed() const { return deadEndCrashSpeed_; }
  // [ТренажерНастройка] "ПаузаСамопроизвольноеДвижение" (default 5, a
  // negative value gives 5): minutes an unsecured group stands before it
  // starts to roll.
  int32_t RunawayPauseMinutes() const { return runawayPauseMinutes_; }
  // [ТренажерНастройка] "ДвижениеНезакрепленногоСостава" (default "нечет"):
  // an unsecured group rolls in the odd direction for "нечет", else in the
  // even one.
  bool UnsecuredRollsOdd() const { return unsecuredRollsOdd_; }
  // [ТренажерНастройка] "ОтклДинамическихНеисправностей" (default off):
  // accidents are replaced by stops with a message.
  bool AccidentsOff() const { return accidentsOff_; }
  // [ТренажерНастройка] "ВремяТОвагона" and "ВремяКОвагона" (minutes; a
  // missing value or one outside 1..10 gives 1): the technical and the
  // control inspection of one wagon, in seconds.
  int32_t WagonInspectionSeconds() const { return wagonInspectionSeconds_; }
  int32_t WagonControlSeconds() const { return wagonControlSeconds_; }
  // [ТренажерНастройка] "ВремяРаботыЛишнихСлужб" (default 300, a negative
  // value gives 300): game seconds a called service with nothing to repair
  // works before it reports so.
  int32_t ExtraServiceWorkSeconds() const { return extraServiceWorkSeconds_; }
  // [настройка] "Время" (default empty, at most 31 characters): the game
  // clock's setting, a speed factor or "клавиша".
  const char* TimeText() const { return timeText_; }
  // The game time goes on by a key press, one step at a time ("Время" is
  // "клавиша").
  bool KeyStepTime() const { return keyStepTime_; }

 private:
  bool directControl_ = false;
  bool dispatcherControl_ = false;
  bool externalTrainer_ = false;
  bool southernProtocol_ = false;
  bool nemanChannel_ = false;
  bool entrySignalStopNotice_ = false;
  int32_t lampSoundSeconds_ = 0;
  int32_t extraServiceWorkSeconds_ = 300;
  bool quickTrainRadioCall_ = true;
  bool routeBlink_ = false;
  bool sound_ = true;
  int32_t approachAppearanceDelay_ = 120;
  int32_t trainReminderCycle_ = 900;
  bool locomotiveSeriesTooltip_ = false;
  bool trainLocomotiveTooltip_ = false;
  int32_t deadEndCrashSpeed_ = 10;
  int32_t runawayPauseMinutes_ = 5;
  bool unsecuredRollsOdd_ = true;
  bool accidentsOff_ = false;
  int32_t wagonInspectionSeconds_ = 60;
  int32_t wagonControlSeconds_ = 60;
  char numberColours_[31] = "12,11,10,15";
  char timeText_[32] = "";
  bool keyStepTime_ = false;
};

// The settings of the settings file in use; GUI thread or the model lock's
// holder.
const ModelSettings& CurrentModelSettings();

// The two car service times of the settings in use, in seconds: the
// technical service ("ВремяТОвагона") and the commercial inspection
// ("ВремяКОвагона") of one car, as CurrentModelSettings reads them.
struct CarServiceTimes {
  int32_t technicalSeconds = 60;
  int32_t commercialSeconds = 60;
};
CarServiceTimes ReadCarServiceTimes();
