#pragma once
// The counter's entry in the board-text table, which carries the counts to
// the clients with the other board texts.
#include <cstdint>

#include "Se/o_base.h"

// The number of the entry found for the counter through o_base::Find;
// false when there is none.
bool CounterTextFind(const o_base& counter, int32_t& number);
// Stores the counter's entry (taken, or made for its record address) with
// the number, its decimal text and the number's text colour; true when
// that changed the table.
bool CounterTextStore(const o_base& counter, int32_t number);
