/*
 * Answers the linker's questions about stations, objects, spans and section chains from the loaded
 * simulation data, behind the LinkerPolygon interface. The adapter holds no data of its own, so
 * one static instance serves every caller.
 */
#include <cstring>

#include "ProjectLinker/LinkerPolygon.h"
#include "Se/SeGlobal.h"
#include "Se/SectionChain.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"

namespace {

LinkerObject Describe(const o_base& o) {
  LinkerObject object;
  object.id = o.Address();
  // The suffix is a station number kept in a char; without the cast, station 200 would come out as
  // -56 where char is signed.
  object.station = static_cast<unsigned char>(o.Suffix());
  object.plainName = o.BaseName();
  object.approach = o.IsTrackApproach();
  object.lamp = o.OBJTYPE == 9;
  return object;
}

class StorePolygon final : public LinkerPolygon {
 public:
  int StationNumber(int32_t code) const override { return code > 0 ? StationIndexByCode(code) : 0; }
  int32_t StationCode(int number) const override {
    return StationRecordByIndex(number) != nullptr ? StationCodeByIndex(number) : 0;
  }
  bool StationName(int number, std::string& name) const override {
    if (number < 1 || number > 255 || StationRecordByIndex(number) == nullptr) return false;
    char buffer[128] = {};
    if (!StationNameOf(number, buffer, sizeof buffer)) return false;
    name = buffer;
    return true;
  }
  std::optional<LinkerObject> Object(const std::string& plainName, int station) const override {
    if (plainName.empty() || station < 1 || station > 255) return std::nullopt;
    // An object's full name is its plain name plus the station number as a single byte, hence the
    // 1 to 255 check above. Address 0 means that no such object was found.
    const o_base o(plainName + char(station), true);
    if (o.Address() == 0) return std::nullopt;
    return Describe(o);
  }
  // Makes no lookup check, unlike Object: the id has to be the address of an existing object.
  LinkerObject ObjectAt(uint32_t id) const override { return Describe(o_base(id)); }
  bool SpanStations(uint32_t id, int32_t& first, int32_t& second) const override {
    return SpanStationsOfObject(id, first, second);
  }
  std::string SpanName(uint32_t id) const override {
    int32_t a = 0, b = 0;
    if (!SpanStationsOfObject(id, a, b)) return {};
    const char* text = StationPairText(a, b);
    return text != nullptr ? text : "";
  }
  std::vector<uint32_t> Chain(uint32_t id) const override { return SectionChain(id); }
};

}  // namespace

const LinkerPolygon& StoreLinkerPolygon() {
  static const StorePolygon polygon;
  return polygon;
}
