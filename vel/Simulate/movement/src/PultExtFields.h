#pragma once
// The one field list of a control-panel extension node (fields 1 to 15 in
// their stored order), for the reader and the writer alike. `Io` offers
// Text(std::string&), I32(int32_t&) and F64(double&).
#include "movement/InitialState.h"

template <typename Io>
void PultExtNodeFields(Io& io, PultExtNode& n) {
  io.Text(n.name);
  io.Text(n.second);
  io.I32(n.first);
  io.F64(n.top);
  io.F64(n.left);
  io.F64(n.height);
  io.F64(n.width);
  io.I32(n.values8[0]);
  io.I32(n.values8[1]);
  io.Text(n.third);
  io.I32(n.values11[0]);
  io.I32(n.values11[1]);
  io.Text(n.fourth);
  io.I32(n.values14[0]);
  io.I32(n.values14[1]);
}
