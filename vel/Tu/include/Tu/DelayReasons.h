#pragma once
// The reasons of a train's delay: one fixed table of 171 records in eleven
// groups, each group a heading (code 0) followed by its reasons' codes; the
// texts come from the language pack. The delay dialog chooses a reason in
// a tree of the groups; the shell shows and prints a reason's text.
#include <cstddef>
#include <cstdint>
#include <span>

namespace wl { class TImageList; class TTreeWindow; }

struct DelayReason {
  int32_t code;     // 0: a group's heading
  uint32_t textId;  // the text in the language pack
};

inline constexpr size_t kDelayReasonCount = 171;
std::span<const DelayReason> DelayReasons();

// The display text of a code into `buffer` of `length` bytes (1251, zero
// terminated): the "no reason" text for code 0; for a reason the prefix and
// its text, cut to the space (with "..." when it is more than 10 characters
// too long). False when the code is not in the table (the buffer then holds
// the "no reason" text) or the buffer cannot hold the prefix.
bool DelayReasonText(int32_t code, char* buffer, size_t length);

// Fills the delay dialog's tree: the pictures 13 (a group), 15, 16 (a
// reason) and 17 (the selected reason) of the tree's parent's module go
// into `images`, which becomes the tree's; a root item per group (data -1)
// with its reasons as children (data their codes); the reason of
// `selectedCode` becomes the selected item.
void FillDelayCauseTree(wl::TTreeWindow& tree, wl::TImageList& images, int32_t selectedCode);
