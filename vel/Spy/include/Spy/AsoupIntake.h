#pragma once
// The intake of ASOUP texts from the information-centre exchange: each text
// is parsed against the run's templates; train-operation messages become
// train-graph identifications and locomotive and crew updates of the
// executed graph's threads, every message is kept in the store (a
// cancelling one applies to the message it cancels instead) and all of them
// go on to the other workstations.
#include <cstdint>
#include <string_view>

#include "Asoup_lang/AsoupTrainInfo.h"

// `oemText` is in the console code page (866). True when the text held at
// least one valid message of any type; the observers treat the others.
bool AcceptAsoupMessage(std::string_view oemText);
// Brings the locomotive, driver and crew data of the executed graph's
// thread of the record's train up to date.
void RefreshThreadFromAsoup(const AsoupTrainRecord& record);
