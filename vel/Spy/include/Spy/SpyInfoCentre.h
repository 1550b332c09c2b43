#pragma once
// The messages of the information centre that arrive through the outside
// exchange (Dspr/Ap70Exchange.h): the receive pump, the dispatch by frame,
// the test log "test.dwc" and the train-operation frames (:004 and :333),
// which give a unit of the simulation its train data.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HemIdentSignal;  // Hem/HemIdentQueue.h

// The fields of an operation frame, in their order; the frame's refusal
// text is 14192 + the failing field (kFrame: the frame as a whole).
enum class InfoCentreField : uint8_t {
  kFrame,
  kSender,
  kStation,
  kOperation,
  kTime,
  kCoordinate,
  kNeighbour,
  kNumber,
  kIndex,
  kLength,
  kMass,
  kMark,
  kFlag,
  kCategory,
  kUnit,
};
inline constexpr uint32_t kTextInfoCentreFieldFirst = 14192;
// The suffix of a station track's name after its number ("4" + "П").
inline constexpr uint32_t kTextInfoCentreTrackSuffix = 14183;

// One train operation of the information centre:
// "(:004 KK SSSSS OO DDMMHHMM BB/CC NNNNN:TTTT IIII III IIII LLL MMMMM KKKK F CC UUUUUUUUUU:)"
// (operations 4, 11, 54 and 61 name two neighbours, "NNNNN+NNNNN:").
struct InfoCentreOperation {
  bool frame333 = false;
  int32_t sender = 0;     // KK, 2 digits
  int32_t station = 0;    // station code, 5 digits
  int32_t operation = 0;  // 2 digits
  char time[9] = {};      // DDMMHHMM
  int32_t coordinateB = 0, coordinateC = 0;
  int32_t neighbours[2] = {};
  int32_t number = 0;     // train number, 4 digits
  char index[14] = {};    // 13 characters: digits and blanks
  int32_t length = 0;     // 3 digits
  int32_t mass = 0;       // 5 digits
  char mark[5] = {};      // 4 characters
  int32_t flag = 0;       // at most 2 digits
  int32_t category = 0;   // at most 2 digits
  uint32_t unitNumber = 0;  // 10 digits, 0 for no unit of the simulation

  // The unit's marks: 8 for a mark other than "0000", 1 for a flag, 2 for
  // category 3..5, 4 for category 4, 6 or 7.
  uint8_t PackedFlags() const;
};

// The train graph's station signal of an operation without a unit of the
// simulation (codes 1..6 and 11, or 51..56 and 61): the event kind with its
// approach stations, the time DDMMHHMM in the year of `now` (seconds 0),
// the coordinate as park and way, the train data and the message's file
// name. False for the other codes and for a time that is not a date.
bool InfoCentreSignal(const InfoCentreOperation& op, const std::string& fileName, time_t now, HemIdentSignal& out);

// The units the centre lists for a station:
// "(:003 KK DDMMHHMM SSSSS SSSSS:" then entries
// "UUUUUUUUUU BB/CC TTTT IIII III IIII LLL MMMMM KKKK F CC:" (each ended by
// ':' or a newline), and ")" to end the list. TTTT is a train number or a
// kind: "A001" locomotive, "A002" no train, "A003", "A004" wagons.
struct InfoCentreListEntry {
  uint32_t unitNumber = 0;  // the unit's record address as it stands; 0: none
  int32_t coordinateB = 0, coordinateC = 0;
  char kind[5] = {};      // "A001".."A004", or the train number's digits
  char index[14] = {};
  int32_t length = 0, mass = 0;
  char mark[5] = {};
  int32_t flag = 0, category = 0;
  bool IsNumber() const { return kind[0] >= '0' && kind[0] <= '9'; }
};
struct InfoCentreTrainList {
  int32_t sender = 0;
  char time[9] = {};
  int32_t station = 0, secondCode = 0;
  std::vector<InfoCentreListEntry> entries;
};

// The unit's marks packed from a mark, a flag and a category (as above).
uint8_t InfoCentrePackedFlags(const char* mark, int32_t flag, int32_t category);

