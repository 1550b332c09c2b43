#pragma once
// The catalogue of the reasons of a speed warning (the codes stored in a
// record's Cause), shown as a tree by the warning view and printed by the
// train graph's dialogs; and the title of a warning's display text. GUI
// thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Dspr/WarningTexts.h"

namespace wl {
class TImageList;
class TTreeWindow;
}  // namespace wl

// The code of a new record: no reason given.
inline constexpr int32_t kReasonNotGiven = 1601;

struct ReasonEntry {
  int32_t code;          // 0 marks a group header
  char shortText[100];   // the tree's text
  char longText[100];    // ReasonText's; empty for a header
  // The pack's text of the entry's group and the entry's line in it (the
  // header is line 0); short and long text read the same line.
  uint32_t shortResource;
  uint32_t longResource;  // 0 for a header
  int32_t line;
};

// The 259 entries in their fixed order: 15 groups, each a header and its
// reasons. The texts are those last read (ReadReasonTexts).
const std::vector<ReasonEntry>& ReasonCatalogue();
// Reads every entry's texts again from the language pack, each cut to 99
// characters (a text of id 0 stays as it is).
void ReadReasonTexts();

// Fills the tree: the four pictures (group closed, group open, reason,
// selected reason) into `images`, given to the tree; a top-level item per
// header (data -1), a child per reason (data its code). The reason of
// `code` is selected, unless it is 1601 (no reason).
void FillReasonTree(wl::TTreeWindow& tree, wl::TImageList& images, int32_t code);
// The images of FillReasonTree's items.
enum : int { kReasonImageGroupClosed = 0, kReasonImageGroupOpen = 1, kReasonImage = 2, kReasonImageSelected = 3 };

// The label of the reasons and the reason's long text, cut to the buffer;
// false with an empty buffer for 1601, an unknown code, or a buffer too
// small for the label and its terminator.
bool ReasonText(int32_t code, char* buffer, size_t size);

// The display text's title and speeds joined, at most size - 1 characters
// (the buffer is cleared first).
void WarningTitleText(const WarningDisplayText& text, char* buffer, size_t size);
