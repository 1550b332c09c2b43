/*
 * Holds each station's fault checks in memory and mirrors them to a settings file. Load finds the
 * file and the sound and comment folders, then turns every section that names a station into a
 * record; ParseLine makes an entry or a template of each object line. Edits go the other way:
 * EntryKey and EntryValue rebuild a line in the form ParseLine reads, and WriteValue puts it into
 * the file. Station numbers index the slots directly, with slot 0 as the answer to a bad number.
 * The table belongs to the current game and must be created before LgkTableLoad can fill it.
 */
#include "Lgk/LgkTable.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <source_location>

#include "Se/ObjectServices.h"
#include "Se/StationIdentity.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/GameSlots.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"

namespace {

namespace fs = std::filesystem;

struct FaultTypeNames {
  const char* shortName;
  const char* longName;
};

// The position in the array is the fault code, so rows must keep their order. A type with a null
// short name cannot be named in the settings file.
constexpr FaultTypeNames kFaultTypes[kLgkFaultTypeCount] = {
    {nullptr, "нет данных"},
    {"ПКС", "потеря контроля стрелки"},
    {"ЛЗС", "ложная занятость ИУ"},
    {"ЛСС", "ложная свободность ИУ"},
    {"ЛЗП", "ложная занятость БУ"},
    {"ЛСП", "ложная свободность БУ"},
    {"НУМ", "ошибка правильности установки маршрута"},
    {"НПС", "неверное показание светофора"},
    {"ПЗС", "проезд запрещающего сигнала"},
    {"КПС", "ошибка контроля пригласительного сигнала"},
    {nullptr, "отсутствовало перекрытие"},
    {"КВС", "ошибка выдержки времени схемы"},
    {"КСН", "ошибка контроля смены направления"},
    {"КСУ", "ошибка контроля заградительных устройств"},
    {"ВКЛСТ", "включение станции"},
    {"ВЫКЛСТ", "выключение станции"},
    {nullptr, "запуск системы"},
    {nullptr, "остановка системы"},
};

struct ObjectTypeName {
  const char* text;
  int32_t code;
};

// Names are compared whole, so "СВЕТ" does not catch "СВЕТ_М" and the order of rows is free.
constexpr ObjectTypeName kObjectTypes[] = {
    {"БУ", kLgkObjectBlock},        {"СТР", kLgkObjectSwitch}, {"ИУ", kLgkObjectSection},
    {"СВЕТ_М", kLgkObjectShuntSignal}, {"СВЕТ", kLgkObjectSignal}, {"ЛАМП", kLgkObjectLamp},
    {"МАРШ", kLgkObjectRoute},      {"КТС", kLgkObjectKts},
};

// The widths of an entry line's fields, terminator included.
constexpr size_t kDelayFieldWidth = 30;
constexpr size_t kFlagFieldWidth = 30;

// Copies `text` into a field of `width` bytes with its terminator; a text
// that does not fit is logged and cut.
void BoundedCopy(char* field, size_t width, std::string_view text,
                 std::source_location where = std::source_location::current()) {
  // The terminator takes one byte, so a field of 30 keeps at most 29; the width must be at least
  // 1. The default argument makes the log name the caller's line, not this one.
  if (text.size() >= width) {
    LogError("Результирующая строка(%s) больше, чем принимающий буфер. %s:%d", std::string(text).c_str(),
             where.file_name(), static_cast<int>(where.line()));
    text = text.substr(0, width - 1);
  }
  // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!text.empty()) std::memcpy(field, text.data(), text.size());
  field[text.size()] = '\0';
}

std::string Bounded(std::string_view text, size_t width,
                    std::source_location where = std::source_location::current()) {
  std::string out(width, '\0');
  BoundedCopy(out.data(), width, text, where);
  // Drops the unused zero bytes; a text with a zero byte inside ends there.
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value's leading integer; a value that is no number or does not fit
// gives 0.
int32_t LeadingInteger(std::string_view value) {
  // from_chars accepts neither leading blanks nor a plus sign, so both are removed first: " +15"
  // gives 15 and "12abc" gives 12.
  value = Trimmed(value);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  (void)end;
  return ec == std::errc{} ? n : 0;
}

fs::path FileSystemPath(const std::string& text) { return fs::path(plat::ToUtf8(text)); }

// The settings text of an INI file in 1251, and its encoding; false when the
// file cannot be read.
bool ReadIniFile(const std::string& path, std::string& text, SettingsEncoding* encoding = nullptr) {
  std::string bytes;
  if (!plat::ReadWholeFile(FileSystemPath(path), bytes)) return false;
  SettingsText decoded = DecodeSettingsText(bytes);
  // Text that cannot be decoded counts as unreadable, and the caller's text and encoding stay
  // untouched.
  if (!decoded.problem.empty()) return false;
  text = std::move(decoded.text);
  if (encoding) *encoding = decoded.encoding;
  return true;
}

// A folder from the connection-parameters file, with a trailing '/' when
// not empty ('\' of a Windows-written file read as '/').
std::string FolderValue(const qz_ini::IniText& ini, const char* key) {
  // "D:\Sound" becomes "D:/Sound/", so a file name can simply be appended. The swap works byte by
  // byte because the text is in 1251, where each character is one byte.
  std::string value = Bounded(ini.Value("common", key).value_or(""), 512);
  for (char& c : value)
    if (c == '\\') c = '/';
  if (!value.empty() && value.back() != '/') value += '/';
  return value;
}

// The file's name and extension, without its folder.
std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A file of the sound or comment folder named by an entry: its full path,
// or empty when the name is no plain file name or the file is missing.
std::string FolderFile(const std::string& folder, std::string_view name) {
  if (!plat::IsPlainName(name)) return {};
  const std::string full = folder + std::string(name);
  std::error_code ec;
  // The full path must stay below 256 bytes: a folder of 250 with a name of 6 is refused. The
  // error code keeps the file test from throwing.
  if (full.size() >= 256 || !fs::is_regular_file(FileSystemPath(full), ec)) return {};
  return full;
}

// The confirmation mode of a sign; only its first character counts.
int32_t ConfirmationModeOf(std::string_view sign) {
  if (sign.empty()) return 0;
  switch (sign.front()) {
    case '+': return 1;
    case '&': return 2;
    case '@': return 3;
    default: return 0;
  }
}

// The reverse of ConfirmationModeOf; the two must change together, or a mode written to the file
// would be read back as another.
const char* ConfirmationSign(int32_t mode) {
  switch (mode) {
    case 1: return "+";
    case 2: return "&";
    case 3: return "@";
    default: return "";
  }
}

// Codes from 800 to 999 fall between the two ranges and are refused: 750 passes, 850 does not.
bool IsStationCodeOfTable(int32_t code) { return (code >= 1000 && code <= 99999) || (code >= 700 && code <= 799); }

struct LgkTableHolder {
  std::unique_ptr<LgkTable> table;
};
constinit const GameSlot<LgkTableHolder> kLgkTable("logic-fault table");

}  // namespace

const char* LgkFaultShortName(int32_t code) {
  // Null means either a code out of range or a type that has no short name.
  return code >= 0 && code < kLgkFaultTypeCount ? kFaultTypes[code].shortName : nullptr;
}

const char* LgkFaultLongName(int32_t code) {
  return code >= 0 && code < kLgkFaultTypeCount ? kFaultTypes[code].longName : nullptr;
}

// Never null, so it can go straight into a key or a log format.
const char* LgkFaultWrittenName(int32_t code) {
  const char* name = LgkFaultShortName(code);
  return name ? name : "нет типа";
}

int32_t LgkFaultTypeOfName(std::string_view shortName) {
  // Types without a short name are skipped, as a string view cannot be compared with a null
  // pointer.
  for (int32_t code = 0; code < kLgkFaultTypeCount; ++code)
    if (kFaultTypes[code].shortName && shortName == kFaultTypes[code].shortName) return code;
  return -1;
}

int32_t LgkObjectTypeOfText(std::string_view text) {
  for (const ObjectTypeName& t : kObjectTypes)
    if (text == t.text) return t.code;
  return kLgkObjectUnknown;
}

bool LgkOnOff(std::string_view value) {
  // Only the first 8 bytes are copied, enough for the longest prefix: "включено" becomes
  // "ВКЛЮЧЕНО" and counts as on, while "выкл" matches no prefix and is off.
  std::string upper(value.substr(0, 8));
  UpperCyrillic(upper.data(), static_cast<int>(upper.size()));
  for (const char* prefix : {"ВКЛ", "ДА", "ON", "YES"})
    if (upper.starts_with(prefix)) return true;
  return false;
}

// At least one slot is made, because Station() falls back on slot 0.
LgkTable::LgkTable(size_t slots) : stations_(slots == 0 ? 1 : slots) {}

LgkStationRecord& LgkTable::Station(int32_t number) {
  // A bad number is logged and gets slot 0, a real record shared by all such calls, so code that
  // is about to write should check the number first.
  if (number < 0 || static_cast<size_t>(number) >= stations_.size()) {
    LogError("Обращение за несуществующим элементом вектора. %s:%d", __FILE__, __LINE__);
    return stations_[0];
  }
  return stations_[static_cast<size_t>(number)];
}

// The match is exact, letter case included, and only slots in use are compared.
int32_t LgkTable::FindStation(std::string_view name) const {
  for (size_t n = 0; n < stations_.size(); ++n)
    if (stations_[n].valid && name == stations_[n].name) return static_cast<int32_t>(n);
  return -1;
}

// The first match in list order wins. The station keeps ownership; adding entries does not move
// the object, but clearing or replacing the record destroys it.
LgkObjectEntry* LgkTable::FindEntry(const LgkStationRecord& station, std::string_view objectName,
                                    int32_t faultType) {
  for (const auto& e : station.entries)
    if (e->faultType == faultType && objectName == e->name) return e.get();
  return nullptr;
}

// The pair of class and fault type is the key, so a station has at most one template for each
// combination.
LgkObjectEntry* LgkTable::FindTemplate(const LgkStationRecord& station, int32_t objectClass, int32_t faultType) {
  const auto it = station.templates.find({objectClass, faultType});
  return it == station.templates.end() ? nullptr : it->second.get();
}

void LgkTable::Load(const std::string& connectionParametersPath) {
  char buffer[256] = {};
  ProfileReadPath("dbLGK", "ТаблицаСтанций", "", buffer, sizeof buffer, false);
  std::string text;
  std::error_code ec;
  if (buffer[0] == '\0' || !fs::is_regular_file(FileSystemPath(buffer), ec) || !ReadIniFile(buffer, text)) {
    LogError("Отсутствует файл с настройками ЛГК по станциям");
    return;
  }
  // Set only after the file has been read. While path_ is empty, WriteValue and DeleteStation
  // touch no file.
  path_ = buffer;

  std::string parametersText;
  // The folders must be known before any section is parsed, since ParseLine looks for the sound
  // and comment files in them. If this file cannot be read, the folders keep their former values.
  if (ReadIniFile(connectionParametersPath, parametersText)) {
    const qz_ini::IniText parameters(parametersText);
    soundFolder_ = FolderValue(parameters, "КаталогЗвук");
    commentFolder_ = FolderValue(parameters, "КаталогКомментарий");
  }

  const qz_ini::IniText ini(text);
  for (const std::string& section : ini.SectionNames()) {
    const int32_t code = StationCodeByName(section.c_str());
    if (!IsStationCodeOfTable(code)) {
      // This one section is expected in the file without being a station, so it is passed over
      // without a log line.
      if (section != "НаправлениеАвтоблокировки")
        LogError("В таблице настроек ЛГК %s - не является станцией, данная секция будет пропущена",
                 section.c_str());
      continue;
    }
    const int32_t number = StationIndexByCode(code);
    LgkStationRecord record;
    record.valid = 1;
    const size_t nameLength = std::min(section.size(), sizeof record.name - 1);
    std::memcpy(record.name, section.data(), nameLength);
    // value_or returns the vector by value, so it lives for the whole loop although the optional
    // it came from is gone.
    for (const qz_ini::IniEntry& line : ini.Section(section).value_or(std::vector<qz_ini::IniEntry>{}))
      ParseLine(record, line.key, line.value);
    // The record is built apart and moved in whole, so of two sections for one station the later
    // replaces the earlier.
    Station(number) = std::move(record);
  }
}

// Handles one line of a station's section: the three station-wide keys first, then any other key
// as "object(fault type)". A key like "1(ПКС)" gives the name "1" and fault code 1. Lines that
// cannot be used are logged and dropped, and the rest of the section is still read.
void LgkTable::ParseLine(LgkStationRecord& station, const std::string& key, const std::string& value) {
  if (key == "задержка") {
    station.delay = LeadingInteger(value);
    return;
  }
  if (key == "задержка_ктс") {
    station.ktsDelay = LeadingInteger(value);
    return;
  }
  if (key == "станция") {
    // The key without a value means on.
    station.controlOn = value.empty() || LgkOnOff(value);
    return;
  }
  const size_t open = key.find('(');
  if (open == std::string::npos) {
    LogError("%s:неправильный формат описания объекта ЛГК - необходимо в виде \"ИМЯОБЪЕКТА(ТИПЛГК)\", сейчас %s",
             station.name, key.c_str());
    return;
  }
  auto entry = std::make_unique<LgkObjectEntry>();
  BoundedCopy(entry->name, sizeof entry->name, std::string_view(key).substr(0, open));
  std::string_view typeText = std::string_view(key).substr(open + 1);
  // A missing closing bracket is tolerated, and text after the bracket is ignored.
  if (const size_t close = typeText.find(')'); close != std::string_view::npos) typeText = typeText.substr(0, close);
  const int32_t faultType = LgkFaultTypeOfName(typeText);
  if (faultType < 0) {
    LogError("%s:неправильно указан тип ЛГК(%s) для объекта(%s), в настроечной таблице логического контроля",
             station.name, std::string(typeText).c_str(), entry->name);
    return;
  }
  entry->faultType = faultType;

  // The nine fields; one missing at the end is empty.
  std::vector<std::string_view> fields;
  std::string_view rest = value;
  // Eight splits leave the rest as the ninth field, so a note may itself contain semicolons. A
  // short value such as "СТР;5" still gives nine fields, the last seven empty, and the indexes
  // below stay valid.
  for (int i = 0; i < 8; ++i) {
    const size_t semicolon = rest.find(';');
    fields.push_back(rest.substr(0, semicolon));
    rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
  }
  fields.push_back(rest);

  BoundedCopy(entry->objectTypeText, sizeof entry->objectTypeText, fields[0]);
  // An unknown type is logged but the entry is kept with its text, which EntryValue later writes
  // back unchanged.
  entry->objectType = LgkObjectTypeOfText(entry->objectTypeText);
  if (entry->objectType == kLgkObjectUnknown)
    LogError("%s:неправильно указан тип(%s) для объекта(%s), в настроечной таблице логического контроля",
             station.name, entry->objectTypeText, entry->name);
  entry->checkDelay = LeadingInteger(Bounded(fields[1], kDelayFieldWidth));

  char linked[sizeof entry->linkedName] = {};
  BoundedCopy(linked, sizeof linked, fields[2]);
  char* linkedText = linked;
  // A leading '!' inverts the linked object and is not part of its name: "!A(3)" sets the flag and
  // looks up "A(3)".
  if (linkedText[0] == '!') {
    entry->linkedInverted = 1;
    ++linkedText;
  }
  if (linkedText[0] != '\0') {
    char qualified[sizeof entry->linkedName] = {};
    // Both buffers have the same size, so the text fits. The look-up gets a copy because it
    // rewrites the buffer it is given.
    std::strcpy(qualified, linkedText);
    entry->linked = ObjectByQualifiedName(qualified, sizeof qualified);
    // The look-up leaves the name with its station byte in the text.
    if (entry->linked != 0) BoundedCopy(entry->linkedName, sizeof entry->linkedName, qualified);
  }

  entry->entryOn = LgkOnOff(Bounded(fields[3], kFlagFieldWidth));
  entry->secondFlag = LgkOnOff(Bounded(fields[4], kFlagFieldWidth));
  entry->confirmationMode = ConfirmationModeOf(fields[5]);

  char fileName[256] = {};
  BoundedCopy(fileName, sizeof fileName, fields[6]);
  if (fileName[0] != '\0') {
    const std::string sound = FolderFile(soundFolder_, fileName);
    // A missing file is logged and leaves the path empty, but the entry is still used.
    if (sound.empty())
      LogError("%s:Отсутствует файл-звук(%s) для объекта %s", station.name, (soundFolder_ + fileName).c_str(),
               entry->name);
    BoundedCopy(entry->soundFile, sizeof entry->soundFile, sound);
  }
  BoundedCopy(fileName, sizeof fileName, fields[7]);
  if (fileName[0] != '\0') {
    const std::string comment = FolderFile(commentFolder_, fileName);
    if (comment.empty()) LogError("%s:Отсутствует файл-комментарий к объекту %s", station.name, entry->name);
    BoundedCopy(entry->commentFile, sizeof entry->commentFile, comment);
  }
  BoundedCopy(entry->note, sizeof entry->note, fields[8]);

  // A name starting with '@' marks a template for all objects of the class rather than an entry
  // for one object.
  if (entry->name[0] == '@') {
    const std::pair<int32_t, int32_t> templateKey{entry->objectType, entry->faultType};
    // The first template for a class and fault type is kept; a repeated one is logged and dropped.
    if (station.templates.contains(templateKey)) {
      LogError("Станция %s. Продублирован набор для объекта тип:%s, неисправность %s", station.name, entry->name,
               LgkFaultWrittenName(entry->faultType));
      return;
    }
    station.templates.emplace(templateKey, std::move(entry));
    return;
  }
  station.entries.push_back(std::move(entry));
}

// Must spell the key the way the file has it, so that writing replaces the line instead of adding
// a second one.
std::string LgkTable::EntryKey(const LgkObjectEntry& entry) {
  return std::string(entry.name) + "(" + LgkFaultWrittenName(entry.faultType) + ")";
}

std::string LgkTable::EntryValue(const LgkObjectEntry& entry) {
  std::string linked;
  const size_t linkedLength = strnlen(entry.linkedName, sizeof entry.linkedName);
  if (linkedLength > 0) {
    // The name is kept with its station byte; the file holds the number.
    const auto stationByte = static_cast<uint8_t>(entry.linkedName[linkedLength - 1]);
    linked = std::string(entry.linkedInverted ? "!" : "") + std::string(entry.linkedName, linkedLength - 1) + "(" +
             std::to_string(stationByte) + ")";
  }
  const auto onOff = [](int32_t flag) { return flag ? "вкл" : "выкл"; };
  // The nine fields go out in the order ParseLine splits them, for example
  // "СТР;5;!A(3);вкл;выкл;+;a.wav;;" with an empty comment file and note.
  std::string value = entry.objectTypeText;
  value += ';' + std::to_string(entry.checkDelay);
  value += ';' + linked;
  value += std::string(";") + onOff(entry.entryOn);
  value += std::string(";") + onOff(entry.secondFlag);
  value += std::string(";") + ConfirmationSign(entry.confirmationMode);
  // Only the file name is written, because ParseLine puts the folder in front again.
  value += ';' + std::string(FileNamePart(entry.soundFile));
  value += ';' + std::string(FileNamePart(entry.commentFile));
  value += ';' + std::string(entry.note);
  return value;
}

// Changes one value by reading the whole file, setting the key and replacing the file, so the
// other sections are carried over and edits made to the file since Load are not lost.
bool LgkTable::WriteValue(const char* section, const std::string& key, const std::string& value) {
  std::string text;
  // Applies only to a file that does not exist yet; an existing one is written back in the
  // encoding it was read in.
  SettingsEncoding encoding = SettingsEncoding::Cp1251;
  std::error_code ec;
  const fs::path file = FileSystemPath(path_);
  const bool exists = !path_.empty() && fs::exists(file, ec);
  // A file that exists but cannot be read counts as a failure and is not overwritten; a missing
  // one starts from empty text.
  bool written = !path_.empty() && (!exists || ReadIniFile(path_, text, &encoding));
  if (written) {
    qz_ini::IniText ini(text);
    written = ini.Set(section, key, value) &&
              plat::WriteFileAtomic(file, EncodeSettingsText(ini.Bytes(), encoding));
  }
  // The flag is shared with DeleteStation, so a table logs its first failed write only and
  // repeated saves do not flood the log.
  if (!written && !writeFailureLogged_) {
    writeFailureLogged_ = true;
    LogError("Таблица настроек ЛГК %s не записана: [%s] %s", path_.c_str(), section, key.c_str());
  }
  return written;
}

bool LgkTable::WriteStation(const LgkStationRecord& station) {
  bool ok = WriteValue(station.name, "станция", station.controlOn ? "вкл" : "выкл");
  // The call stands before "&& ok", so each value is tried even after an earlier one has failed.
  ok = WriteValue(station.name, "задержка", std::to_string(station.delay)) && ok;
  ok = WriteValue(station.name, "задержка_ктс", std::to_string(station.ktsDelay)) && ok;
  return ok;
}

bool LgkTable::WriteEntry(const LgkStationRecord& station, const LgkObjectEntry& entry) {
  return WriteValue(station.name, EntryKey(entry), EntryValue(entry));
}

// Switches all checks of one object together. An object with entries of its own has them flipped;
// one checked only through its class's templates is given switched-off copies, which the next call
// finds as entries and switches on.
void LgkTable::ToggleObject(LgkStationRecord& station, std::string_view objectName, int32_t objectClass) {
  const LgkObjectEntry* first = nullptr;
  for (const auto& e : station.entries)
    if (objectName == e->name) {
      first = e.get();
      break;
    }
  bool hasTemplates = false;
  for (const auto& [key, t] : station.templates)
    if (key.first == objectClass) hasTemplates = true;
  if (!first && !hasTemplates) return;

  if (first) {
    // The first entry decides for all of them: with flags on, off, on, every entry ends up off.
    const int32_t on = first->entryOn ? 0 : 1;
    for (const auto& e : station.entries)
      if (objectName == e->name) {
        e->entryOn = on;
        WriteEntry(station, *e);
      }
    return;
  }
  // Checked through the templates only: it gets switched-off entries of
  // its own.
  for (const auto& [key, t] : station.templates) {
    if (key.first != objectClass) continue;
    // A full copy, so giving it the object's name and switching it off leaves the template as it
    // was for the other objects.
    auto entry = std::make_unique<LgkObjectEntry>(*t);
    BoundedCopy(entry->name, sizeof entry->name, objectName);
    entry->entryOn = 0;
    BoundedCopy(entry->soundFile, sizeof entry->soundFile, FileNamePart(t->soundFile));
    BoundedCopy(entry->commentFile, sizeof entry->commentFile, FileNamePart(t->commentFile));
    // Written before the move, which leaves the pointer empty.
    WriteEntry(station, *entry);
    station.entries.push_back(std::move(entry));
  }
}

bool LgkTable::DeleteStation(int32_t number) {
  LgkStationRecord& station = Station(number);
  std::string text;
  SettingsEncoding encoding = SettingsEncoding::Cp1251;
  bool written = !path_.empty() && ReadIniFile(path_, text, &encoding);
  if (written) {
    qz_ini::IniText ini(text);
    // When the file has no such section nothing is rewritten, and the call still counts as a
    // success.
    if (ini.DeleteSection(station.name))
      written = plat::WriteFileAtomic(FileSystemPath(path_), EncodeSettingsText(ini.Bytes(), encoding));
  }
  if (!written && !writeFailureLogged_) {
    writeFailureLogged_ = true;
    LogError("Таблица настроек ЛГК %s не записана: [%s] удаление", path_.c_str(), station.name);
  }
  // Comes last because the name is needed above. The slot is emptied even if the file could not be
  // written, and pointers to the station's entries are invalid from here on.
  station = LgkStationRecord{};
  station.valid = 0;
  return written;
}

LgkTable* LgkTableOfGame() {
  LgkTableHolder* holder = kLgkTable.FindIn(GameSlots::Current());
  return holder ? holder->table.get() : nullptr;
}

LgkTable& CreateLgkTable() {
  LgkTableHolder& holder = *kLgkTable;
  // One slot more than there are stations lets numbers index directly: 40 stations give 41 slots,
  // with 1 to 40 in use. A table made earlier is destroyed here, along with every reference into
  // it.
  holder.table = std::make_unique<LgkTable>(static_cast<size_t>(StationCount()) + 1);
  return *holder.table;
}

void DestroyLgkTable() {
  // Only the table is freed; LgkTableOfGame gives null afterwards.
  if (LgkTableHolder* holder = kLgkTable.FindIn(GameSlots::Current())) holder->table.reset();
}

void LgkTableLoad(const std::string& connectionParametersPath) {
  if (LgkTable* table = LgkTableOfGame()) table->Load(connectionParametersPath);
}