// The frame's number: the token between its first ':' and the next blank
// ("004"); empty when there is none.
std::string InfoCentreFrameNumber(std::string_view text);
// Reads an operation frame (number "004" or "333"); false with the first
// failing field in `failed` when a field is missing, too long or not of its
// kind. Any bytes are safe.
bool ReadInfoCentreOperation(std::string_view text, InfoCentreOperation& op, InfoCentreField& failed);

// Reads a train list (number "003"), the whole list before any of it is
// used; false when the header or an entry is malformed.
bool ReadInfoCentreTrainList(std::string_view text, InfoCentreTrainList& list);
// Applies a train list: each entry that names a rolling unit gives it the
// kind or the train number and the index (the record written, ha_CHANGED
// reported, the occupancy re-announced); "A002" (no train) and "A004" make
// the unit forgotten instead, its record unchanged.
void SpyInfoCentreTrainList(const InfoCentreTrainList& list);

// The unit of the simulation an operation names: its number XOR the
// checkpoint code [ИВЦ] "КПП" shifted left by 24 must be a record of the
// rolling units' file; otherwise the settings error log says which code
// would have fitted and the answer is 0.
uint32_t InfoCentreUnitAddress(uint32_t unitNumber);

// Applies an operation frame: with a unit of the simulation, its record
// takes the train data (kind 0, or 1 with ha_DISFORM reported for
// operation 5), ha_CHANGED reaches the train graph and the occupancy is
// re-announced. False when the frame is refused.
bool SpyInfoCentreOperation(const InfoCentreOperation& op, const std::string& fileName);

// The centre's request for the trains of a station or a span:
// "(:001 KK DDMMHHMM AAAAA BBBBB:" where A and B are keys of [ИВЦ] whose
// values are station numbers (B "00" or 0: a station, else the span of A
// and B).
struct InfoCentreRequest {
  char sender[3] = {};
  char time[9] = {};
  char keyA[6] = {};
  char keyB[6] = {};
};
// Reads a request frame (number "001"); false when a field has another
// length. Any bytes are safe.
bool ReadInfoCentreRequest(std::string_view text, InfoCentreRequest& request);
// The reply (:002) to a request: a header, then one entry per unit of the
// simulation on the station's numbered tracks or on the span's approach
// sections ("UUUUUUUUUU BB/CC TTTT IIIIIIIIIIIII."), for a station also one
// per occupied track element without a unit; empty when key A names no
// station. `now` stamps the header.
std::string InfoCentreReplyText(const InfoCentreRequest& request, time_t now);
// Answers a request through the exchange with the request flag of
// [ИВЦ] "кпп_" + KK; false when the request is refused.
bool SpyInfoCentreRequest(const InfoCentreRequest& request);

// Handles one received message; `fileName` is the name of a reply kept in
// the exchange catalogue (empty for others). A message without text only
// removes that file.
void SpyInfoCentreDispatch(const std::string& text, std::string& fileName);
// The receive pump, every game second from the graph's task table: takes
// the waiting messages of the exchange, then those of the replay, and
// dispatches each; nothing while the pump is paused.
void SpyInfoCentreReceive();
// The pump for the centre's test, paused or not: the first file whose name
// carries the exchange's reply marker is not dispatched but handed back in
// `answer` (true); false when none came.
bool SpyInfoCentreAwaitAnswer(std::string& answer);
// The centre's test pauses the periodic pump while it waits.
void SpyInfoCentrePause(bool paused);
// The replay's next message (Spy/SpyInfoCentreReplay.h) once the game clock
// has come to its stamp, shown (its first 59 characters) on the message
// bar; none before, while the replay is off and after its last message.
std::optional<std::string> SpyInfoCentreReplayNext();

// Appends "@dd.mm.yy HH:MM>" (game time), the text and a newline to
// "test.dwc" in the black box's folder ([пути] "ЧерныйЯщик"); over 50 MiB
// the file becomes "test.dwo", replacing an older one.
void SpyInfoCentreLog(const std::string& text);
