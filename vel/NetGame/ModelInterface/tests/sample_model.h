#pragma once
// The sample polygon's model loaded in this process from a copy of the
// built sample, as a stand-alone simulating workstation loads it: the
// settings, the composition, the record store, the station objects, the
// hump yard and the stations' starting control modes, in exchange mode 1.
// The working folder becomes the copy. False when no station was loaded.
#include <filesystem>

#include "movement/Hump.h"
#include "movement/Waiting.h"
#include "Net/ElementModelCalls.h"
#include "Net/NetModelCalls.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/ControlModes.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "shell/ExchangeMode.h"

inline bool LoadSampleModel(const std::filesystem::path& folder) {
  // The element model's events, as the start-up installs them.
  InstallElementEvents();
  // The stations and memory the exchange knows, as the start-up installs them.
  InstallNetModel();
  // What the movement hears of the sections.
  InstallWaitingListeners();
  SetErrorFolder(folder.string());
  if (!ProfileSetFile((folder / "ambrin.ini").c_str())) return false;
  ResetStationIdentityCaches();
  std::filesystem::current_path(folder);
  ReadStationComposition((folder / "sample.mnc").string(), false);
  BuildEventTextTable(RecordStoreInitialisedEmpty());
  LoadObjectTable(false);
  LoadHumpYard();
  SetExchangeMode(Exchange::Local);
  // Each station in its starting control mode, as the loading pass sets it:
  // the road takes this workstation's commands on the stations it controls.
  InitStationControlModes(false);
  return SeGlobal().StationCount() > 0;
}
