#pragma once
// The train-graph object of the game in hand, `HEM_global()`: the graph's
// option and display words, its three thread vectors (`vReal` the executed
// graph, `vNorm` the normative graph, `vASOUP` the threads built from ASOUP
// messages) with the game's thread-id allocator, the station rows of the
// distance axis, the station distances, the dispatcher's area, the
// accounting categories and the selections the graph windows share.
//
// It lives in a slot of the game (qzlib/GameSlots.h): the loading pass's
// game makes it on first use and ending the game shuts it down, so two games
// in one process never share a thread or an id.
//
// The shell's windows keep their pointers here (the graph window, the
// layout window): the model never calls them, it only tells whether they
// are open.
#include <climits>
#include <cstdint>
#include <functional>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Hem/HemAxis.h"
#include "Hem/HemNeckTimes.h"
#include "Hem/HemRecords.h"
#include "Hem/HemRunTimes.h"
#include "Hem/HemSheets.h"
#include "Hem/Idtf.h"
#include "Hem/TrainCategories.h"
#include "Hem/VectThread.h"

namespace wl { class TWindow; }

// Second option word (the kinds shown); the named bits are kept in the
// registry (Hem/HemOptions.h).
enum : uint32_t {
  GID_MASTER = 0x1,
  GID_SHOW = 0x2,
  NORM_MASTER = 0x4,
  NORM_SHOW = 0x8,
  ACCOUNT_SHOW = 0x10,
  kShowAsoup = 0x20,        // ASOUP threads are shown
  kShowAsoupAlone = 0x40,   // ... and no other graph is hit by the mouse
  kShowAsoupBound = 0x80,   // ... also those bound to a train
  LENGHTCHECK = 0x100,
  WEIGHTCHECK = 0x200,
  PMT_SHOW = 0x1000,
  COMLATE_PASS_SHOW = 0x2000,
  COMLATE_GRUZ_SHOW = 0x4000,
  DEVIA_PASS_SHOW = 0x8000,
  DEVIA_GRUZ_SHOW = 0x10000,
  kShowWarnings = 0x20000,     // the marks of speed warnings are shown
  kShowPossessions = 0x40000,  // the marks of possession windows are shown
  VISIBLE_PREDICT = 0x100000,
};
// First option word: persisted options and the run-time mode bits.
enum : uint32_t {
  CALC_EXIST = 0x1,
  PREDICT = 0x20,
  ASOUP_UPDATE = 0x400,
  AUTO_STIKED = 0x40000,
  kHemModeEdit = 0x2,
  kHemModeEditOpen = 0x4,  // an edit of the edit pane's thread is open
  kHemModeSpecialView = 0x800,
  kHemModeFreeEdit = 0x2000,
  kHemModeBind = 0x4000,
  kHemModeStations = 0x10000,
  kHemExportOff = 0x20000,  // no marks for the dispatch centre's export
  kHemModeForecastLink = 0x80000,
  kHemModeForecastExchange = 0x100000,
  kHemModeShowForecast = 0x400000,
  kHemShowFlaggedMarks = 0x200000,  // marks made with the flag 0x200 are shown too
  kHemAsoupTime = 0x200,  // [ГИД] "Время_АСОУП": an identified event takes the ASOUP time
};

// One way row of a station on the graph: sorted by station, park, way.
struct HemTrackRow {
  int32_t station = 0;
  int32_t park = 0;
  int32_t way = 0;
  uint8_t flags = 0;
};

// One row of the graph's distance axis (a station, or a span between two).
struct HemStationRow {
  int32_t y = 0;
  int32_t height = 0;
  int32_t FirstESR = 0;
  int32_t SecondESR = 0;  // span rows: the second station; station rows: 0
  int32_t Data = 0;       // span rows: the span's length
  uint16_t flags = 0;     // 0x80: in the accounting area; list flags (Hem/HemAxis.h)
  int32_t firstGroup = -1;  // first row group of a station row's parks, -1 none
  int32_t groupCount = 0;
  int32_t nameIndex = -1;   // cached name index, -1 not looked up
};
// Row flag: the station or span belongs to the accounting area.
constexpr uint16_t kRowInArea = 0x80;
// Program-mode bit: the program shows a graph file alone; the span rows
// carry the distances.
constexpr int32_t kGraphOnlyMode = 0x02;
// The distance of two stations that nothing gives a distance for.
constexpr int32_t kDefaultStationDistance = 10000;

