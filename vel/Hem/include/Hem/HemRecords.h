#pragma once
// The train graph's thread and event records.
//
// Each record has two forms: the packed record (`HemEventRecord`,
// `HemThreadRecord`), byte for byte what the graph file and the peers carry
// (vel/Hem/README.md), and the in-memory class (`HemEvent`, `HemThread`)
// that the program works with. The in-memory thread keeps real addresses
// (its first event, its image, its region, its special-information items);
// the packed record has 32-bit slots in their places, and the conversion
// never lets an address leave the process: it writes 0 in them, and 1 or 0
// for whether special information is attached.
//
// The identification block and the forecast block have no addresses and
// are kept packed in memory too; read their fields by value (qz::Value).
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace qz {
class ByteReader;
class ByteWriter;
}  // namespace qz

// Event kinds. A temporary kind is its base kind with ha_TMPMASK added.
enum HemAction : uint32_t {
  ha_ERROR = 0,
  ha_CHANGED = 1,
  ha_FORGET = 2,
  ha_FREEZE = 3,
  ha_FREEZE_OFF = 4,
  ha_ENTER = 5,
  ha_LEAVE = 6,
  ha_MOVE = 7,
  ha_ICNTXT_SPN = 8,
  ha_WRONG_WAY = 9,
  ha_ICNTXT_INFO = 10,
  ha_SPANSTOP = 11,
  ha_SPANSEMASTOP = 12,
  ha_SPANSTOP_END = 13,
  ha_SPANSTOP_INFO = 14,
  ha_LOKOMOTIVE_UNHOOK = 15,
  ha_LOKOMOTIVE_HOOK = 16,
  ha_FORMED = 32,
  ha_DISFORM = 33,
  ha_STOP = 34,
  ha_START = 35,
  ha_THROUGH = 36,
  ha_STAT_OFF = 37,
  ha_STAT_ON = 38,
  ha_WARN_ON = 39,
  ha_WARN_OFF = 40,
  ha_WARN_INFO = 41,
  ha_WIND_INFO = 42,
  ha_ICNTXT_STN = 43,
  ha_EMPTY2USED = 44,
  ha_USED2EMPTY = 45,
  ha_TMPMASK = 64,
  ha_TMP_DISFORM = 97,
  ha_TMP_STOP = 98,
  ha_TMP_START = 99,
  ha_TMP_THROUGH = 100,
  ha_TMP_STAT_ON = 102,
};

// Event flags (`Ops`).
enum : int32_t {
  TE_TEMP = 0x001,
  TE_ASOUP = 0x002,
  TE_WRN_ST = 0x004,
  kTeCrossesBorder = 0x008,
  TE_WRONG_WAY = 0x010,
  TE_MANUAL = 0x020,
  kTeNewForExport = 0x040,
  kTeChangedForExport = 0x080,
  kTeFixedPrediction = 0x100,
};
// The flag bits that two same events share.
constexpr int32_t kSameEventOps = TE_TEMP | TE_WRONG_WAY | kTeFixedPrediction;

// Thread flags (`flags_data`).
enum HemThreadFlags : uint32_t {
  TF_FREEZED = 0x00000001,
  TF_CALCED = 0x00000002,
  TF_WARNED = 0x00000004,
  TF_ICONED = 0x00000008,
  TF_BADCHRONO = 0x00000010,
  TF_GLUED = 0x00000020,
  TF_DROPPED = 0x00000040,
  TF_NOTACCOUNT = 0x00000080,
  TF_NEED_BUILD_IMAGE = 0x00000100,
  TF_NEED_PAINT_IMAGE = 0x00000200,
  TF_NEED_ERASE_IMAGE = 0x00000400,
  TF_NOT_IMAGE = 0x00000800,
  TF_MUSNT_CHANGE = 0x00001000,
  TF_OWNER_THREAD = 0x00002000,
  TF_CHILD_THREAD = 0x00004000,
  TF_ACCOUNT = 0x00008000,
  TF_NEED_ACCMARK = 0x00010000,
  TF_ASOUP = 0x00020000,
  TF_NORM = 0x00040000,
  TF_ASOUP_BINDED = 0x00080000,
  TF_THEREBACK = 0x00100000,
  TF_LOKOMOTIVE = 0x00200000,
  TF_DEVATIONSHOW = 0x00400000,
  TF_DISPRASP = 0x00800000,
  TF_PREDICT = 0x01000000,
  TF_MUSNTTRANSFER = 0x02000000,
  TF_NETTHREAD = 0x04000000,
  TF_INDEX_CHANGED = 0x08000000,
};
// What a copy for saving or sending keeps of the flags: the run's own
// states (frozen day copy, sums current, glued, held by the editor, from a
// peer) do not travel.
constexpr uint32_t kTransferredFlags = ~uint32_t(TF_FREEZED | TF_CALCED | TF_GLUED | TF_MUSNT_CHANGE | TF_NETTHREAD);
static_assert(kTransferredFlags == 0xFBFFEFDCu);

