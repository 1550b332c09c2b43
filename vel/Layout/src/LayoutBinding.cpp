// The binding of a model-memory index to the layout elements of its object.
#include "Layout/LayoutBinding.h"

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHauls.h"
#include "Layout/LayoutRegistry.h"

namespace {

// Runs f on each element of the object at the index. ObjectAt gives null for 0, for a negative or
// too large index and for an empty slot; nothing runs then, so the methods below need no check of
// their own.
template <typename F>
void Each(int32_t index, F f) {
  if (LayoutObject* o = TheLayoutModel().ObjectAt(index))
    for (const auto& e : o->Elements()) f(*e);
}

template <typename F>
bool Any(int32_t index, F f) {
  bool any = false;
  Each(index, [&](CElement& e) { any = any || f(e); });
  return any;
}

// The signals, lamps and switches of a LocoNet layout have kind 1 too, so the cast decides; null
// means that the object has no track of that kind.
const CWayElement* TrackOf(int32_t index) {
  const CWayElement* track = nullptr;
  Each(index, [&](CElement& e) {
    if (!track && e.Kind() == 1) track = dynamic_cast<const CWayElement*>(&e);
  });
  return track;
}

}  // namespace

bool LayoutBinding::ThrowsItself() const {
  return Any(index_, [](CElement& e) { return e.PairedSwitchActive(); });
}

// Nothing of a layout forbids the rolling-unit commands on a station
// element until the layout's trains are built.
bool LayoutBinding::AllowsUnitCommands() const { return true; }

// A switch that throws itself moves its partner as well and stores both new states in the model;
// SetSwitchState only sends the commands and leaves the stored state as it is.
void LayoutBinding::SetValue(int32_t value) const {
  const uint8_t state = static_cast<uint8_t>(value);
  if (ThrowsItself())
    Each(index_, [&](CElement& e) { e.PairedSwitchCommand(state); });
  else
    Each(index_, [&](CElement& e) { e.SetSwitchState(state); });
}

// The elements act before the state is stored, so whatever they call still reads the old state of
// this index from the model.
void LayoutBinding::SetState(int32_t state) const {
  Send(state);
  TheLayoutModel().SetStateOf(index_, static_cast<uint8_t>(state));
}

void LayoutBinding::Send(int32_t state) const {
  Each(index_, [&](CElement& e) { e.SetState(static_cast<uint8_t>(state), 0); });
}

bool LayoutBinding::TakesStates() const {
  return Any(index_, [](CElement& e) { return e.TakesStates(); });
}

void LayoutBinding::LinkRoute(uint32_t nextSignal, int flag) const {
  Each(index_, [&](CElement& e) { e.LinkNextSignal(nextSignal, flag & 1); });
}

void LayoutBinding::LinkPreviousSignal(uint32_t object) const {
  Each(index_, [&](CElement& e) { e.LinkPreviousSignal(object); });
}

// The first element with an aspect other than 0 decides; 0 also comes back when nothing is bound.
int LayoutBinding::Aspect() const {
  int aspect = 0;
  Each(index_, [&](CElement& e) {
    if (aspect == 0) aspect = e.Aspect();
  });
  return aspect;
}

void LayoutBinding::NextSignalChanged(int value) const {
  Each(index_, [&](CElement& e) { e.NextSignalChanged(value); });
}

std::string LayoutBinding::UnreportedSensors() const {
  const CWayElement* track = TrackOf(index_);
  return track ? track->UnreportedText() : std::string();
}

// Pieces are measured from the neighbour's side, so a position seen from the other end is
// mirrored: 30 becomes 70. Where two pieces meet the later one wins: with 0..40 and 40..100,
// position 40 names the second sensor.
std::string LayoutBinding::SensorAt(uint32_t from, int32_t percent) const {
  const CWayElement* track = TrackOf(index_);
  if (!track) return {};
  const int32_t seen = from == track->Neighbour() ? percent : 100 - percent;
  // Board 1's sensor 1 has id 0: whether one holds the position is kept
  // apart from its id, so that it is named as "1:1", not as none.
  const LayoutSensor* found = nullptr;
  for (const LayoutSensor& s : track->Sensors())
    if (s.start <= seen && seen <= s.end) found = &s;
  if (!found) return "0:0";
  return std::to_string(found->id / 256 + 1) + ":" + std::to_string(found->id % 256 + 1);
}

void SetLayoutBindingState(int32_t index, uint8_t state) { LayoutBinding(index).SetState(state); }

uint8_t LayoutBindingValue(int32_t index) { return TheLayoutModel().StateOf(index); }

bool LayoutSectionElement(int32_t index, LayoutSectionPieceList& out) {
  if (const CWayElement* track = TrackOf(index)) {
    out.seenFrom = track->Neighbour();
    out.pieces.clear();
    out.occupied.clear();
    for (const LayoutSensor& s : track->Sensors()) {
      out.pieces.emplace_back(s.start, s.end);
      // State 2 is occupied; a piece reported free (1) or not reported yet (0) is listed among the
      // pieces only.
      if (s.state == 2) out.occupied.emplace_back(s.start, s.end);
    }
    return true;
  }
  return Layout().SectionElement(index, out);
}

std::string LayoutPieceText(int32_t index, uint32_t from, int32_t percent) {
  if (TrackOf(index)) return LayoutBinding(index).SensorAt(from, percent);
  return Layout().PieceText(index, from, percent);
}
