#pragma once
// Coupling two rolling units that stand against each other ("Прицепка"):
// the consists are joined in track order, the surviving unit takes over
// the other's end sections and the other leaves the model. Under the model
// lock.
#include <cstdint>
#include <vector>

#include "movement/CPe.h"

// Result codes of CouplePe.
inline constexpr int32_t kCoupleDone = 0;
inline constexpr int32_t kCoupleBothTrains = 1;       // or a unit that is not there
inline constexpr int32_t kCoupleFaultsForbid = 2;

// Couples unit `second` into unit `first` (numbers); on success `first`
// holds the surviving unit's number. A train always survives; of two
// other units the first survives unless the sidings list it.
int32_t CouplePe(int32_t& first, int32_t second);

// The couplers of the unit's members refreshed: with a cut member the
// securing check before uncoupling answers first (its refusal code, nothing
// changed); then each member is told whether the cut is at it (only the
// cut member keeps its mark, bit 0x02). 0 when refreshed.
int32_t RefreshCouplers(CPe& unit, recstore::DbAddr cut);

// The model interface's routine (procedure 8): CouplePe, or for one number
// twice only the couplers of a unit that is there refreshed, answer 0.
int32_t rpccouplePe(int32_t* first, int32_t second);

// Result codes of UncouplePe besides the securing check's refusals.
inline constexpr int32_t kUncoupleDone = 0;
inline constexpr int32_t kUncoupleNoMember = 1;  // or no unit, or no free number

// Cuts `unit` at its member numbered `member` (0: the member marked for
// the cut). With `keepFront` the members from the cut on become the new
// shunting unit, else those before it; the unit keeps its number and
// index. Nothing changes on a refusal.
int32_t UncouplePe(CPe& unit, int32_t member, bool keepFront);
// UncouplePe at the marked member, the part with the unit's head end
// kept: a unit of direction 2 keeps direction 2 after the cut. 1 when no
// member is marked (nothing changes).
int32_t UncoupleAtMark(CPe& unit);
// UncouplePe, refused with 3 while the unit stands on sections bound to the
// physical layout.
int32_t UncoupleUnlessLayoutBound(CPe& unit, int32_t member, bool keepFront);

// The number of a unit cut off with these locomotive numbers: the first
// that no unit has, else a free number from 1000 to 3999 (drawn a bounded
// number of times, then searched in order); 0 when every one is taken.
int32_t NewUnitNumber(const std::vector<int32_t>& locomotives);

// The model interface's routine (procedure 9): UncouplePe on unit
// `number`, keeping the front part when `keepFront` is not 0.
int32_t rpcuncouplePe(int32_t number, int32_t member, int32_t keepFront);
