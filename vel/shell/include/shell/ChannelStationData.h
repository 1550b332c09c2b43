#pragma once
// Hands the station data of the composition to the field channels before
// they start (their telesignal tables are built from it).
void HandStationDataToChannels();
