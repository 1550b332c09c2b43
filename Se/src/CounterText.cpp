// A counter's count lives in the board-text table, the table that carries
// the boards' numbers to the clients and into a saved game.
#include "CounterText.h"

#include "Se/Boards.h"

bool CounterTextFind(const o_base& counter, int32_t& number) {
  BoardTextEntry entry;
  if (!BoardTextFind(counter.Find(), entry)) return false;
  number = entry.display.number;
  return true;
}

bool CounterTextStore(const o_base& counter, int32_t number) {
  BoardTextEntry entry;
  if (!BoardTextFind(counter.Address(), entry)) entry.display.Init(counter.Address(), nullptr);
  entry.display.stateIndex = counter.HARD_POS;
  entry.display.number = number;
  entry.display.text = NumberText(number);
  entry.display.textColour = NumberColour(number);
  return BoardTextStore(entry);  // a count of 0 is an empty entry: removed
}