// Train properties (`QZD`).
enum : uint8_t {
  PE_Inf_Razr = 0x01,
  PE_Inf_Tagel = 0x02,
  PE_Inf_Long = 0x04,
  PE_Inf_Negab = 0x08,
  PE_Inf_Clear = 0x40,
  PE_Inf_Pocket = 0x80,
};

// The highest record-store address of a rolling unit; above it (and below
// 0) `PeDBA` holds a pseudo id.
constexpr int32_t kHighestUnitAddress = 0x0FFFFFFF;

#pragma pack(push, 1)

struct WarningRecord;
struct HemEventRecord {
  uint32_t Cat;
  int32_t Ops;
  int32_t Moment;
  int32_t ESR;
  int32_t Park;
  int32_t Waynum;
  uint8_t Spanway;
  int16_t Deviation;
};
static_assert(sizeof(HemEventRecord) == 27);

struct HemTrainIdent {
  int32_t numLoc[3];
  char locoText[30];
  char locoTime[6];
  int32_t numberTrain;
  uint8_t type_pe;
  char index[14];
  int32_t CondLen;
  int32_t WeightBrutto;
  char Negabarit[5];
  uint8_t QZD;
  char file_1042[13];
};
static_assert(sizeof(HemTrainIdent) == 94);
static_assert(offsetof(HemTrainIdent, numberTrain) == 48);
static_assert(offsetof(HemTrainIdent, index) == 53);
static_assert(offsetof(HemTrainIdent, Negabarit) == 75);
static_assert(offsetof(HemTrainIdent, QZD) == 80);

// The forecast's block of a thread (bytes 178..224 of the thread record).
// Fields in order: freight, category priority, manual priority,
// destination, a graph value, plan kind, three graph values, the forecast
// number and two working words, the graph value, the plan moment, a graph
// value.
struct ForecastBlock {
  uint8_t countedKind;      // 0: unit-bound train 1..999 or 6001..6999, else 1
  int16_t priority;         // from the category row
  int16_t priorityAdjust;
  int32_t stopStation;      // forecast stop station; -1 or 0 = none
  int32_t work187;          // working value, not copied
  int32_t state;
  uint8_t b195;
  int32_t v196;
  uint8_t b200;
  int32_t work201[3];       // working values, not copied
  int32_t v213[3];          // [1]: start moment of a predicted thread

  // The copy into a forecast run's working copy (and the graph's copies of
  // threads): the destination's own graph value (work187) stays, the
  // forecast number and the two working words become 0.
  static void CopyForRun(ForecastBlock& to, const ForecastBlock& from);
  // The copy for saving: as CopyForRun, work187 becoming 0 too.
  static void CopyForSave(ForecastBlock& to, const ForecastBlock& from);
};
static_assert(sizeof(ForecastBlock) == 47);

struct HemThreadRecord {
  HemTrainIdent ident;
  int32_t PeDBA;
  uint16_t ThId;
  uint32_t flags_data;
  int32_t sum_T_stop;
  int32_t sum_T_move;
  int32_t sum_L;
  int32_t LastChange;
  int32_t ComingLate;
  uint32_t uCategory;
  uint16_t idBinded;
  int32_t first_idx;
  int32_t first_imidx;
  int32_t imcount;
  int32_t fact;
  int32_t predict;
  int32_t reserv;
  int32_t imreserv;
  // Address slots: always 0 in a record, except specInfo, which is 1 when
  // special-information items go with the thread.
  uint32_t ArrayBody;
  uint32_t Image;
  uint32_t hNewImage;
  uint32_t hMyRegion;
  uint32_t specInfo;
  ForecastBlock forecast;
};
static_assert(sizeof(HemThreadRecord) == 225);
static_assert(offsetof(HemThreadRecord, PeDBA) == 94);
static_assert(offsetof(HemThreadRecord, ThId) == 98);
static_assert(offsetof(HemThreadRecord, flags_data) == 100);
static_assert(offsetof(HemThreadRecord, LastChange) == 116);
static_assert(offsetof(HemThreadRecord, uCategory) == 124);
static_assert(offsetof(HemThreadRecord, first_idx) == 130);
static_assert(offsetof(HemThreadRecord, fact) == 142);
static_assert(offsetof(HemThreadRecord, ArrayBody) == 158);
static_assert(offsetof(HemThreadRecord, specInfo) == 174);
static_assert(offsetof(HemThreadRecord, forecast) == 178);

