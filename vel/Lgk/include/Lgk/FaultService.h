#pragma once
// What the loading pass calls of the fault service.

#include <string>

struct IUnknown;

// On a simulating workstation: makes the game's fault manager facade and
// reads the fault templates into it. `reports` is the results database's
// component of a classroom game (none otherwise).
void StartFaultService(IUnknown* reports = nullptr);

// The lesson file of the fault service named in the settings' section
// "вводные" under `key` ("шаблоны_неисправности", "неисправности"); empty
// without a settings file or the key.
std::string FaultLessonFile(const char* key);
