#pragma once
// The forecast's inputs that come with the train graph's load of the
// running-time file (Hem/HemRunTimes.h): the closures and dwell norms of
// the file, the way lists of the graph's stations, and the trace lines
// that list them.
#include <string_view>

class THemGlobal;

// Installed as the graph's file readers: reads the file's closure and dwell
// sections into the game's tables, lists the ways of every station of the
// graph's rows (one entry per station) and writes the "Forecast inputs:"
// lines to the debug trace.
void LoadForecastFileInputs(THemGlobal& g, std::string_view text);