class THemGlobal;
struct HemWarningRecord;
struct WarningRecord;
struct WarningEntry;

// A thread of vReal as the graph's edits keep it aside: its record (its
// ThId names the thread) and its events, the first `fact` fact events and
// the rest predicted. It never is a thread of a vector, so it is neither
// drawn, saved nor sent to the peers.
struct HemThreadCopy {
  HemThread record;
  std::vector<HemEvent> events;
  int32_t fact = 0;
};

// The ids in use that the graph object shows the allocator: those of vReal,
// vNorm and vASOUP; on a first pass it checks each vector for an id held
// twice, an impossible state (the vectors refuse or re-issue duplicates).
class HemThreadIdsInUse final : public ThreadIdEnumerator {
 public:
  explicit HemThreadIdsInUse(THemGlobal& graph) : graph_(graph) {}
  void VisitIds(bool firstPass, const Visit& visit) override;

 private:
  THemGlobal& graph_;
};

class THemGlobal {
 public:
  THemGlobal();
  ~THemGlobal();
  THemGlobal(const THemGlobal&) = delete;
  THemGlobal& operator=(const THemGlobal&) = delete;

  // Releases the threads and unregisters the ids in use; only the first
  // call does anything.
  void Shutdown();
  // Saves the graph as the program ends (the forced save).
  void SaveAtExit();

  // The start-up pass: options, forecast keys, categories, whether the graph
  // is needed, the station axis, the dispatcher's area and the restore of
  // the working copy. Returns the graph-active value.
  int32_t Start();
  // The named bits of both option words in the registry (Hem/HemOptions.h):
  // true when every one was stored; the unnamed bits are not touched.
  bool LoadOptions();
  bool SaveOptions() const;
  // Builds the station rows from [ГИД] "лист", the way table from the track
  // objects and the row groups; the graph is on when the list has rows.
  void SetupStationAxis(const std::vector<HemWayRecord>& ways);
  void LoadDirectionPairs();
  void SaveDirectionPairs() const;
  // The direction code (1 or 2) of a movement from station a to station b
  // (numbers up to 255 or codes) by the span direction table, 0 when the
  // table does not know the pair.
  int32_t SpanDirection(int32_t a, int32_t b) const;
  // Teaches the table that a movement from a to b has direction `code`;
  // nothing for code 0.
  void AddSpanDirection(int32_t a, int32_t b, int32_t code);
  // The category tables from the file named in the registry; true when
  // loaded. Without `reload` tables already loaded stay.
  bool LoadCategories(bool reload);
  // The normative graph (Hem/HemNorm.h): loads vNorm from the normative
  // files, rolls its threads into the days from `start` to `end` (at least
  // the forecast's look-ahead past now), checks it (mode 1: split trains
  // and the current day; mode 2: running times, true when one is missing)
  // and applies the calendars again (false when the calendar file is gone).
  void LoadNormativeGraph();
  void RefreshNormWindow(time_t start, time_t end);
  bool CheckNormative(int mode);
  bool ReapplyNormCalendars();
  // The forecast's look-ahead (seconds) that the normative days reach past
  // the game time.
  int32_t normLookAhead = 0;
  // The identification of a thread (Hem/HemIdentQueue.h): `source`'s
  // identification goes into the thread's unit (the thread keeps its own),
  // a normative source (unit type 13) binds the normative thread
  // `normThId`; the rebinding sets the thread's identification with its
  // ASOUP threads' marks taken off before and put on after; the marks of
  // the ASOUP threads of the thread's train number and index.
  void CopyIdentification(HemThread& thread, const HemTrainIdent& source, uint16_t normThId, const HemEvent& event);
  bool SetIdentificationRebinding(HemThread& thread, const HemTrainIdent& block);
  void MarkAsoupOfTrain(const HemThread& thread, bool on);
  // The number of ways of a station in the way table (with `parks`, the
  // number of its parks).
  int32_t CountParksAndWays(int32_t station, int32_t* parks = nullptr) const;
  // Copies of the way table's rows of a station, in the table's order.
  std::vector<HemTrackRow> StationRowsOf(int32_t station) const;
  // Placing the rows: the shown range, paging by groups, the heights.
  void ShownRowRange(int32_t& begin, int32_t& end) const;
  int32_t RowGroupAround(int32_t begin, int32_t end, int page, int32_t& groupBegin, int32_t& groupEnd) const;
  int32_t MeasureRows(int32_t begin, int32_t end, int32_t& fixed, int64_t& rootSum) const;
  void PlaceRows(int32_t begin, int32_t end, int32_t scale);
  int32_t FitStationRows(int page, bool redraw);

