// The switch motors' current curves: building a throw's curve, playing the
// samples tick by tick, the needle's geometry, and the blocks of remote
// procedure 83.
#include "Simulate/AmmeterSeries.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Net/ClientMessages.h"
#include "Se/StationIdentity.h"
#include "Simulate/NeighbourServices.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

namespace {

constinit const GameSlot<AmmeterSeries> kAmmeterSeriesSlot("ammeter series");

// The stalled motor's current, as a factor of the nominal one.
constexpr double kStallFactor = 1.35;
// The sample step in milliseconds.
constexpr int32_t kStepMs = 60;
// The message kind that tells the pupils of new samples.
constexpr char kAmmeterNotice = 'i';
// The view right of a client's rights byte.
constexpr int32_t kViewRight = 0x01;

// The nominal current as a float's bits, so that any thread may read it.
std::atomic<float> g_nominal{2.0f};

// The samples of one curve, at most kAmmeterMaxSamples of them.
class Curve {
 public:
  void Push(float v) {
    if (samples_.size() < kAmmeterMaxSamples) samples_.push_back(v);
  }
  // `times` copies of v (a count computed unsigned, as the instrument does).
  void Hold(float v, uint32_t times) {
    const size_t room = kAmmeterMaxSamples - samples_.size();
    samples_.insert(samples_.end(), std::min<size_t>(times, room), v);
  }
  bool Full() const { return samples_.size() >= kAmmeterMaxSamples; }
  std::vector<float> Take() { return std::move(samples_); }

 private:
  std::vector<float> samples_;
};

}  // namespace

float AmmeterNominalFor(float argument) {
  if (argument * kStallFactor > 5) return 3.7f;
  if (argument < 0.5f) return 0.5f;
  return argument;
}

float AmmeterNominal() { return g_nominal.load(); }
void SetAmmeterNominal(float nominal) { g_nominal.store(nominal); }

std::vector<float> AmmeterCurve(float nominal, float start, int32_t durationMs, int32_t offsetMs, bool namesake,
                                bool blocked) {
  const float n = nominal;
  float q = start;
  // The ramp takes a quarter of the throw: k steps of c.
  const int32_t k = static_cast<int32_t>(std::trunc(durationMs * 0.25)) / kStepMs;
  // A throw too short for one step (or a negative throw time) has no ramp:
  // the curve is its holds.
  const bool ramps = k > 0;
  const float c = ramps ? n / static_cast<float>(k) : 0.0f;
  Curve out;
  if (blocked) {
    int32_t t = durationMs - durationMs / 12;
    while (ramps && q + c < n && !out.Full()) {
      q += c;
      out.Push(q);
      t -= kStepMs;
    }
    q = n;
    if (t >= 0) out.Hold(n, (static_cast<uint32_t>(t) + kStepMs) / kStepMs);
    while (ramps && q + c < kStallFactor * n && !out.Full()) {
      q += c;
      out.Push(q);
    }
    q = static_cast<float>(kStallFactor * n);
    // 8/3 of the throw time does not fit 32 bits for the longest throws.
    const int64_t h = (static_cast<int64_t>(durationMs) * 8) / 3;
    if (h >= 0) out.Hold(q, static_cast<uint32_t>(std::min<int64_t>((h + kStepMs) / kStepMs, kAmmeterMaxSamples)));
    while (ramps && q - c > 0 && !out.Full()) {
      q -= c;
      out.Push(q);
    }
    return out.Take();
  }
  if (namesake) {
    int32_t t = durationMs;
    while (ramps && q + c < n && !out.Full()) {
      q += c;
      out.Push(q);
      t -= kStepMs;
    }
    q = n;
    std::vector<float> recorded;
    if (t >= offsetMs / 2) {
      const uint32_t times = static_cast<uint32_t>(t - offsetMs / 2) / kStepMs + 1;
      out.Hold(n, times);
      recorded.assign(std::min<size_t>(times, kAmmeterMaxSamples), n);
    }
    while (ramps && q - c > n * 0.5f && !out.Full()) {
      q -= c;
      out.Push(q);
      recorded.push_back(q);
    }
    // The current climbs back from the dip and holds again.
    if (!recorded.empty()) recorded.pop_back();
    for (auto it = recorded.rbegin(); it != recorded.rend() && !out.Full(); ++it) out.Push(*it);
    q = n;
    while (ramps && q - c > 0 && !out.Full()) {
      q -= c;
      out.Push(q);
    }
    return out.Take();
  }
  int32_t t = durationMs;
  while (ramps && std::fabs(n - q) > c && !out.Full()) {
    q = q <= n ? q + c : q - c;
    out.Push(q);
    t -= kStepMs;
  }
  q = n;
  if (offsetMs <= t) out.Hold(n, static_cast<uint32_t>(t - offsetMs) / kStepMs + 1);
  while (ramps && q - c > 0 && !out.Full()) {
    q -= c;
    out.Push(q);
  }
  return out.Take();
}

