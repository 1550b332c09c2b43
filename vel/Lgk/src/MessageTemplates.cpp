#include "Lgk/MessageTemplates.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "Dspr/SpanTable.h"
#include "Dspr/Warnings.h"
#include "HemPlaces/HemPlaces.h"
#include "Lgk/FaultLanguage.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/FaultRecords.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/IniText.h"
#include "qzlib/DbSlots.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"

namespace {

std::string Cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

// The template file, settled once per process: empty when the setting is
// missing or names no file.
const std::string& TemplateFile() {
  static std::once_flag once;
  static std::string path;
  std::call_once(once, [] {
    char buffer[261] = {};
    ProfileReadPath("Файлы", "ФайлСообщений", "", buffer, sizeof buffer, false);
    std::error_code ec;
    if (buffer[0] != 0 && std::filesystem::is_regular_file(plat::ToUtf8(buffer), ec)) path = buffer;
  });
  return path;
}

std::string PostText(int32_t metres) {
  return std::to_string(metres / 1000) + "км " + std::to_string((metres % 1000) / 100) + "пк";
}

// The unit record at an address; false for one that is no unit record (an
// address from a peer is an answer, not the record store's fatal stop).
bool ReadUnit(recstore::DbAddr unit, recstore::PeRec& pe) {
  if (unit == 0 || !recstore::IsOpen()) return false;
  DbSlotHold tolerate(recstore::kBadAddress);
  if (recstore::SetCurrentRecord(unit) != recstore::kOk) return false;
  int type = 0;
  if (recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::PE_REC) return false;
  return recstore::ReadRecord(&pe, sizeof pe, recstore::PE_REC) == recstore::kOk;
}

}  // namespace

bool ReadMessageTemplate(const char* name, std::string& text) {
  if (name == nullptr || name[0] == 0) return false;
  const std::string& file = TemplateFile();
  if (file.empty()) return false;
  const std::optional<std::string> value = qz_ini::ReadIniValue(plat::ToUtf8(file), "Сообщения", name);
  if (!value || value->empty()) return false;
  text = Cut(*value, 5095);
  return true;
}

TemplateFields TemplateFields::FromObjectName(const char* name) {
  TemplateFields f;
  const size_t length = name != nullptr ? strnlen(name, 13) : 0;
  if (length > 0) f.object.assign(name, length - 1);
  return f;
}

TemplateFields TemplateFields::FromUnit(recstore::DbAddr unit) {
  TemplateFields f;
  recstore::PeRec pe{};
  if (!ReadUnit(unit, pe)) return f;
  recstore::DbAddr place = 0;
  for (const recstore::DbAddr a : {qz::Value(pe.G_PE), qz::Value(pe.H_PE), qz::Value(pe.SG_PE),
                                   qz::Value(pe.PG_PE), qz::Value(pe.PH_PE)})
    if (place == 0) place = a;
  f.SetObject(place, 0);
  f.SetUnit(unit);
  return f;
}

TemplateFields TemplateFields::FromFaultMessage(int32_t object, int32_t unit, const std::string& senderName,
                                                int32_t senderDuty) {
  TemplateFields f;
  if (!senderName.empty() || senderDuty != 0) {
    f.speakerName = Cut(senderName, 200);
    DutyRecord duty{};
    if (DutyByCode(senderDuty, duty)) f.speakerTitle = Cut(duty.fullName, 39);
  }
  f.SetObject(static_cast<recstore::DbAddr>(object), static_cast<recstore::DbAddr>(unit));
  return f;
}

void TemplateFields::SetObject(recstore::DbAddr object, recstore::DbAddr unitAddress) {
  time = SimSecond();
  if (object != 0) {
    const o_base o(object);
    if (o.Address() != 0) {
      WarningEntry span{};
      if (o.IsTrackApproach() && ObjectPositionOnSpan(object, &span) != 0) {
        // A block section of a span: the span's stations, the section's
        // kilometre posts and its main track.
        station = "пер. " + StationDisplayName(span.CodeOne) + "-" + StationDisplayName(span.CodeTwo);
        postStart = PostText(span.ZoneFrom);
        postEnd = PostText(span.ZoneTo);
        track = std::to_string(qz::Value(o.STAGE_END) & 0x7F) + " гл.п.";
        length = std::to_string(span.ZoneTo - span.ZoneFrom);
      } else {
        HemPlace way;
        int32_t code = StationCodeByIndex(o.StationNumber());
        if ((o.OBJ_NATURE & 1) != 0 && o.OBJTYPE != 1 && HemParseWayObject(object, ha_STOP, way)) {
          // A track of a station, as the train graph splits it: the park
          // named only where the station has more than one. A name that
          // gives no number (the main tracks' Roman numerals) gives no track.
          if (way.way > 0)
            track = (StationHighestPark(way.stationNumber) > 1 ? "парк " + std::to_string(way.park) + " " : std::string()) +
                    "путь " + std::to_string(way.way);
          code = way.esr;
        } else if (o.IsTrackApproach()) {
          int32_t first = 0, second = 0;
          // A haul section the span table does not hold: its stations and
          // main track without posts.
          if (SpanStationsOfObject(object, first, second)) {
            station = "пер. " + StationDisplayName(first) + "-" + StationDisplayName(second);
            track = std::to_string(qz::Value(o.STAGE_END) & 0x7F) + " гл.п.";
            code = 0;
          }
        }
        if (code != 0) station = "ст." + StationDisplayName(code);
        if ((o.OBJ_NATURE & 1) != 0) length = std::to_string(qz::Value(o.EXTENT_WAY));
      }
      this->object = Cut(o.BaseName(), 199);
    }
  }
  if (unitAddress != 0) SetUnit(unitAddress);
}

