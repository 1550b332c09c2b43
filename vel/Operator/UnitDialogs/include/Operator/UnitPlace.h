#pragma once
// The place and speed lines of the dialogs on one unit, from its snapshot
// at a game second. Texts are in the interface code page.
#include <cstdint>
#include <string>

struct UnitSnapshot;

// "Ст:<station> Уч:<section> \r\n до стыка с участком <next>\r\n <d>м" when
// the section beyond the joint ahead is known, else "... до конца
// участка\r\n <d>м"; empty without a section. `anyObject`: the section is
// the first filled of the head, tail, second head and second tail objects
// (the train dialog), else the head object (the shunting dialog).
std::string UnitPlaceText(const UnitSnapshot& unit, int32_t now, bool anyObject);
// "<v> км/ч".
std::string UnitSpeedText(const UnitSnapshot& unit, int32_t now);