  // The graph file (Hem/HemFile.h): the whole graph in the file's bytes,
  // and its restore from the working copy.
  std::string SaveGraph();
  void RestoreGraph();
  // The timed (`periodic`) and forced save of the shift file, the working
  // copy and the server copy.
  void SaveAll(bool periodic);
  // The graph shared through a folder of the workstations ([ГИД]
  // "Сеть_ГИД"): `NetHemInit` reads the folder and forgets the file last
  // read; `NetHemRefresh` restores the graph from the current shift file
  // there when it changed since (or when the last read left events out).
  // Answers 1 when it restored, else 0.
  // The hourly text printout of the timed save ([отладка] "ВыводГид2Текст"
  // in the hours of the day that are multiples of
  // "ВыводГид2Текст_Каждый_Час_Кратный").
  void RegularTextDump(time_t now);
  void NetHemInit();
  int NetHemRefresh();
  // Once a game minute: the open end of every live unit's thread (its last
  // movement on a haul, or its provisional end) moves on to the current
  // minute, so a standing or running train's line grows with the clock; a
  // thread whose end has not moved for three days is closed there instead.
  // `tracked` answers whether a station (number or code) is observed; with
  // `simulating` every station counts. Answers the threads moved on.
  int32_t ContinueThreads(time_t now, const std::function<bool(int32_t)>& tracked, bool simulating);
  bool IsShutDown() const { return shutDown_; }

  uint32_t options = 0;   // first option word
  uint32_t options2 = 0;  // second option word (kinds shown, display options)
  time_t accountFrom = 0;
  time_t accountTo = 0;
  HemExtract extract;
  uint8_t autoJoinByIndex = 1;
  // The ASOUP switch: the start-up options of the ASOUP graph are read only
  // while it is nonzero.
  int32_t asoupSwitch = 1;
  // The stations that have telesignalling ([настройка] "Станции_без_ТС" or
  // "Станции_с_ТС"), sorted by code in descending order; `tsListKind` 0: the
  // list names the stations without it, 1: those with it.
  struct TsStation {
    int32_t code = 0;
    int32_t flags = 0;
  };
  std::vector<TsStation> TsStationList;
  uint8_t tsListKind = 0;
  // The start-up pass of the graph's options: the ASOUP templates, the
  // telesignalling stations, and while the ASOUP switch is on [ГИД]
  // "Генерация_нитей_по_АСОУП", "автосклейка_по_индексу_поезда" and
  // "автоидентификацияПоНормативке".
  void LoadStartOptions();
  void LoadTsStationList();
  bool StationHasTs(int32_t code) const;
  // [настройка] "АвтогенерацияНомераПриРазворотеПоезда": a train that turns
  // back takes the number of its return (read once per run).
  bool turnaroundNumbers = false;
  int32_t graphActive = 0;
  int32_t programMode = 0;
  time_t earliestMoment = 0;
  time_t continuedMinute = 0;  // the last minute ContinueThreads handled

  bool graphOn = false;
  wl::TWindow* graphWindow = nullptr;   // `THemGraph`, none when closed
  wl::TWindow* layoutWindow = nullptr;  // `THemLayoutGraph`, none when closed
  wl::TWindow* accountStrip = nullptr;  // the first accounting strip (`HemAccount`) of the chain
  bool forecastLink = false;

