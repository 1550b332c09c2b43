#pragma once
// The executed train graph's intake of one tracking report: the simulation,
// the observers, the channels and the station objects report train
// movements through it (action, unit record address, track object, game
// second, neighbouring object); the answer is the identifier of the train
// path that changed, 0 when none.
#include <cstdint>

uint16_t HemEventIntake(uint32_t action, int32_t unit, uint32_t object, int32_t moment, uint32_t other);

// The observers' log of the actions that touch watched objects: installed
// at the model's start-up, called for every report of a unit while
// [отладка] "ВизуализацияСостоянияОтслеживания" is on.
using HemActionLog = void (*)(uint32_t action, int32_t unit, uint32_t object, int32_t moment, uint32_t other);
void SetHemActionLog(HemActionLog log);
