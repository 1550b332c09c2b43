/*
 * Follows each watched subscriber's link by the frames that arrive from it and hands those frames
 * on to UartDecodeTk. UartLinkWatchEntry takes a frame, marks the bits it brings in the
 * subscriber's record and brings the link up once enough bits are in. UartLinkWatchStep is the
 * other half: it drops a record whose deadline has passed. When the visible option is on, objects
 * of a lost station are zeroed in the model while frames go into a saved copy, and the copy is put
 * back when the link returns. Records must be installed first, since frames without one are only
 * decoded.
 */
#include "Uart/LinkWatch.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Uart/ChannelSet.h"
#include "Uart/CommandRouting.h"
#include "Uart/FieldPartners.h"
#include "qzlib/EventPro.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {
std::vector<uint8_t>& Saved() {
  static std::vector<uint8_t> saved;
  return saved;
}

// The saved copy covers the model memory it stands in for.
UartImage SavedImage(const UartImage& image) {
  std::vector<uint8_t>& saved = Saved();
  // Growth fills with zeros and may move the vector's storage, so an image taken earlier must not
  // be kept across calls. The copy never shrinks here and may be longer than the model image.
  if (saved.size() < image.count) saved.resize(image.count, 0);
  return UartImage(saved.data(), static_cast<uint32_t>(saved.size()));
}

void ClearReceived(UartWatchRecord& r) { std::memset(r.received, 0, sizeof r.received); }

// Counts distinct bits over the whole array, so a frame repeated many times brings the link no
// closer.
bool Established(const UartWatchRecord& r) { return UartLinkBitsSet(r) >= r.expectedBits; }

// The record now holds every expected bit: OK, the blanked objects back,
// the link reported.
void ComeUp(UartWatchRecord& r, UartImage image) {
  r.state = kLinkOk;
  // Needed before the caller decodes the completing frame: that frame then goes into the model on
  // top of the restored bytes, instead of being overwritten by them.
  if (UartLinkWatchOptions().visible) UartStationMemorySwap(r.lastObject, image, r.firstObject, 0);
  UartObjectChanged(r.station, 0);
}

void StartReceiving(UartWatchRecord& r) {
  ClearReceived(r);
  r.state = kLinkPart;
  if (UartLinkWatchOptions().poll) UartPollStation(r.station);
}

// Reports of a station's link, without the record.
void Report(int station, bool lost) {
  UartFieldPartners& p = UartPartners();
  // The activity flag is set even for an untracked station; the graph action, the alarm and the
  // event are left to tracked ones.
  if (lost) p.TractCheckRefresh(station);
  p.SetStationActive(station, !lost);
  if (!p.StationTracked(station)) return;
  p.TrainGraphAction(lost ? kLinkLostAction : kLinkUpAction, kLinkObjectBase + static_cast<uint32_t>(station),
                     GameClock::Instance().Now());
  p.LogicAlarm(station, !lost);
  EventBody body = MakeEventBody(kEventSystem, 4);
  SetEventStation(body, station);
  body.flags = lost ? 1u : 0u;
  EventPro::Instance().Add(body);
}
}  // namespace

UartLinkWatchSettings& UartLinkWatchOptions() {
  static UartLinkWatchSettings settings;
  return settings;
}

void UartReadLinkWatchSettings(bool precompiled) {
  UartLinkWatchSettings& s = UartLinkWatchOptions();
  s.watchOn = ProfileReadBool("настройка", "КонтрольСвязи", false);
  s.visible = ProfileReadBool("настройка", "КонтрольСвязиВиден", false);
  char text[256] = {};
  ProfileReadString("настройка", "КонтрольСвязи", "", text, sizeof text);
  // The same key is read twice, as a flag and as text: the word may stand anywhere in the value to
  // turn polling on.
  s.poll = std::strstr(text, "опрос") != nullptr;
  s.noSecondGroupError = ProfileReadBool("совместимость", "ОшибкаНет2Группы", false);
  if (precompiled) s.watchOn = s.visible = false;
}