#pragma pack(pop)

struct HemEvent {
  uint32_t Cat = ha_ERROR;
  int32_t Ops = 0;
  time_t Moment = 0;
  int32_t ESR = 0;
  int32_t Park = 0;    // station event: park; span event: second station
  int32_t Waynum = 0;  // station event: way; span event: position on the span
  uint8_t Spanway = 0;
  int16_t Deviation = 0;  // minutes against the norm

  static bool IsStationKind(uint32_t cat) { return (cat & 0x20) != 0; }
  static bool IsInformationKind(uint32_t cat) {
    return cat == ha_ICNTXT_INFO || cat == ha_SPANSTOP_INFO || cat == ha_WARN_INFO || cat == ha_WIND_INFO;
  }
  bool IsStationEvent() const { return IsStationKind(Cat); }

  // Same kind, place, way and span track, at most 40 s apart, and the same
  // temporary, wrong-way and fixed-prediction bits; the deviation is not
  // compared.
  bool SameAs(const HemEvent& other) const;
  // (ESR, Park) for a span event, (ESR, 0) for a station event or ha_ERROR.
  struct PlacePair {
    int32_t station;
    int32_t second;
  };
  PlacePair Place() const;
  // ESR is one of the codes, or (span event) Park is.
  bool RefersToStation(const int32_t* codes, int count) const;

  friend bool operator==(const HemEvent&, const HemEvent&) = default;

  HemEventRecord ToRecord() const;
  // A moment with the top bit set is a time-determination fault of the
  // source: the bit is dropped (except on information kinds, which carry
  // data in it) and the fault is written to the error log.
  static HemEvent FromRecord(const HemEventRecord& r);
};

// The extract of the graph's threads that the extract page sets: the
// classes, parities and marks of executed (`real_mask`) and normative
// (`norm_mask`) threads, and their number ranges (0 at both ends: all; a
// start above the end wraps round).
struct HemExtract {
  uint32_t real_mask = 127;
  int32_t real_from = 0, real_to = 0;
  uint32_t norm_mask = 117;
  int32_t norm_from = 0, norm_to = 0;
};

// The graph's display filter: the head of the graph object's flags through
// the normative number range.
struct HemDisplayFilter {
  uint32_t options = 0;
  uint32_t shown = 0;  // kinds shown: 0x02 real, 0x08 normative, 0x20 ASOUP, marks ...
  time_t accountFrom = 0;
  time_t accountTo = 0;
  uint32_t realMask = 127;
  int32_t realLow = 0;
  int32_t realHigh = 0;
  uint32_t normMask = 117;
  int32_t normLow = 0;
  int32_t normHigh = 0;
};

struct HemIdentSignal;
class THemGlobal;

class HemThread {
 public:
  HemTrainIdent ident{};
  int32_t PeDBA = 0;
  uint16_t ThId = 0;
  uint32_t flags_data = 0;
  int32_t sum_T_stop = 0;
  int32_t sum_T_move = 0;
  int32_t sum_L = 0;
  time_t LastChange = 0;
  int32_t ComingLate = 0;
  uint32_t uCategory = 0;
  uint16_t idBinded = 0;
  int32_t first_idx = 0;
  int32_t first_imidx = 0;
  int32_t imcount = 0;
  int32_t fact = 0;
  int32_t predict = 0;
  int32_t reserv = 0;
  int32_t imreserv = 0;
  // Cached by the vector on every access; valid until its arrays change.
  HemEvent* ArrayBody = nullptr;
  void* Image = nullptr;
  // Owned by the drawing and the special-information lists; never written
  // out.
  void* hNewImage = nullptr;
  void* hMyRegion = nullptr;
  void* specInfo = nullptr;
  ForecastBlock forecast{};
  // The stop the dispatcher gave the thread at its forecast stop (the
  // graph's forecast panel number); kept for the run, never written out.
  int32_t forecastStopLength = 0;

