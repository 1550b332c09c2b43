#include "Net/NetLoading.h"

#include <algorithm>

#include "Net/ClientRights.h"
#include "Net/NetModel.h"
#include "Net/TeamFeature.h"
#include "qzlib/profile.h"

// A restored game: the settings name its saved-data file.
bool ReadMainIniFlag() { return ProfileHasValue("вводные", "СохрДанные"); }

void PreparePeerChannels() {}

// The server's own row 0 and its rights; a pupil's one row of rights waits
// for the server's client information. The waiting dialog comes with the
// team start-up.
void NwStartupDialogs() {
  ClientTable& table = ClientTable::Instance();
  if (ModelExchangeMode() == Exchange::Server) {
    if (table.Count() == 0) AddServerOwnRecord();
    return;
  }
  table.ResetRights(1, static_cast<size_t>(std::max<int32_t>(0, TheNetModel().StationCount())));
}