void UartLinkWatchInstall(std::vector<UartWatchRecord> records) {
  bool logged = false;
  for (UartWatchRecord& r : records) {
    // UartLinkMarkBits refuses bits from kLinkReceivedBits up, so a larger expectation could never
    // be met and the link would never come up. Every such record is cut to the limit, but only the
    // first is logged.
    if (r.expectedBits <= kLinkReceivedBits) continue;
    if (!logged) {
      logged = true;
      LogError("Контроль связи: абонент %X станции %d ждёт %d бит ТС, учтены %d", unsigned(r.subscriber),
               int(r.station), int(r.expectedBits), int(kLinkReceivedBits));
    }
    r.expectedBits = kLinkReceivedBits;
  }
  UartLinkWatchRecords() = std::move(records);
}

int32_t UartLinkBitsSet(const UartWatchRecord& r) {
  int32_t n = 0;
  for (uint8_t b : r.received) n += std::popcount(b);
  return n;
}

void UartLinkMarkBits(UartWatchRecord& r, int32_t first, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t bit = first + i;
    if (bit < 0 || bit >= kLinkReceivedBits) return;
    // Bit 10, for example, is mask 4 in byte 1.
    r.received[bit >> 3] = static_cast<uint8_t>(r.received[bit >> 3] | (1u << (bit & 7)));
  }
}

void UartLinkMarkRuns(UartWatchRecord& r, const IO_tstamp_buffer& f) {
  if (f.length < 3) return;
  const int l = f.data[2] & 0x1F;
  if (l == 0 || l <= 6) return;
  const int b = l - 5;
  // The step c is also the run length plus one. With data[2] = 8, b and c are 3, so one pass marks
  // two bits from data[3]. With data[2] = 72, b is 3 and c is 2, so data[3] and data[5] each name
  // a single bit. As l is at least 7 here, c is never below 2 and the loop advances.
  const int c = (f.data[2] < 32 || (f.data[2] >> 5) == 1) ? b : 2;
  for (int i = 0; i < b; i += c) {
    // Only the bytes the frame holds.
    if (3 + i >= f.length) return;
    const int32_t e = f.data[3 + i];
    if (e < r.expectedBits) UartLinkMarkBits(r, e, std::min<int32_t>(c - 1, r.expectedBits - e));
  }
}

void UartStationMemorySwap(int32_t lastObject, UartImage image, int32_t firstObject, int direction) {
  if (firstObject < 0 || lastObject < firstObject || !image.Holds(static_cast<uint32_t>(lastObject))) return;
  UartImage saved = SavedImage(image);
  // Both ends are included: objects 10 to 14 make 5 bytes.
  const size_t n = static_cast<size_t>(lastObject - firstObject + 1);
  uint8_t* memory = image.bytes + firstObject;
  uint8_t* copy = saved.bytes + firstObject;
  if (direction == 1) {
    std::memcpy(copy, memory, n);
    std::memset(memory, 0, n);
  } else {
    std::memcpy(memory, copy, n);
  }
}

