#pragma once
// Services of the workstation around the station elements: element names
// with their station suffix and the qualified names shown to users, the
// kinds of rolling units and the unit that stands for a group, and a few
// station and layout queries that the station windows share.
//
// An element's name ends with its station suffix: one byte holding the
// station number (1 = the first station). The qualified name is the base
// name followed by the station's short name in parentheses; a look-up also
// takes the station number in parentheses in place of the short name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recstore/schema.h"

// The suffix byte of a name: its last character when the name has two or
// more, else its first (0 for an empty name). With `cut` that character is
// replaced by the terminating zero.
char ObjectNameSuffix(char* name, bool cut);
// The last character of a text (0 for an empty one); the last character
// removed from the text; a character appended.
char LastChar(const char* text);
char CutLastChar(char* text);
void AppendChar(char* text, char c);

// The record address of the element named "<base>(<station number>)": the
// number after "(" becomes the suffix byte in place of "(" and what
// follows, and the OBJNAME key is looked up. The text is consumed: it is
// changed in place, and its first four bytes are zeroed when nothing is
// found. 0 when the text has no "(" or no element has that name.
recstore::DbAddr ObjectByQualifiedName(char* text, size_t size);

// Rolling-unit kinds (TIP_PE): 0, 8 and 10 are trains, 1, 7 and 9 shunting
// units; a special shunting unit has bit 2 of FEATURES set or kind 9.
bool IsTrainUnitKind(int kind);
bool IsShuntingUnitKind(int kind);
bool IsSpecialShuntingUnit(const recstore::PeRec& unit);
// The unit that stands for a group (those on one section, say): the train
// with the lowest number, else the first special shunting unit, else the
// first other shunting unit; 0 when none. Units whose records cannot be
// read are passed over.
recstore::DbAddr UnitGroupRepresentative(const std::vector<recstore::DbAddr>& units);

// A pressed button's counter: when the element of exactly that name has a
// master that is a counter (OBJTYPE 25), its count goes up by one.
void IncrementMasterCounter(const std::string& name);

// The number of leading bytes (at most n) in which two arrays agree.
size_t CommonPrefixLength(const void* a, const void* b, size_t n);

// The station with a window that holds the model-memory index: walking the
// stations in order, the first whose window exists and whose last index is
// at least `index`; a later one replaces it only when its first index is
// not above the chosen last index. False when none.
bool NextStationWindowRange(int32_t index, int32_t& first, int32_t& last, int32_t& station);

// The position in metres of the station with that code.
int32_t StationKilometreByCode(int32_t code);
// The layout reports hardware for either of its queries.
bool LayoutHardwarePresent();
