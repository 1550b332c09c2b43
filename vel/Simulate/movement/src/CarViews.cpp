/*
 * Turns a store address into an owned view of the wagon or locomotive stored there, and finds the
 * owner of a locomotive in WL_SET, answering null or 0 when the store is closed or a read fails.
 */
#include "movement/CarViews.h"

#include "UnitStore.h"
#include "recstore/engine.h"

std::unique_ptr<CBaseCar> MakeCarView(recstore::DbAddr address) {
  if (address == 0 || !recstore::IsOpen()) return nullptr;
  int type = 0;
  {
    // The tolerance object lives only for these two store calls; it is gone before a view is
    // constructed.
    StoreTolerance hold;
    if (recstore::SetCurrentRecord(address) != recstore::kOk || recstore::CurrentRecordType(&type) != recstore::kOk)
      return nullptr;
  }
  if (type == recstore::LOK_REC) return std::make_unique<CLok>(address);
  if (type == recstore::WAG_REC) return std::make_unique<CCar>(address);
  return nullptr;
}

std::unique_ptr<CBaseCar> MakeCarView() {
  if (!recstore::IsOpen()) return nullptr;
  recstore::DbAddr current = 0;
  {
    StoreTolerance hold;
    if (recstore::GetCurrentRecord(&current) != recstore::kOk) return nullptr;
  }
  return MakeCarView(current);
}

void CarEndCodes(char& first, char& second) {
  first = 1;
  second = 2;
}

recstore::DbAddr CLok::OwnerTrain() const {
  if (address == 0 || !recstore::IsOpen()) return 0;
  StoreTolerance hold;
  if (recstore::SetCurrentRecord(address) != recstore::kOk) return 0;
  // IsMember and FindOwner start from the current record, so the locomotive is made current first;
  // FindOwner then leaves the owner current for GetCurrentRecord to read.
  if (recstore::IsMember(recstore::WL_SET) != recstore::kOk) return 0;
  recstore::DbAddr owner = 0;
  if (recstore::FindOwner(recstore::WL_SET) != recstore::kOk || recstore::GetCurrentRecord(&owner) != recstore::kOk) return 0;
  return owner;
}
