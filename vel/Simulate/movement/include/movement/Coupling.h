#pragma once
// Coupling two rolling units that stand against each other ("Прицепка"):
// the consists are joined in track order, the surviving unit takes over
// the other's end sections and the other leaves the model. Under the model
// lock.
#include <cstdint>

#include "movement/CPe.h"

// Result codes of CouplePe.
inline constexpr int32_t kCoupleDone = 0;
inline constexpr int32_t kCoupleBothTrains = 1;       // or a unit that is not there
inline constexpr int32_t kCoupleFaultsForbid = 2;

// Couples unit `second` into unit `first` (numbers); on success `first`
// holds the surviving unit's number. A train always survives; of two
// other units the first survives unless the sidings list it.
int32_t CouplePe(int32_t& first, int32_t second);

// The model interface's routine (procedure 8): CouplePe, or for one number
// twice only an answer 0 for a unit that is there.
int32_t rpccouplePe(int32_t* first, int32_t second);
