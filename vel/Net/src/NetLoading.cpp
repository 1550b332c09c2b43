#include "Net/NetLoading.h"

#include <algorithm>

#include "Net/ClientRights.h"
#include "Net/NetModel.h"
#include "Net/TeamFeature.h"
#include "qzlib/profile.h"

// A restored game: the settings name its saved-data file.
bool ReadMainIniFlag() { return ProfileHasValue("вводные", "СохрДанные"); }

void PreparePeerChannels() {}

// The server's own row 0 and a row for each participant, with their rights;
// a pupil's one row of rights waits for the server's client information.
// The waiting dialog comes with the team start-up.
void NwStartupDialogs() {
  if (ExchangeMode() == Exchange::Server && ClientTable::Instance().Count() == 0) AddServerOwnRecord();
  BuildClientTableFromParticipants();
  if (ExchangeMode() == Exchange::Server) SyncRepeaterRights();
}
