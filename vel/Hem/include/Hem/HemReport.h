#pragma once
// The intake's side toward the element model and its work on a report whose
// unit and place are known (Hem/HemIntake.h is the entry that the reporting
// code calls).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Hem/HemAxis.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"

class THemGlobal;
struct HemMeterRecord;  // Hem/HemIdentQueue.h

// The place of a report on a station way (station code, park, way) or on a
// span (station code, other station code, distance), with the span track
// and, for a way, the station number.
struct HemPlace {
  int32_t esr = 0;
  int32_t park = 0;
  int32_t way = 0;
  uint8_t spanway = 0;
  uint8_t stationNumber = 0;
};

// What the intake asks of the element model and the record store; the
// model's start-up installs it (frame/ModelHooks.h). Without it no report
// finds a place or a unit, and the intake records nothing.
struct HemIntakeServices {
  // The place of a unit on a station way or a haul section; false when the
  // object gives none.
  bool (*wayPlace)(uint32_t object, uint32_t action, HemPlace& out) = nullptr;
  bool (*spanPlace)(uint32_t object, uint32_t action, uint32_t toFrom, HemPlace& out) = nullptr;
  // The observers' direction code (1 or 2) of a movement that leaves a
  // haul over its boundary section into the neighbouring object, read from
  // the signals of the boundary's elements; 0 when they cannot tell.
  int (*spanDirectionFromBoundary)(uint32_t boundary, uint32_t neighbour) = nullptr;
  // The unit's TIP_PE, -1 when its record cannot be read, and its
  // identification.
  int (*unitType)(int32_t unit) = nullptr;
  void (*fillIdentification)(int32_t unit, HemTrainIdent& out) = nullptr;
  // The code of station number `number`.
  int32_t (*stationCode)(int32_t number) = nullptr;
  // The ways of the track objects, for the station axis.
  std::vector<HemWayRecord> (*wayRecords)() = nullptr;
  // The name of the station of a code in the language shown (1251), empty
  // when it has none.
  std::string (*stationName)(int32_t code) = nullptr;
  // Metres between two stations (codes) by the kilometre positions of the
  // station-name list; 0 when either position is missing or the stations
  // share no axis.
  int32_t (*kilometreDistance)(int32_t a, int32_t b) = nullptr;
  // The stations of the topology's route from one station to another, both
  // included; empty when there is none.
  std::vector<int32_t> (*stationRoute)(int32_t from, int32_t to) = nullptr;
  // Writes a thread's identification into the unit's record: the train
  // number, the index, with `withMarks` the out-of-gauge marks (the record's
  // packed field: the marks' bits, then the code), with `withType` the unit
  // type. The observers are told of the changed record. False when the
  // record cannot be read or nothing in it changed (then nothing is
  // written).
  bool (*writeUnitIdent)(int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType) = nullptr;
  // The outside dispatching system's file exchange: takes one text to send
  // (Dspr/Ap70Exchange.h, installed at start-up). The graph only makes the
  // texts; without the exchange they are not sent.
  void (*exchangeText)(const std::string& text) = nullptr;
  // Deletes the exchange file of that name, which an identification
  // request came from, once the request expires; without the exchange the
  // file stays.
  void (*removeExchangeFile)(const std::string& name) = nullptr;
  // The answer to a meter's question, for the disk program that asked;
  // without the disk program's exchange it is not sent.
  void (*meterAnswer)(const std::string& text, const HemMeterRecord& meter) = nullptr;
  // One information-centre message about a unit (action, notice kind, text,
  // value); without the observers' channel nothing is sent.
  void (*infoCentreMessage)(int32_t unit, uint32_t action, int kind, const std::string& text, int32_t value) = nullptr;
  // The speed warnings' marks on the graph (Dspr/WarningMarks.h): a stop of
  // a minute or more at a signal on a span that has just ended (the thread
  // and the stop's first event), and a run that exceeded its norm (the
  // thread's last two fact events, the earlier first). Each may add
  // threads to the graph: the thread is not to be read afterwards. Without
  // them no mark is made.
  uint16_t (*spanStopWarning)(const HemThread& thread, int32_t index) = nullptr;
  uint16_t (*runNormNotice)(const HemThread& thread, const HemEvent& e1, const HemEvent& e2) = nullptr;
};
const HemIntakeServices& HemServices();
void SetHemIntakeServices(const HemIntakeServices& services);

// One report with what the element model told of it.
struct HemReport {
  uint32_t action = 0;
  int32_t unit = 0;
  uint32_t object = 0;
  time_t moment = 0;
  uint32_t toFrom = 0;
  int unitType = -1;
  HemTrainIdent ident{};
  bool placed = false;  // `place` holds the object's place
  HemPlace place;
};

// The intake's work on `graph` for a report whose unit and place are
// known; `now` is the current game second. Actions outside the table are
// logged once per kind and dropped.
uint16_t HemTakeReport(THemGlobal& graph, HemReport& report, time_t now);

// "ОбязательнаяСменаНомера" of [настройка]: the stations where trains of a
// number range always change their number. A value that does not parse is
// logged and gives an empty list.
struct HemNumberChange {
  int32_t station, lowest, highest;
};
bool HemParseNumberChanges(const char* value, std::vector<HemNumberChange>& out);

// Splits thread `index` of `v` at its event `event` (a pass or a start):
// the old thread ends at the station, a new one (index in `newIndex`) takes
// the unit and the rest. False, changing nothing, for any other event.
bool HemSplitThreadAt(Vect_thread& v, int32_t index, int32_t event, int32_t& newIndex, time_t now);
// The unit division of Vect_thread::SplitOffUnit with the new unit's
// identification and the way's place already read.
bool HemSplitOffUnitAt(THemGlobal& g, Vect_thread& v, int32_t newUnit, const HemTrainIdent& newIdent,
                       int32_t oldUnit, const HemPlace& way, time_t now);
// Clears the open end of the thread's last fact event and normalises it;
// with [отладка] "ПечатьНеправильных_TE_TEMP" each fact event still marked
// as an open end is written to the program's trace.
void HemCloseOpenEnd(HemThread& t, time_t now);
// The split at the thread's last fact event when the train's number lies in
// a range listed for `station`.
bool HemMandatoryNumberChange(THemGlobal& graph, const std::vector<HemNumberChange>& changes, int32_t index,
                              int32_t station, int32_t& newIndex, time_t now);
