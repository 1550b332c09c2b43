#pragma once
// What the start-up and its loading pass call of the station model. The
// model comes with its own subsystem; until then there are no stations:
// nothing is read, written or drawn, and each call returns at once.
#include <cstdint>
#include <string>

// Reads the composition into the station and section tables (station i gets
// the number i + 1), loads the station objects from the record store with
// the client-settings flag, builds the vector icons and, unless the flag is
// set, finishes the icon set.
void ReadStationComposition(const std::string& compositionFile, bool clientSettings);

// Writes the station list with its ESR codes as an XML file.
void WriteEsrCodesXml();

// Reads the number boards of the stations; the value goes on to the
// train-graph settings and to the restored warnings (0: no boards).
int32_t ReadNumberBoards(bool clientSettings);

// The pre-drawing pass over the station objects; on a simulator then the
// freight-point descriptions (a progress step of their own), the per-object
// flag bytes and the check of the station headers for duplicate ESR codes.
void PrepareStationObjects();
