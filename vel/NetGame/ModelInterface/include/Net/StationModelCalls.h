#pragma once
// Calls on the model that the station windows and dialogs share: a rolling
// unit's record and fault, wherever the model runs (here, or on the
// teacher's server for a pupil's workstation), and the renumbering of a
// train with its checks and boxes.
#include <cstdint>
#include <memory>
#include <vector>

#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/types.h"

// The FEATURES bit of a unit that cannot be renumbered.
inline constexpr int32_t kPeFeatureFaulty = 0x2;

// The name a call on the model carries for its caller: the leading text of
// the client table's first record (empty when that record is empty).
const char* ModelCallerName();

struct UnitSnapshot;

// The snapshots of the units of a station (number or code) made for this
// workstation (procedure 128): asked with room for 20, and once more with
// room for all when there are more. `out` holds exactly the snapshots that
// arrived; the answer is their count. A failed remote call throws.
int32_t FetchStationSnapshots(int32_t station, std::vector<UnitSnapshot>& out);

// The snapshot of the unit at the address made for this workstation
// (procedure 135), into `into` when given, else into a new one. None when
// the model has no such unit or the remote call fails (the failure never
// leaves here); a snapshot made here is then dropped.
std::unique_ptr<UnitSnapshot> FetchUnitSnapshot(int32_t address, std::unique_ptr<UnitSnapshot> into = nullptr);

// rpcgetPeRecord for unit `unitId` with the caller's name; in/out size
// (191 the unit's PE_REC, 944 its snapshot). The procedure's result.
int32_t GetPeRecordAnywhere(int32_t unitId, int32_t* size, char* buffer);
// rpcfaultGetPeFault with the caller's name: (unit, text, out fault id,
// snapshot size, snapshot buffer). The procedure's result.
int32_t GetPeFaultAnywhere(int32_t unitId, const char* text, int32_t* faultId, int32_t size, char* buffer);

// Gives the unit `unitId` the number `number`, the index text (at most 14
// characters) and the letter (flag byte and at most 4 characters; none is
// allowed). Reads the unit first: a unit that cannot be read gives false
// without a box; a moving or faulty unit is refused with its box before
// anything is asked of the model. True when the model renumbered the unit;
// `unitId` then holds the new number.
bool AssignTrainNumber(wl::THandle owner, int32_t& unitId, int32_t number, const char* index, uint8_t letterFlag,
                       const char* letter);
// The same for a unit whose record was read already.
bool AssignTrainNumber(wl::THandle owner, const recstore::PeRec& unit, int32_t& unitId, int32_t number,
                       const char* index, uint8_t letterFlag, const char* letter);

// The box text that refuses to renumber the unit (moving, faulty), or 0.
uint32_t TrainNumberRefusal(const recstore::PeRec& unit);

// A scope over a change of a station object or of a rolling unit. At its
// end (normal or by an exception) the object, or the section under the
// held unit's head, gets the route logic's update and its train-number
// display is rebuilt; a held unit then has the fault rules of criterion
// class 3 evaluated for it.
class ObjectUpdateGuard {
 public:
  explicit ObjectUpdateGuard(recstore::DbAddr object) : object_(object) {}
  explicit ObjectUpdateGuard(const recstore::PeRec& unit) : unit_(unit), hasUnit_(true) {}
  ~ObjectUpdateGuard();
  ObjectUpdateGuard(const ObjectUpdateGuard&) = delete;
  ObjectUpdateGuard& operator=(const ObjectUpdateGuard&) = delete;

 private:
  recstore::DbAddr object_ = 0;
  recstore::PeRec unit_{};
  bool hasUnit_ = false;
};
