#pragma once
// A train that turns back: the thread that carried it ends with a
// disformation in the middle of its stay, and a new thread, formed there,
// carries the unit on; with [настройка]
// "АвтогенерацияНомераПриРазворотеПоезда" the new thread takes the number
// of the train's return (odd and even swapped) when the number's category
// range holds it.
#include <cstdint>

#include "Hem/HemRecords.h"

class THemGlobal;

// Called before the intake adds `added` to thread `id` of vReal: the id of
// the thread that carries the unit after it (a new one when the event
// turns the train back, else `id`).
uint16_t HemTurnaroundCheck(THemGlobal& g, uint16_t id, const HemEvent& added);
// The number of the train's return: n + 1 for an odd n, n - 1 for an even
// one, when the category row of n (or its parent) whose name begins with
// the language's name of the turning category (kTextHemTurnaroundCategory)
// holds it; 0 otherwise.
int32_t HemTurnaroundNumber(THemGlobal& g, int32_t n);