  std::vector<HemStationRow> stationRows;
  int32_t shownRowBegin = 0;
  int32_t shownRowEnd = INT_MAX;
  int32_t wayRowHeight = 12;
  std::vector<HemTrackRow> trackRows;  // the way table, in `HemBuildWayTable`'s order
  std::vector<HemRowGroup> rowGroups;
  std::vector<HemRowLine> rowLines;
  // The sheets of the station rows and their tabs, built at each start.
  HemSheetSet sheets;
  int32_t parkTextWidth = 0, wayTextWidth = 0;
  std::vector<std::pair<int32_t, int32_t>> directionPairs;  // the even pairs, then the odd ones
  int32_t evenPairCount = 0;
  // The span direction table: per pair of station codes (the lower first)
  // the direction code of a movement from the lower towards the higher.
  // Learned while units move over hauls; only appended, never saved.
  struct SpanDirectionItem {
    int32_t lower = 0, higher = 0, code = 0;
  };
  std::vector<SpanDirectionItem> spanDirections;
  // The height the window leaves for the rows (0 without a window).
  int32_t rowAreaHeight = 0;

  // The category tables of the category file and its reader.
  TrainCategoryTables categories;
  TrainCategoryFile categoryFile;
  // The special-information items of the threads of vReal, by ThId: each
  // item's 37 bytes and its text block.
  struct SpecInfoItem {
    uint8_t bytes[37] = {};
    std::string text;
    bool hasText = false;
  };
  std::map<uint16_t, std::vector<SpecInfoItem>> specInfo;
  // The 97-byte warning records read back by the restore, with their text
  // blocks, for the warnings' owner.
  struct RestoredWarning {
    uint8_t bytes[97] = {};
    std::string text;
    bool hasText = false;
  };
  std::vector<RestoredWarning> restoredWarnings;

  // The graph file's state in this run.
  bool saveAllowed = false;     // the restore step has run
  bool restored = false;        // a restore read the file through
  bool eventsLeftOut = false;
  bool workCopyRefused = false;  // the working copy was bad and was put aside
  // The shared folder (with its closing backslash, empty for none) and the
  // entry of the shared file as last read.
  std::string sharedFolder;
  struct SharedEntry {
    int64_t changed = 0, written = 0;
    uint64_t size = 0;
    friend bool operator==(const SharedEntry&, const SharedEntry&) = default;
  };
  std::optional<SharedEntry> sharedEntry;
  time_t lastDumpHour = -1;  // the game hour of the last hourly printout
  time_t lastSave = 0;
  int32_t forecastStartSeconds = 1800;
  int32_t forecastIntervalSeconds = 900;
  // [прогноз] "МаксимумЗадержкиНормПоезда" in seconds (-1 never) and
  // "ВыдачаОшибокСпециализацииПутей".
  int32_t forecastMaxNormDelay = -1;
  bool wayErrorsReported = false;
  bool lastSaveSet = false;
  int32_t currentStationRow = INT_MAX;
  // The station of the last name clicked in the names pane (-1: none).
  int32_t lastStationCode = -1;
  int32_t rowMarker = -1;

  // Selections of the graph windows (thread ids, 0 = none).
  uint16_t markedThreadId = 0;
  uint32_t markedThreadRegion = 0;
  uint16_t editPaneThreadId = 0;
  uint32_t editPaneThreadRegion = 0;
  uint16_t editedThreadId = 0;
  uint16_t selectedThread1 = 0;
  uint16_t selectedThread2 = 0;
  uint16_t duplicateThreadId = 0;
  // The threads the event-time column made from clicks on the graph, and
  // the last of them chosen.
  uint16_t newThread1 = 0;
  uint16_t newThread2 = 0;
  uint16_t lastChosenThread = 0;
  // The open edit of a station row of the edit pane's thread: the thread
  // as it was before the edit (for its undo) and the row's working copy
  // while it is carried into the thread.
  std::optional<HemThreadCopy> backupCopy;
  std::optional<HemThreadCopy> workingCopy;

