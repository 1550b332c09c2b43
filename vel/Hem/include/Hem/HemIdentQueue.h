#pragma once
// The graph's identification of its threads by station signals: a signal
// (a train's identification with an operation at a station) from the
// information centre or the message store becomes a request in the graph's
// queue; each pass over the queue matches the requests against the threads
// of vReal and gives the best matching thread its identification once the
// request's deadline has passed.
#include <cstdint>
#include <string>
#include <vector>

#include "Hem/HemRecords.h"
#include "qzlib/TextFileReader.h"

class THemGlobal;

// A station signal: the identification, then the station operation
// (ha_FORMED .. ha_THROUGH; ha_MOVE only for a fictitious-station wait) at
// a station at a game time, with park, way and the approach stations (0 =
// not given).
struct HemIdentSignal {
  HemTrainIdent ident{};
  int32_t station = 0;
  int32_t operation = 0;
  int32_t time = 0;
  int32_t park = 0;
  int32_t way = 0;
  int32_t fromStation = 0;
  int32_t toStation = 0;
};

// A measuring device's question which train passed it at a time: the
// device's record as the disk program sends it (the leading part is not
// read here; the poller turns the device's coordinates into the station at
// the device, A, and the neighbour that fixes the direction, B).
#pragma pack(push, 1)
struct HemMeterRecord {
  char lead[13];
  char device[9];  // NUL-terminated identifier
  int32_t x;
  int32_t y;
  int32_t time;  // the passage, time_t
  int32_t stationA;
  int32_t stationB;
};
#pragma pack(pop)
static_assert(sizeof(HemMeterRecord) == 42);

// One request of the queue.
struct HemIdentRequest {
  HemIdentSignal signal;  // a meter request: a zero block, the meter's time
  HemMeterRecord meter{};
  uint16_t candidate = 0;       // the candidate thread's ThId, 0 none yet
  int32_t candidateEvent = -1;  // its event index
  int32_t best = 0;             // best time difference so far; 0 stops the scan
  int32_t start = 0;            // not scanned before this game time
  int32_t deadline = 0;         // the candidate is not taken before this time
  int32_t kind = 0;             // 0 signal request, 1 meter request
  int32_t state = 0;            // 0 new (full scan due), 1 scanned
  int32_t done = 0;             // 1 after the identification was applied
};

// The queue of the game's graph (created empty, never saved).
std::vector<HemIdentRequest>& HemIdentQueue();

// Entry of a signal; `cancel` is non-zero when the message that gave it was
// cancelled. A signal with another operation or a train number outside
// 1..9998, at a station the graph does not show, or without a usable park
// and way at a station that is not tiny, is only logged. Answers 1 only
// when a cancellation was carried out, else 0; nothing while the graph is
// off.
int HemIdentifyBySignal(const HemIdentSignal& signal, int cancel);

// Queues a request for the signal: scanned from 180 s after its time, its
// candidate taken 600 s after it (a fictitious-station wait: 600 s, 660 s).
void HemAddSignalRequest(const HemIdentSignal& signal);

// Entry of a meter record: queued (scanned from its time, the candidate
// taken 300 s after it) and the pass run; 1, or 0 while the graph is off.
// Its answer goes to the disk program when the candidate is taken.
int HemIdentifyByMeter(const HemMeterRecord& meter);
void HemAddMeterRequest(const HemMeterRecord& meter);
// The train identification's entry for the disk program's query that the
// meter poll read and placed on its span: the query becomes a meter record
// (its file name the leading part, the meter's identity, its coordinate
// and direction, the time and the span's two stations) for
// HemIdentifyByMeter.
void IdentifyFromDiskRecord(const DiskMessageRecord& record);
// The answer to a meter for the thread that passed it:
// "identMeter=<device>\r\nnumberTrain=%04d\r\nindexTrain=%s\r\n" with the
// thread's train number and index, or, for a thread without a number or a
// unit, its ThId + 100000 and "0000_000_0000".
std::string HemMeterAnswerText(const HemMeterRecord& meter, const HemThread& thread);

// The stations of a signal as the queue matches them: the approach
// stations become the station's neighbours on the routes towards them (0
// without a route, or for a route of the station alone).
void HemConvertSignalStations(HemIdentSignal& signal);
// A pass or start at a fictitious station (a station row of the axis)
// towards `toStation`: [ожидание] keyed by the station's code gives the
// minutes (the text kTextHemNoWait for no wait) after which a train that left the
// station towards that one is looked for. 1 when that request was queued.
int HemFictitiousStationWait(int32_t station, const HemIdentSignal& signal);
// Answers a meter's request with the thread of its candidate (nothing when
// the thread is gone).
void HemAnswerMeter(const HemIdentRequest& request);

// The pass over the queue: `start` -1 scans every thread for the due new
// requests, else the index in vReal of the one thread that just changed.
void HemIdentifyPending(int32_t start);

// Removes the first scanned signal request of the train number and gives
// its identification; a zero block when there is none.
HemTrainIdent HemTakeIdentification(int32_t trainNumber);

// Whether a thread's event of kind `kind` may be what operation `op`
// reports: the same kind, a formation for a start, a stop or start for a
// pass, a pass for a stop or start.
bool HemOpCompatible(uint32_t kind, int32_t op);

// The stations next to event `i` of the thread before and after it (0 when
// none): the first neighbour that lies at another place.
void HemEventNeighbours(const HemThread& t, int32_t i, int32_t& before, int32_t& after);
