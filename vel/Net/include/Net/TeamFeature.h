#pragma once
// The team modes of a workstation and the flags that go with each:
// 0 stand-alone, 1 teacher (the server of a networked game), 2 pupil (a
// client of that server), 3 local trainer with its own reports database,
// 4 local simulation.
#include <cstdint>

#include "qzlib/Exchange.h"

struct TeamFeatureRecord {
  int32_t Mode;
  uint8_t ServerSide;      // modes 1 and 3: the workstation serves the game
  uint8_t TeacherThreads;  // mode 1: authentication and notification threads
  uint8_t LoginDialog;     // mode 3: the participant logs in at start-up
  uint8_t StartEvent;      // mode 3: the start of play is an event of the game
  uint8_t ReportPainter;   // mode 1: the teacher's reports painter
};

// The constant record of a mode; a mode outside 0..4 is the fatal stop
// "внутренняя ошибка".
const TeamFeatureRecord& TeamFeature(int mode);

// The workstation's team mode, mode 0 until the start-up chooses one. Set on
// the GUI thread during start-up; any thread may read it.
const TeamFeatureRecord& CurrentTeamMode();
void SetTeamMode(int mode);

// True unless the workstation's exchange mode is client (2), as on every
// pupil's workstation: the model runs here, so model procedures are called
// as local routines and the game clock moves by at most one second per
// tick. The team mode does not decide it: a stand-alone workstation whose
// settings make it a client of a server has no model of its own either.
bool IsModelLocal();
