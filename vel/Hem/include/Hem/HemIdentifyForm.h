#pragma once
// What the train identification dialog decides, apart from its controls:
// the stepping of the out-of-gauge digits, the index text, the caption, the
// marks a train number carries, the refusals of OK and the storing of the
// identification into an executed thread and its unit.
#include <array>
#include <cstdint>
#include <string>

class THemGlobal;

// The up-downs of the out-of-gauge digits (buddies of the edits 114, 117
// and 118) and what their buddies accept: 0..3 for the first digit, 0..6
// for the others, and 8.
enum : int { kNegabUpDown1 = 115, kNegabUpDown2 = 116, kNegabUpDown3 = 119 };
// A step of `delta` from `pos` of an up-down: from 8 down to the top of the
// range, past the top to 8, below 0 refused (false), as an unknown id.
bool HemNegabStep(int upDownId, int pos, int delta, int& next);

// The three parts of a train index, as the dialog's edits hold them.
using HemIndexParts = std::array<std::string, 3>;
// The index split at its first '-' (or, without one, its first blank) and
// at the next such character; false, with what was read, when a separator
// is missing.
bool HemSplitIndex(const std::string& index, HemIndexParts& parts);
// The index to store: the parts as "%04u %03u %04u" (13 characters).
std::string HemIndexText(const HemIndexParts& parts);

// The marks the dialog shows and stores.
struct HemIdentifyMarks {
  bool longTrain = false;   // 106, PE_Inf_Long, "Д"
  bool heavy = false;       // 107, PE_Inf_Tagel, "Т"
  bool razr = false;        // 108, PE_Inf_Razr, "ВМ"
  bool outOfGauge = false;  // 109, PE_Inf_Negab, "Н"
  std::string code;         // the out-of-gauge code's four characters
};
// The caption: "№", the number, the letters of the marks (with the
// out-of-gauge code), a blank and the index parts joined by '-' (an empty
// part shown as zeros). Empty when the number is empty.
std::string HemIdentifyCaption(const std::string& number, const HemIdentifyMarks& marks, const HemIndexParts& parts);
// The marks byte that a train number carries: none up to 999.
uint8_t HemIdentifyMarksByte(int32_t number, const HemIdentifyMarks& marks);
// Whether the marks other than "Д" may be set for the number at opening.
bool HemIdentifyMarksEnabled(int32_t number);

// Why OK is refused: 0 when it is not; the text id of a duplicate number
// and index on another bound thread, or of an empty index in mode 1.
uint32_t HemIdentifyRefusal(THemGlobal& g, uint16_t ownId, int32_t number, const HemIndexParts& parts, int mode);
// Stores number, marks, index and code into the executed thread `id` (and
// its unit's record, for a thread bound to a unit); false when the thread
// is gone.
bool HemStoreIdentification(THemGlobal& g, uint16_t id, int32_t number, uint8_t marks, const std::string& index,
                            const std::string& code);