  // A zeroed thread with the given counts over `events`.
  void Init(int32_t factCount, int32_t predictCount, HemEvent* events);

  bool IsUnitBound() const { return PeDBA >= 0 && PeDBA <= kHighestUnitAddress; }
  int32_t TrainNumber() const { return IsUnitBound() ? ident.numberTrain : 0; }
  static bool IsFreightNumber(int32_t number) { return number >= 1001 && number <= 3999; }
  bool IsEventIndex(int32_t index) const { return index >= 0 && index < fact + predict; }
  int32_t UsedEvents() const { return fact + predict; }

  bool IsWarningMark() const;
  bool IsPossessionMark() const;
  // The warning record of a path (cleared first): a mark's record (a mark
  // whose first event is a warning's or a context mark's) from the graph's
  // warning records, answering 0; for a unit's thread flagged TF_WARNED,
  // the first warning of kind `type` of its unit and train number bound to
  // its ThId (the warnings table's, through the graph's store), answering
  // its table index. -1 for a path without events or record.
  static int32_t GetPassInfo(const HemThread& path, WarningRecord& out, int type);
  // The kind-1 warning of the thread's unit (GetPassInfo) is cancelled:
  // the record takes the thread's unit address and the cancelled speed and
  // is entered again with mode 3. False when there is none.
  bool CancelUnitWarning() const;
  bool IsContextInfoMark() const;
  bool IsStationStateMark() const;
  bool IsStationPseudoPe() const;
  // The kind code of the peer announcements: 16 ASOUP, 8 normative, 2 station
  // pseudo unit, 4 mark, 1 other.
  int NetKind() const;

  // No fact event is a station event.
  bool HasNoStationEvent() const;
  // Deviations are shown for the thread: its own flag, or the graph's
  // display word (DEVIA_PASS_SHOW 0x8000, DEVIA_GRUZ_SHOW 0x10000) for its
  // number's class.
  bool ShowsDeviations(uint32_t graphDisplayWord) const;

  // Moments of the fact events of a unit's thread (0 for any other, and
  // when none is found); information entries are skipped. With
  // `stationFirst` the first station event met answers, else the first
  // event met; failing a station event, the first event met.
  time_t LastEventTime(bool stationFirst) const;
  time_t FirstEventTime(bool stationFirst) const;
  // The same from the event before / after `index`.
  time_t EventTimeBefore(int32_t index, bool stationFirst) const;
  time_t EventTimeAfter(int32_t index, bool stationFirst) const;
  // The first event of the first half (the last of the second half) of
  // the fact events that refers to one of the stations; formations are
  // skipped. `out` is zeroed first.
  bool FirstEventAtStations(HemEvent& out, const int32_t* codes, int count) const;
  bool LastEventAtStations(HemEvent& out, const int32_t* codes, int count) const;
  // The thread passes the place of `event`: its station, or both stations
  // of its span.
  bool PassesPlace(const HemEvent& event) const;

  bool MatchesFilter(const HemDisplayFilter& filter) const;
  // "Д", "Т", "ВМ", then "Н" with the out-of-gauge code when asked.
  std::string CaptionSuffix(bool withCode) const;
  // The caption cut to length - 1 characters: the index with blanks as '-'
  // (with `useIndex`), or the number and its suffix.
  std::string GetCaption(int length, bool withCode, bool useIndex) const;

  // 1 plus the number of events directly after event `i` at its place
  // (information events counted as at the same place); 0 for no such event.
  int32_t RunOfSamePlace(int32_t i) const;
  // Some event at or before `i` of kind 7, 11, 12, 13, 35 or 36 runs on the
  // wrong way (TE_WRONG_WAY).
  bool HasFlag10Event(int32_t i) const;