  // The running-time norms of the neighbouring stations (Hem/HemRunTimes.h)
  // and the percentage above which a run counts as not kept.
  std::vector<PvhPairRecord> runTimes;
  // The minimum intervals at the stations: the direction records first,
  // then those of the pairs (LoadForecastInputs).
  std::vector<IntervalNormRecord> intervalNorms;
  int32_t runNormThreshold = 160;
  // The stations' throat times, read from the settings as they are asked
  // for (Hem/HemNeckTimes.h).
  YardNeckMoveTime neckTimes;

  // The allocator before the vectors: they take ids from it.
  Idtf_t ids;
  Vect_thread vReal;
  Vect_thread vNorm;
  Vect_thread vASOUP;

  HemDisplayFilter DisplayFilter() const;
  // The edit pane's thread becomes `id` (0: none); a thread that neither
  // vReal nor vASOUP holds is refused, changing nothing.
  bool SelectThread(uint16_t id);
  // Removes the threads the column made from clicks (when still there).
  void DropNewThreads();
  // Every ASOUP thread bound to `o1` or `o2` becomes bound to `n` (0: it is
  // unbound); `mark` is the marking the identification gives bound ASOUP
  // threads.
  void RebindAsoup(int32_t mark, uint16_t n, uint16_t o1, uint16_t o2);
  // The graph window's unbinding of ASOUP thread `a` from its train: the
  // executed thread of a's train number and index loses a's first station
  // event (when it holds the same event), else every event the messages
  // gave it, and its identification; `a` is shown unbound. False when the
  // train has no executed thread.
  bool UnbindAsoupFromTrain(HemThread& a);
  // After a change of the display options: bound ASOUP threads are drawn
  // again when a bit of 0xC0 of the second option word is on, else they
  // give up their image and hit region.
  void ShowBoundAsoup();
  bool IsSelectedThread(uint16_t id) const { return id != 0 && (id == selectedThread1 || id == selectedThread2); }

  // Whether no other unit's thread of vReal with `number` has the train
  // index `index` (separators not compared); true for a null index.
  bool IsIndexFree(int32_t number, const char* index, uint16_t ownId);
  // The last shown station row whose top is not below `y` (stopping at the
  // row that contains it; rows with a negative top are not shown), or -1.
  int32_t StationRowAt(int32_t y) const;

  // The fact event of `thread` at station `code`: a station event there,
  // else a span event touching it, else the first event at the nearest
  // station rows around the station's row (one below, one above, further
  // each round); -1 when none.
  int32_t EventIndexNearStation(int32_t code, const HemThread* thread) const;

  // The y of the (park, way) row of a station: half a row height for its
  // first row, one row height more for each row before it; -1 when not
  // found. `result`: 0 found, 1 no such station, 2 no such park, 3 no such
  // way.
  int32_t TrackRowY(int32_t station, int32_t park, int32_t way, int& result) const;
  // From event `start` of thread `id` in vReal, the first station event at
  // `position` or at `second` (when not 0); with a second station the next
  // event must lead to the other one (a station event there or a span
  // between the two). The pair's first event index comes back in `first`,
  // the station found in `position`, the other in `second`.
  bool FindStationPair(uint16_t id, int32_t& position, int32_t& second, int32_t start, int32_t& first);

  // earliest moment := that of vReal, or the game time when vReal has none.
  void UpdateEarliestMoment();

  // The distance of two stations (codes) in the units of the graph's axis.
  int32_t StationDistance(int32_t a, int32_t b);

  // The row flags of the station (second 0 or equal) or of the span, in
  // either order.
  bool RowInArea(int32_t code, int32_t second) const;
  // The first span row of the two stations, in either order; -1 when none.
  int32_t SpanRowIndex(int32_t a, int32_t b) const;
  // Reads "Уч/Тех" of section "настройка": "[ESR1 - ESR2]", each bracket '['
  // (the end belongs to the area) or ']' (it does not).
  void LoadDispatcherArea();
  const std::vector<int32_t>& DispatcherArea() const { return area_; }
  bool SpanInArea(int32_t a, int32_t b) const;