void TemplateFields::SetUnit(recstore::DbAddr unitAddress) {
  recstore::PeRec pe{};
  if (!ReadUnit(unitAddress, pe)) return;
  FaultModelServices* movement = TheFaultModelServices();
  unit = Cut(movement != nullptr ? movement->UnitNumberText(static_cast<int32_t>(unitAddress))
                                 : std::to_string(qz::Value(pe.NOMER_PE) & ~0x100000),
             199);
  if (movement != nullptr) speed = std::to_string(movement->UnitSpeedNow(pe));
  if (speakerTitle.empty()) {
    speakerName.clear();
    DutyRecord driver{};
    speakerTitle = Cut(DutyByCode(129, driver) ? driver.fullName : "Машинист", 39);
  }
}

void TemplateFields::Substitute(std::string& text) const {
  const std::pair<const char*, const std::string*> fields[] = {
      {"!ОБЪЕКТ!", &object},  {"!ПЕ!", &unit},         {"!СТАНЦИЯ!", &station}, {"!ПУТЬ!", &track},
      {"!СКОРОСТЬ!", &speed}, {"!КМПК_Н!", &postStart}, {"!КМПК_К!", &postEnd},  {"!ДЛИНА!", &length},
  };
  for (const auto& [mark, value] : fields) {
    const std::string_view m(mark);
    for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + value->size()))
      text.replace(at, m.size(), *value);
  }
  FaultLanguageSourceTime(text, "!ВРЕМЯ_ТЕК!", static_cast<time_t>(time));
}

int PeTemplateText(recstore::DbAddr unit, const char* name, std::string& text) {
  text.clear();
  if (!ReadMessageTemplate(name, text)) return 0;
  TemplateFields::FromUnit(unit).Substitute(text);
  return static_cast<int>(text.size());
}

const char* UnitSituationName(int kind) {
  static const char* const kNames[] = {
      "Неразгон",      "ПотеряТяги",     "ПередЩитом",
      "ВнезапноЩит",   "СнёсЩит",        "ВижуЩит",
      "РучОп",         "РучОп2",         "ВсталПередОкном",
      "НужноЗакрепить", "ОтказТормозов", "ВижуПЕ",
      "ДвигаюсьНаПрепятствие_НетТормозов", "ДвигаюсьНаПрепятствие", "РазворотОдностороннейАБ",
      "ПоездГотовОтправлению", "ПоездГотовПоявлению"};
  if (kind < 3 || kind > 19) return nullptr;
  return kNames[kind - 3];
}

// The block systems' warnings: the template of a situation kind for an
// element of a haul's approach, its station the approach's (the number
// after the apostrophe of the element's name, else its own suffix), the
// unit named by its number. Other placeholders stay in the text.
std::string ObjectTemplateText(uint32_t object, int32_t kind, int32_t trainNumber) {
  // The block systems ask with the approach flag: the station is the
  // approach's.
  const bool approach = true;
  std::string text;
  const char* name = UnitSituationName(kind);
  if (name == nullptr || object == 0) return text;
  ReadMessageTemplate(name, text);
  const o_base o(static_cast<recstore::DbAddr>(object));
  if (o.Address() == 0) return text;
  const std::string full = o.FullName();
  if (full.empty()) return text;
  // The name is shown without its station suffix byte in either case (a
  // control character in a shown text otherwise).
  std::string objectName = full;
  const int32_t suffix = static_cast<unsigned char>(objectName.back());
  objectName.pop_back();
  int32_t station = approach ? ApproachOfObjectName(full.c_str()) : 0;
  if (station == 0) station = suffix;
  FaultLanguageReplace(text, "!ОБЪЕКТ!", objectName);
  std::string stationText, trackText;
  bool haveTrack = false;
  if (o.OBJ_NATURE == 1 && o.OBJTYPE == 1) {
    stationText = StationDisplayName(station);
    trackText = std::to_string(qz::Value(o.STAGE_END) & 0x7F);
    haveTrack = true;
  } else if (const char* shortName = StationShortRecord(station)) {
    stationText = shortName;
  }
  if (!stationText.empty()) FaultLanguageReplace(text, "!СТАНЦИЯ!", stationText);
  if (haveTrack) FaultLanguageReplace(text, "!ПУТЬ!", trackText);
  if (trainNumber != 0) {
    DbSlotHold tolerate(recstore::kBadAddress, recstore::kNotFound);
    recstore::DbAddr unit = 0;
    FaultModelServices* movement = TheFaultModelServices();
    if (movement != nullptr && recstore::IsOpen() && recstore::FindKey(recstore::NOMER_PE, trainNumber) == recstore::kOk &&
        recstore::GetCurrentRecord(&unit) == recstore::kOk) {
      const std::string kindText = Cut(movement->UnitNumberText(static_cast<int32_t>(unit)), 49);
      if (!kindText.empty()) FaultLanguageReplace(text, "!ПЕ!", kindText);
    }
  }
  return text;
}