  // The ASOUP predicates (Hem/HemAsoupThreads.h). The thread's train is
  // the signal's (number, index, the first station event's station, park,
  // way and an operation it allows, its moment within `tolerance`).
  bool MatchesSignal(const HemIdentSignal& signal, int32_t tolerance) const;
  // The thread is the train named by an ASOUP operation `kind` at `station`.
  bool MatchesAsoup(int32_t number, const char* index, uint32_t kind, int32_t station) const;
  bool MatchesAsoupThread(const HemThread& asoup) const;
  // The same train number and index.
  bool SameTrain(const HemThread& other) const;
  // A thread without a train number takes the identification of the
  // listed normative thread (indexes in vNorm) it follows best at the
  // stations of the automatic identification, when it has visited at least
  // the least number of its stations and its last station event is later
  // than `earliest` (0: any). The normative thread is then bound to it and
  // leaves `list`. True when it was bound.
  bool BindToNormative(THemGlobal& g, time_t earliest, std::vector<int32_t>& list);
  // The destination station of the index (its last group) / 1; 0 when the
  // index is 8 characters or shorter.
  int32_t IndexDestination() const;
  // The train index is the null index "0000-000-0000" (Hem/HemExport.h).
  bool HasNullIndex() const;
  // The index of the last fact event that is not ha_SPANSTOP_INFO; -1 none.
  int32_t LastRealEvent() const;
  // The index of the first fact station event (or kind 0 event); -1 none.
  int32_t FirstAsoupStationEvent() const;
  // An ASOUP thread gives up its binding; the executed thread it was bound
  // to is rebuilt from the ASOUP threads still bound to it.
  void UnbindAsoup();

  // The first used event byte for byte equal to `event`, or -1.
  int32_t IndexOfEvent(const HemEvent& event) const;

  // The forecast's edits of the event run (Hem/HemForecastServices.h):
  // `e` appended as the last predicted event (one spare slot needed, false
  // without one); used event `index` removed (false for no such event).
  bool AppendPredictEvent(const HemEvent& e);
  bool RemoveEvent(int32_t index);
  // The stations of the last two station positions (visits) of the fact
  // part, or of all events: `cur` the last, `prev` the one before (0 when
  // not known). False when not even `cur` is known.
  bool LastTwoStations(int32_t& prev, int32_t& cur, bool factOnly = true) const;
  // The forecast's destination becomes `station` when the thread can stop
  // there (a station of its route after its last fact event); else -1.
  bool MarkStopAtStation(int32_t station);

  // The copy that a file or a peer gets: the identification, a pseudo
  // `PeDBA` (a unit address becomes 0: the unit does not exist in another
  // run), the category and the transferred flags; with `keepIds` also
  // `ThId` and `idBinded`. Counts, sums, addresses and the forecast block
  // are zero.
  HemThread CopyForSave(bool keepIds) const;
  HemThread CopyForNet(uint16_t id) const;
  // The identification, `PeDBA` (a unit address as 0), the category and all
  // flags.
  HemThread CopyIdent() const;

  // Every field of the record as text lines (CR LF) for the debug window
  // and the analysis log; the address slots show the record's form (0), so
  // no address of the process reaches a log (Hem/HemThreadDebug.h).
  std::string DebugDump() const;

  // The record of the thread as it stands, its addresses written as 0 and
  // the special-information slot as 1 or 0.
  HemThreadRecord ToRecord() const;
  // A thread from a record: no addresses, whatever the slots held.
  static HemThread FromRecord(const HemThreadRecord& r);
};

// The pseudo id of a station object: 0x7D (or, `secondVariant`, 0x7E) in
// bits 31..24, the two bytes of the caller, the station number in bits
// 7..0; 0 for an object without a station number.
int32_t HemPseudoPe(bool secondVariant, uint8_t high, uint8_t low, uint8_t stationNumber);
// The same id in the other variant: bits 23..0 and the top bit kept.
int32_t HemRetagPseudoPe(int32_t id, bool secondVariant);

// The class of a train number for the filters: 0x1 1..999, 0x2 1001..3999,
// 0x4 6001..6999, 0x8 the others.
uint32_t HemNumberClass(int32_t number);
// 254 unless `mode` is 2; with 2: 0 for 1..999 or 6001..6999, else 1.
int HemNumberKind(int32_t number, int mode);
// Two indexes name the same train when all but their separators agree.
bool HemSameIndex(const char* a, const char* b);

// One thread record from outside bytes (a file, a peer); false, with the
// reader failed, when the input is short or the record's event counts are
// negative. Its addresses come in as none, whatever the slots held.
bool ReadThreadRecord(qz::ByteReader& in, HemThread& out);
void WriteThreadRecord(qz::ByteWriter& out, const HemThread& t);
// `count` event records; false when the input is short (nothing is kept).
bool ReadEventRecords(qz::ByteReader& in, int64_t count, std::vector<HemEvent>& out);
void WriteEventRecords(qz::ByteWriter& out, std::span<const HemEvent> events);