  // The accounting categories ("Категория%d" = "0x%X" of section "Учет";
  // read from section "ГИД" while "Учет" has none).
  void LoadAccountingCategories();
  void SaveAccountingCategories() const;
  void ClearAccountingCategories();
  const std::vector<uint32_t>& AccountingCategories() const { return accounting_; }
  void AddAccountingCategory(uint32_t key) { accounting_.push_back(key); }
  // Whether the category of the two keys (key1 << 16 | key2) is listed.
  bool IsAccountingCategoryKey(uint32_t key) const;
  // After a change of the accounting categories and with the shift
  // analysis: a unit's thread that is not accountable drops its request
  // for an accounting mark (an accountable one keeps it for the accounting
  // strip), then every thread's sums are recomputed.
  void RefreshAccounting(time_t now);

  // The marks of the speed warnings (Hem/HemWarnings.h).
  // A changed warning moves its mark, a thread of vReal of at least three
  // fact events, the first its start and the third naming its number:
  // start, end and window take the warning's times (start and end
  // reported to the dispatch centre again); a warning that no longer
  // starts before it ends loses its mark. The station form leaves a mark
  // whose times no longer fit together as it is and sends no flag.
  // Nothing while the graph is off.
  // The station form moves a mark only while its start stands at
  // `position` (the graph position its start was made with).
  // A span mark's `place`, when given, is the warning's projection on its
  // row (its start position and its extent): its start and end events take
  // them, so a zone that moved moves the mark on the row too.
  struct SpanPlace {
    uint32_t start = 0;
    uint32_t extent = 0;
  };
  void MoveWarningMark(const HemWarningRecord& warning, bool stationForm = false, uint32_t position = 0,
                       const SpanPlace* place = nullptr);
  // A dispatcher's mark (kind 4) whose thread starts with its place event
  // leaves vReal, and the record's text block is released (its reference
  // cleared). False, changing nothing, for any other record or without
  // such a thread.
  bool RemoveUnitWarningMark(WarningRecord& record);
  // A unit's warning (a table entry of no place: the unit's address and
  // train number in its zone words) is bound to the first thread of vReal
  // of that unit and number (and, once bound, of the ThId its way field
  // holds): an unbound entry takes the thread's ThId, written to every
  // table entry of its number. The thread is flagged (TF_WARNED for kind
  // 1, TF_ICONED otherwise), or unflagged on a change (low byte of `mode`
  // not 0) of a warning that no longer holds. Nothing while the graph is
  // off or without such a thread.
  void LinkUnitWarning(WarningEntry& entry, int32_t mode);

  // The vASOUP threads whose ids a vReal thread (or an earlier vASOUP
  // thread) holds get new ids; one that cannot get an id leaves the vector.
  // Run after loading threads with their saved ids.
  void ReissueCollidingAsoupIds();

 private:
  void ForgetSelections(const HemThread& t);
  int32_t DistanceFromSettings(int32_t a, int32_t b) const;

  struct CachedDistance {
    int32_t low, high, distance;
  };
  bool distanceCacheFilled_ = false;
  std::vector<CachedDistance> distanceCache_;
  std::set<std::pair<int32_t, int32_t>> reportedDistances_;
  std::vector<int32_t> area_;
  std::vector<uint32_t> accounting_;
  HemThreadIdsInUse idsInUse_{*this};
  bool shutDown_ = false;
};
THemGlobal& HEM_global();

// The distance of two stations on the graph of the game in hand.
int32_t HemStationDistance(int32_t a, int32_t b);

// The number of threads of the executed graph of the game in hand, written
// to the program's trace (the end of an unattended run reports it).
void TraceTrainGraphThreads();

// `TrainCategoryTable` is loaded.
bool TrainCategoryTableLoaded();
bool HemAccountListReady();
// False without a layout window; under the panel extension only while the
// Setun button with flag 1 is off.
bool TrainGraphMayClose(bool panelExtension, bool setunButtonOn);
// The graph's save now (`intervalTest` false) or when its interval has
// passed.
void HemSaveGraph(bool intervalTest);
void HemWriteAnalysisFile();
