#pragma once
// The element model's events (Se/ElementEvents.h) as the program answers
// them: the route logic's reactions, the switch-burst bells, the approach
// zones, the model's routines that answer the element model's questions
// here or on the teacher's server, the timed-command queue, and the
// subsystems that watch or drive the station objects.

// Installs them once; the start-up calls it before anything is loaded, and
// so does every test that builds the model as the program does.
void InstallElementEvents();
