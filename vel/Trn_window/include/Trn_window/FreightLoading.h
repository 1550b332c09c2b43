#pragma once
// The freight work's part of the loading pass on a simulating workstation:
// the cargo catalogue, then the siding description. A faulty file is shown
// in a box of its own and the start goes on. GUI thread.

void LoadFreightDescriptions();
