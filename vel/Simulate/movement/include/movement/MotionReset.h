#pragma once
// The movement reset that makes a unit stand still with nothing pending of
// its motion (after a shift change, for example).
class CPe;

// The unit stands with its own speed limit, its path not counted and its
// stop at the current second; the warnings' limit is applied again; the
// motion's FEATURES bits (all below 0x2000 but 0x0004 and 0x0008) are
// cleared; a running or kept check-up and the restart pause are forgotten;
// its length is that of its members, and a negative distance to a joint
// becomes 0. The unit is written.
void ResetMotion(CPe& unit);