void AmmeterSeries::AddThrow(int32_t station, float nominal, int32_t durationMs, int32_t offsetMs, bool namesake,
                             bool blocked) {
  float start = 0;
  AmmeterEntry* continued = nullptr;
  for (AmmeterEntry& e : entries_)
    if (e.station == station && !e.samples.empty()) {
      start = e.samples.front();
      e.samples.clear();
      continued = &e;
      break;
    }
  const std::vector<float> curve = AmmeterCurve(nominal, start, durationMs, offsetMs, namesake, blocked);
  if (continued) {
    continued->samples.assign(curve.begin(), curve.end());
    return;
  }
  AmmeterEntry e;
  e.station = station;
  e.flag = namesake ? 1 : 0;
  e.samples.assign(curve.begin(), curve.end());
  entries_.push_back(std::move(e));
}

float AmmeterSeries::PlayStep(int32_t displayed, int speedFactor, float nominal, const std::function<int()>& random) {
  float v = 0;
  const float stall = static_cast<float>(kStallFactor * nominal);
  for (AmmeterEntry& e : entries_) {
    if (e.station == displayed && speedFactor > 0 && !e.samples.empty()) {
      v = e.samples.front();
      // The stalled motor flickers by up to 0.1 A.
      if (std::fabs(v - stall) < 0.01f) v = stall + static_cast<float>((random() % 100 - 50) * 0.002);
    }
    const size_t drop = std::min(e.samples.size(), static_cast<size_t>(std::max(speedFactor, 0)));
    e.samples.erase(e.samples.begin(), e.samples.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  return v;
}

void AmmeterSeries::DropEmpty() {
  std::erase_if(entries_, [](const AmmeterEntry& e) { return e.samples.empty(); });
}

size_t AmmeterSeries::Pack(const int32_t* codes, size_t count, char* buffer, size_t capacity) const {
  if (!buffer || (!codes && count > 0)) return 0;
  size_t used = 0;
  for (const AmmeterEntry& e : entries_) {
    if (std::find(codes, codes + count, e.station) == codes + count) continue;
    const size_t size = kAmmeterBlockHead + 4 * e.samples.size();
    if (size > capacity - used) continue;
    qz::ByteWriter w;
    w.I32(e.station);
    w.U8(e.flag);
    w.I32(static_cast<int32_t>(e.samples.size()));
    for (float s : e.samples) {
      uint32_t bits;
      std::memcpy(&bits, &s, 4);
      w.U32(bits);
    }
    std::memcpy(buffer + used, w.Out().data(), w.Size());
    used += w.Size();
  }
  return used;
}

void AmmeterSeries::Receive(std::string_view bytes) {
  entries_.clear();
  qz::ByteReader r(bytes);
  while (r.Has(kAmmeterBlockHead)) {
    AmmeterEntry e;
    e.station = r.I32();
    e.flag = r.U8();
    const int32_t count = r.I32();
    if (count < 0 || !r.Has(4 * static_cast<size_t>(count))) break;
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t bits = r.U32();
      float s;
      std::memcpy(&s, &bits, 4);
      e.samples.push_back(s);
    }
    entries_.push_back(std::move(e));
  }
}

AmmeterSeries& TheAmmeterSeries() { return *kAmmeterSeriesSlot; }

void AmpermetrReceive(int32_t size, const char* buffer) {
  const size_t n = buffer != nullptr && size > 0 ? static_cast<size_t>(size) : 0;
  TheAmmeterSeries().Receive(std::string_view(n > 0 ? buffer : "", n));
}

float AmmeterPlayer::Tick(AmmeterSeries& series, int32_t displayed, int speedFactor, float nominal, uint32_t nowMs,
                          const std::function<int()>& random) {
  series.DropEmpty();
  float v = series.PlayStep(displayed, speedFactor, nominal, random);
  if (v > previous && previous == 0) {
    steps = 0;
    riseTick = nowMs;
  }
  if (v != 0) {
    ++steps;
    // A timer that came late is caught up by one more step at most.
    if (steps < (nowMs - riseTick) / kStepMs + 1) {
      v = series.PlayStep(displayed, speedFactor, nominal, random);
      ++steps;
    }
  }
  previous = v;
  return v;
}

AmmeterPoint AmmeterNeedleEnd(float amperes) {
  const double theta = 1.998 + amperes * 0.2 * 2.302;
  return {static_cast<int>(std::trunc(44 - 34 * std::sin(theta))), static_cast<int>(std::trunc(52 + 34 * std::cos(theta)))};
}

void AmpermetrAddSamples(int32_t stationCode, int32_t durationMs, int32_t offsetMs, bool namesake, bool blocked) {
  AmmeterSeries& series = TheAmmeterSeries();
  series.AddThrow(stationCode, AmmeterNominal(), durationMs, offsetMs, namesake, blocked);
  for (const AmmeterEntry& e : series.Entries())
    if (e.station == stationCode && !e.samples.empty()) {
      const float peak = *std::max_element(e.samples.begin(), e.samples.end());
      DebugTrace().PrintFmt("Ammeter: %s, %d samples, peak %.1f A", StationDisplayName(stationCode).c_str(),
                            static_cast<int>(e.samples.size()), static_cast<double>(peak));
      break;
    }
  const uint16_t empty = 0;
  SendToClientsWithRights(&empty, sizeof empty, kAmmeterNotice, stationCode, kViewRight);
}
