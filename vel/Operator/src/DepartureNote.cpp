// The departure note of a unit ready to appear or depart, and the model
// interface's procedure 88 that opens it where the model runs.
#include "Operator/DepartureNote.h"

#include <cstring>
#include <exception>
#include <set>

#include "Lgk/MessageTemplates.h"
#include "Lgk/StationPairTable.h"
#include "Net/ModelInterface.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "recstore/schema.h"
#include "wl/editex.h"
#include "wl/mdi.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

// The units whose note is open: windows of the program, not a game's
// state; each note takes itself out as it goes.
std::set<int32_t>& OpenNotes() {
  static std::set<int32_t> units;
  return units;
}

constexpr int32_t kDepartureRequestCode = 21;
constexpr int kReadyToAppear = 19;

std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

struct NotePlace {
  int32_t a = 0, b = 0;
  bool span = false;
};

// The place the request's object names; none for an object the record
// store does not hold.
std::optional<NotePlace> PlaceOf(const DepartureRequest& request) {
  if (request.object == 0) return std::nullopt;
  const o_base object(static_cast<uint32_t>(request.object));
  if (object.Address() == 0) return std::nullopt;
  NotePlace place;
  if (object.OBJTYPE == 1 && SpanStationsOfObject(static_cast<uint32_t>(request.object), place.a, place.b)) {
    place.span = true;
    return place;
  }
  place.a = object.StationCode();
  return place;
}

wl::TWindow* MainClient() {
  wl::TApplication* app = wl::GetApplicationObject();
  auto* frame = app != nullptr ? dynamic_cast<wl::TMDIFrame*>(app->GetMainWindow()) : nullptr;
  return frame != nullptr ? static_cast<wl::TWindow*>(frame->GetClientWindow()) : nullptr;
}

}  // namespace

std::string DepartureNoteText(const DepartureRequest& request) {
  std::string text;
  if (const char* name = UnitSituationName(kReadyToAppear);
      name != nullptr && PeTemplateText(static_cast<recstore::DbAddr>(request.unit), name, text) > 0)
    return text;
  recstore::PeRec unit{};
  try {
    if (model::rpcgetDbPeRecord(request.unit, static_cast<int32_t>(sizeof unit), reinterpret_cast<char*>(&unit)) == 0)
      std::memset(&unit, 0, sizeof unit);
  } catch (const std::exception& e) {
    LogError("Запись единицы %d: %s", static_cast<int>(request.unit), e.what());
  }
  text = "Поезд №" + std::to_string(qz::Value(unit.NOMER_PE)) + " <" + Field(unit.INDEX_PE, sizeof unit.INDEX_PE) +
         "> готов к отправлению на ";
  const std::optional<NotePlace> place = PlaceOf(request);
  if (place && place->span) {
    const char* span = StationPairText(place->a, place->b);
    text += std::string("перегон ") + (span != nullptr ? span : "");
  } else if (place) {
    text += "станция " + StationDisplayName(place->a);
  }
  return text;
}

TapprNote::TapprNote(const DepartureRequest& request, wl::TWindow* parent)
    : TRpcDialog(parent, kTemplate), request_(request), edit_(new wl::TEditEx(this, kText)) {}

TapprNote::~TapprNote() {
  if (listed_) OpenNotes().erase(qz::Value(request_.unit));
}

void TapprNote::SetupWindow() {
  TRpcDialog::SetupWindow();
  edit_->SetText("");
  OpenNotes().insert(qz::Value(request_.unit));
  listed_ = true;
  text_ = DepartureNoteText(request_);
  edit_->SetText(Cp1251ToUi(text_).c_str());
}

void TapprNote::Destroy(int retVal) {
  const bool modeless = IsWindow() && !IsModal();
  if (listed_) {
    OpenNotes().erase(qz::Value(request_.unit));
    listed_ = false;
  }
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}

bool DepartureNoteOpen(int32_t unit) { return OpenNotes().count(unit) != 0; }

bool OpenDepartureNote(const DepartureRequest& request) {
  const std::optional<NotePlace> place = PlaceOf(request);
  if (!place) return false;
  StationPairTable& places = StationPairTable::Instance();
  places.Build();
  if (!places.Contains(place->a, place->b)) return false;
  if (DepartureNoteOpen(request.unit)) return false;
  auto* note = new TapprNote(request, MainClient());
  if (!note->Create()) {
    delete note;
    return false;
  }
  note->Show(wl::SW_SHOW);
  return true;
}

// Procedure 88: code 21 carries a departure request of 21 bytes (the
// interface sizes the bytes by the code); any other code is not this
// routine's. The note opens on the GUI thread.
int32_t rpcresetObjectRecord(int32_t code, const char* data) {
  if (code != kDepartureRequestCode) return 0;
  const std::optional<DepartureRequest> request = ReadDepartureRequest(data, static_cast<size_t>(code));
  if (!request) return 0;
  if (wl::OnGuiThread()) return OpenDepartureNote(*request) ? 1 : 0;
  wl::PostCall([r = *request] { OpenDepartureNote(r); });
  return 1;
}
