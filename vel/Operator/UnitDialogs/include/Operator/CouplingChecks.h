#pragma once
// What the coupling and uncoupling dialog asks of the model and tells the
// operator: the 60-byte records of a unit's locomotives, cars and gaps in
// train order, the distance between two neighbouring units, and the
// refusals of a coupling or an uncoupling, from the units' snapshots and
// from the model's answers. Texts are in the interface code page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UnitSnapshot;

#pragma pack(push, 1)
// One locomotive, car or gap of a unit in train order, as procedure 3
// gives it. The first 20 bytes have the layout of a tool-bar button
// description; the strip of pictures is built from the record, the record
// is never handed to the toolkit as one.
struct TrainElement {
  int32_t kind;        // 0 locomotive, 1 loaded car, 2 empty, 3 loaded marked, 4 empty marked, 5 gap, 6 second kind of locomotive
  int32_t commandId;   // 10000 + running index
  uint8_t state;       // 4 enabled
  uint8_t style;       // 0
  uint8_t reserved1[2];
  int32_t index;       // running index
  int32_t zero;
  int32_t unitRef;     // from the unit's model record
  int32_t unitId;      // the unit the element belongs to
  int32_t label;       // label number; for a gap the unit on its left
  int32_t number;      // car or locomotive number; for a gap the unit on its right
  uint8_t unitKind;    // 0, 8 or 10: a train with a number
  uint8_t reserved2[3];
  char text[20];       // cargo of a car, series of a locomotive; NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(TrainElement) == 60);
static_assert(offsetof(TrainElement, label) == 28);
static_assert(offsetof(TrainElement, text) == 40);

inline constexpr int32_t kElementLocomotive = 0;
inline constexpr int32_t kElementGap = 5;
// The most elements a unit's answer is taken with: far more cars than any
// train has, a bound on what a peer may make this side allocate.
inline constexpr int32_t kMaxTrainElements = 4000;

// The elements of unit `unitId` (procedure 3): asked with room for 200,
// once more with the room reported when it is larger (up to
// kMaxTrainElements). False, `out` empty, when the unit does not exist, the
// answer is not a whole number of records or too large, or the call fails.
bool FetchTrainElements(int32_t unitId, std::vector<TrainElement>& out);

// The metres between two units when the second is the first's nearest
// neighbour ahead or behind (procedure 6); -1 otherwise.
int32_t UnitDistance(int32_t first, int32_t second);

// One refusal box.
struct Refusal {
  std::string text;
  std::string caption;
  bool plainBox = false;  // a plain message box, else the information box about the unit
};

// Before a coupling of `stay` with `other` standing `distance` metres
// apart: the boxes that refuse it, in order; none when it may be asked of
// the model.
std::vector<Refusal> CouplingRefusals(const UnitSnapshot& stay, const UnitSnapshot& other, int32_t distance);
// The model's refusal of a coupling (procedure 8's result), if any.
std::optional<Refusal> CouplingResultRefusal(int32_t result);
// Before an uncoupling at a car of `unit`: `firstCar` when the car is the
// unit's first (no car of the unit before it). None when it may be asked.
// A unit that is not ready only for a reason of its own is refused with
// no box at any car but the first (`silent` then set).
std::optional<Refusal> UncouplingRefusal(const UnitSnapshot& unit, bool firstCar, bool& silent);
// The model's refusal of an uncoupling (procedure 9's result) other than
// "not secured" (2), if any.
std::optional<Refusal> UncouplingResultRefusal(int32_t result);
// The refusal after the operator did not report the consist secured: the
// model's text for the unit, or the plain one.
Refusal NotSecuredRefusal(int32_t ownUnit);

// Shows the boxes.
void ShowRefusal(int32_t unit, const Refusal& refusal);

// The operator's report that unit `unit` is secured (flag 1) or released
// (0): told to the model for a unit that stands and is sound; a moving or
// faulty unit is refused with its box. False when nothing was told (the
// unit cannot be fetched, or was refused).
bool ReportSecuring(int32_t unit, int32_t flag);
