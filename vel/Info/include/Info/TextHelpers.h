#pragma once
// The small services that many windows and the reference texts share:
// the lines of a text put into a list box, combo box, edit or list view;
// list boxes filled from number records and station lists; the train
// marks, a one-byte set of flags shown as letters. GUI thread only.
//
// A text block is a heap block (qzlib/QZ_TrustMem.h) of 8-bit text whose
// lines end with "\n" and whose end is marked by "\r"; the receiver frees
// it. Number records are 13-byte records in a heap block: the int32 at
// offset 4 is the first number, the one at offset 8 the second. A station
// list is a heap block of int32 station codes.
#include <cstdint>
#include <string>
#include <string_view>

#include "qzlib/QZ_TrustMem.h"

namespace wl {
class TWindow;
class TListBox;
}  // namespace wl

// The kinds of control the text helpers fill; any other value shows nothing.
enum TextControlKind : int32_t {
  kTextListBox = 1,   // wl::TListBox: a new item per line
  kTextComboBox = 2,  // wl::TComboBox: a new item per line
  kTextEdit = 3,      // wl::TEdit: the lines inserted at the caret, run together
  kTextListView = 4,  // wl::TListView: a new row per line, item data its index
};

inline constexpr size_t kNumberRecordSize = 13;
// The longest piece of a wide text that is shown.
inline constexpr size_t kWideTextPieceLimit = 749;

// Shows the lines of a text block up to its "\r" (a block without "\r"
// shows nothing; the part after the last "\n" is not shown; empty lines
// are skipped) and frees the block in every case. A list view's column 0
// grows to the widest line and never shrinks. A control that is not of
// the kind named shows nothing.
void ShowTextBlock(HeapBlock block, int32_t kind, wl::TWindow* control);
// Shows the "\n"-separated lines of a text (the last one needs no "\n";
// "\r" is an ordinary character).
void ShowTextLines(std::string text, int32_t kind, wl::TWindow* control);
// The same for a wide text; a line longer than kWideTextPieceLimit
// characters is cut to that length.
void ShowWideTextLines(std::u16string text, int32_t kind, wl::TWindow* control);

// Lists the first numbers of the records (a number repeated in a row once)
// and selects `current`; a negative current becomes the first number
// listed, and the only number listed becomes the current one. True when
// more than one number was listed; false without a list box or records.
bool FillNumberListBox(HeapBlock records, wl::TListBox* box, int32_t& current);
// Lists the second numbers of the records whose first number is `first`
// and selects `current`. True when there are no records, when `current`
// was not listed, or when more than one number was listed.
bool FillSecondNumberListBox(HeapBlock records, wl::TListBox* box, int32_t first, int32_t current);
// Lists the display names of the list's stations that have one, each with
// its code as item data, and selects `current` (else the only station).
// True when more than one station was listed; false without a control or
// stations.
bool FillStationComboBox(HeapBlock stations, wl::TListBox* control, int32_t current);

// The train-mark flags.
enum TrainMark : uint8_t { kMarkBm = 1, kMarkT = 2, kMarkD = 4, kMarkN = 8 };
// The letters of the set flags, run together in the order Н, ВМ, Т, Д.
void FormatTrainMarks(std::string& out, uint8_t flags);
// The flags whose letters or words the text holds anywhere: "Н" (also N,
// n, н), "ВМ" (also the language pack's further form, bm, BM, R, r, Р, р),
// "Т" (T, t, т), "Д" (D, d, д); 0 for an empty text.
uint8_t ParseTrainMarks(std::string_view text);
// The same with the further form of "ВМ" given (none when empty).
uint8_t ParseTrainMarksWith(std::string_view text, std::string_view furtherBm);

// The marked text of a unit (the 6 bytes of its LITER_PE): byte 0 the
// train-mark flags, then a text of at most 4 characters and its zero.
inline constexpr size_t kMarkedTextSize = 6;
// Stores the flags and, with a text, its first 4 characters (the caller's
// text is cut to them too); false without a text (the text bytes are then
// left as they were).
bool PackMarkedText(char record[kMarkedTextSize], std::string* text, uint8_t flags);
// The text of the record; empty when its flag byte is 0.
std::string UnpackMarkedText(const char record[kMarkedTextSize]);
uint8_t MarkedTextFlags(const char record[kMarkedTextSize]);