void UartLinkWatchEntry(const IO_tstamp_buffer& f, UartImage image) {
  if (f.length < 3) return;
  std::vector<UartWatchRecord>& records = UartLinkWatchRecords();
  auto it = std::find_if(records.begin(), records.end(),
                         [&](const UartWatchRecord& r) { return r.subscriber == f.data[1]; });
  if (it == records.end()) {
    UartDecodeTk(f, image);
    return;
  }
  UartWatchRecord& r = *it;
  bool notEstablished = r.state != kLinkOk;
  const int32_t time = static_cast<int32_t>(f.timeStamp);
  const uint8_t type = f.data[0];
  const uint8_t fourth = f.length > 3 ? f.data[3] : 0;
  if (type == 12) {
    bool count = true;
    if (r.state == kLinkNone) {
      ClearReceived(r);
      r.state = kLinkPart;
      if (UartLinkWatchOptions().poll) UartPollStation(r.station);
    } else if (r.state == kLinkOk) {
      r.position = fourth;
      r.deadline = time + kLinkLifetime;
      count = false;
    } else if (r.state != kLinkPart) {
      SystemFailureAt("A", "uart", 465);
    }
    // A frame refused here neither marks bits nor moves the deadline, so it cannot keep a partial
    // link alive.
    if (count && f.data[2] >= 32 && fourth >= r.expectedBits) count = false;
    if (count) {
      r.position = fourth;
      UartLinkMarkRuns(r, f);
      r.deadline = time + kLinkLifetime;
      notEstablished = !Established(r);
      if (!notEstablished) ComeUp(r, image);
    }
  } else {
    if (r.state == kLinkNone) {
      StartReceiving(r);
      // Bits 32 to 47 are the group a frame with data[2] = 2 would bring; marking them at the
      // start lets the link come up without that group.
      if (UartLinkWatchOptions().noSecondGroupError) UartLinkMarkBits(r, 32, 16);
    }
    if (r.state == kLinkPart) {
      const int32_t d = f.data[2] * 16;
      if (d < r.expectedBits) {
        // With data[2] = 3 and 56 expected bits, d is 48 and only bits 48 to 55 are marked.
        r.position = d;
        // Every bit of the group that the subscriber is expected to send.
        UartLinkMarkBits(r, d, std::min(d + 16, r.expectedBits) - d);
        r.deadline = time + kLinkLifetime;
        notEstablished = !Established(r);
        if (!notEstablished) ComeUp(r, image);
      }
    } else if (r.state == kLinkOk) {
      r.position = f.data[2] * 16;
      r.deadline = time + kLinkLifetime;
    } else {
      SystemFailureAt("A", "uart", 553);
    }
  }
  // While the link is not up, the model keeps its blanked bytes and the news gathers in the saved
  // copy, which ComeUp later brings back.
  if (UartLinkWatchOptions().visible && notEstablished)
    UartDecodeTk(f, SavedImage(image));
  else
    UartDecodeTk(f, image);
}

void UartLinkWatchStep(UartImage image) { UartLinkWatchStep(image, UART_ChannelSet::Instance().intakeTime); }

void UartLinkWatchStep(UartImage image, uint32_t now) {
  if (!UartLinkWatchOptions().watchOn) return;
  const int32_t t = static_cast<int32_t>(now);
  for (UartWatchRecord& r : UartLinkWatchRecords()) {
    if (r.state == kLinkNone) continue;
    if (r.state != kLinkPart && r.state != kLinkOk) SystemFailureAt("A", "uart", 624);
    // A deadline equal to the current time already counts as passed.
    if (t < r.deadline) continue;
    const bool wasOk = r.state == kLinkOk;
    // The bytes are saved before they are zeroed, and both happen before the loss is reported. A
    // record that was only partly received drops back without blanking or report.
    if (wasOk && UartLinkWatchOptions().visible) UartStationMemorySwap(r.lastObject, image, r.firstObject, 1);
    r.state = kLinkNone;
    ClearReceived(r);
    if (wasOk) UartObjectChanged(r.station, 1);
  }
}

void UartObjectChanged(int station, int lost) { Report(station, lost != 0); }

// Only reports: the records keep their state, bits and deadlines.
void UartReportAllLost() {
  if (!UartLinkWatchOptions().watchOn) return;
  for (const UartWatchRecord& r : UartLinkWatchRecords()) Report(r.station, true);
}

std::vector<uint8_t>& UartLinkSavedCopy() { return Saved(); }

// The installed records stay; the saved copy grows again from zeros when next needed.
void UartLinkWatchReset() {
  UartLinkWatchOptions() = UartLinkWatchSettings();
  Saved().clear();
}
