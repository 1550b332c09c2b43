// The faults, their status changes and the templates in the results database, through the
// reports component's fault, polygon and game interfaces. The component may
// be absent (nothing is written) or refuse an interface; its answers are
// not checked.
#include <string>

#include "Lgk/FaultManager.h"
#include "Lgk/Heaven.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "com/Tallyhold.h"
#include "com/bstr.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "wl/types.h"

namespace {

template <class I>
com::ComPtr<I> Interface(IUnknown* reports) {
  com::ComPtr<I> out;
  if (reports != nullptr) com::ComPtr<IUnknown>(reports).As(out);
  return out;
}

// The fault's object as the database names it: a station object's base
// name, a rolling unit's number; empty when the record cannot be read.
std::string FaultObjectText(const BodyFault& f) {
  if (f.kind == kFaultOfUnit) {
    recstore::PeRec unit{};
    DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
    if (!recstore::IsOpen() || recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(f.unitAddress)) != recstore::kOk ||
        recstore::ReadRecord(&unit, sizeof unit, recstore::PE_REC) != recstore::kOk)
      return {};
    const int32_t number = unit.NOMER_PE;
    return std::to_string(number & ~0x100000);
  }
  const o_base object(static_cast<recstore::DbAddr>(f.objectAddress != 0 ? f.objectAddress : 0));
  return object.Address() != 0 ? object.BaseName() : std::string();
}

std::string BaseNameOf(int32_t address) {
  const o_base object(static_cast<recstore::DbAddr>(address));
  return object.Address() != 0 ? object.BaseName() : std::string();
}

// Tabs out, a final line feed dropped, other line feeds as commas.
std::string CleanCriteria(std::string text) {
  std::string out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  for (char c : text) {
    if (c == '\t') continue;
    out += c == '\n' ? ',' : c;
  }
  return out;
}

}  // namespace

void FaultManagerFacade::RecordStatus(const BodyFault& fault, int32_t status) {
  const com::ComPtr<IDBFaultManager> db = Interface<IDBFaultManager>(reports_.Get());
  if (!db) return;
  I4 faultId = 0;
  db->GetFaultIDByProgID(fault.key, &faultId);
  // A fault not recorded yet has no row to carry the status: its first
  // status comes with the fault itself.
  if (faultId == 0) return;
  tagFaultStatusTable row{};
  row.fault_id = faultId;
  row.Status = status;
  row.PlayTime = status == kStatusWaiting ? fault.start : SimSecond();
  db->AddFaultStatusToDB(&row);
  if (status == kStatusFired) {
    com::UniqueBstr object(com::BstrFrom1251(FaultObjectText(fault)));
    db->SetFaultObject(fault.key, object.get());
  }
}

void FaultManagerFacade::RecordFault(const BodyFault& fault) {
  const com::ComPtr<IDBFaultManager> db = Interface<IDBFaultManager>(reports_.Get());
  if (!db || fault.objects.empty()) return;
  I4 stationId = 0, lessonId = 0;
  const com::ComPtr<IDBPolygonManager> polygons = Interface<IDBPolygonManager>(reports_.Get());
  const com::ComPtr<IDBGameManager> games = Interface<IDBGameManager>(reports_.Get());
  if (polygons && games) {
    const o_base first(static_cast<recstore::DbAddr>(fault.objects.front()));
    if (first.Address() != 0)
      polygons->GetStatIdByGameIdEsr(StationCodeByIndex(static_cast<uint8_t>(first.Suffix())), &stationId);
    I4 gameId = 0;
    games->GetGameID(&gameId);
    polygons->GetLessonIDByGameID(gameId, &lessonId);
  }
  com::UniqueBstr templateName(com::BstrFrom1251(fault.templateName));
  tagFaultTypeTable type{};
  type.name = templateName.get();
  type.lesson_id = lessonId;
  db->GetFaultTypeByLessonIDName(&type);
  // The answer's texts are the caller's to free.
  com::UniqueBstr typeName(type.name != templateName.get() ? type.name : nullptr);
  com::UniqueBstr typeComment(type.commentary);

  std::string objects;
  for (int32_t o : fault.objects) {
    if (!objects.empty()) objects += ", ";
    objects += BaseNameOf(o);
  }
  std::string criteria = CleanCriteria(fault.criteriaText), planning = objects;
  if (type.faulttype_class == 4) {
    criteria += " (" + objects + ")";
    planning.clear();
  }
  com::UniqueBstr name(com::BstrFrom1251(fault.Name())), criteriaText(com::BstrFrom1251(criteria)),
      planningText(com::BstrFrom1251(planning)), empty(com::BstrFrom1251(""));
  tagFaultsTable row{};
  row.station_id = stationId;
  row.Fault_type_ID = type.DB_ID;
  row.Fault_name = name.get();
  row.Criteries = criteriaText.get();
  row.Object = empty.get();
  row.role_ID = 2;
  row.Program_ID = fault.key;
  row.Planning_Objects = planningText.get();
  db->AddFaultToDB(&row, fault.status, static_cast<I8>(fault.start));
}

void StorageTemplate::WriteTemplateToDB(const BodyFault& tpl) const {
  const FaultManagerFacade* facade = owner_ ? owner_->Facade() : nullptr;
  IUnknown* reports = facade ? facade->Reports() : nullptr;
  if (reports == nullptr) return;  // no results database for this game
  const com::ComPtr<IDBFaultManager> db = Interface<IDBFaultManager>(reports);
  if (!db) {
    ShowFaultBox("Ошибка записи шаблона в базу", "Ошибка", wl::MB_OK);
    return;
  }
  // An automatic template has no class and is never recorded.
  if (tpl.faultClass == 0 || tpl.types.empty()) return;
  uint32_t typeBits = 0;
  for (int32_t t : tpl.types) typeBits += 1u << (static_cast<uint32_t>(t) % 32u);
  com::UniqueBstr name(com::BstrFrom1251(tpl.Name())), comment(com::BstrFrom1251(tpl.comment));
  tagFaultTypeTable row{};
  row.name = name.get();
  row.faulttype_class = tpl.faultClass;
  row.faulttype_type = static_cast<I4>(typeBits);
  row.duration = tpl.RepairDuration();
  row.commentary = comment.get();
  db->AddTemplateToDB(&row);
}
