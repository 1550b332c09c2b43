/*
 * Turns a game's settings template into the settings of one workstation and hands them out as a
 * mapped memory block. MapClientIni copies the template's bytes into an INI text, lets Compose
 * rewrite it for the kind in the context, writes the result to a temporary file and maps that
 * file. The local trainer and the teacher share one set of sections, to which the teacher adds
 * rights, known addresses and tracking ranges; the pupil starts from the common keys and adds what
 * its roles give. Rewriting works on the text in memory, so a failure there leaves nothing on
 * disk.
 */
#include "composer.h"

#include "records.h"
#include "rights.h"

#include "com/bstr.h"
#include "platform/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace orchestrix {
namespace {

namespace fs = std::filesystem;

// A value that holds a participant's name. The participant records keep
// names in UTF-8, the settings files are 1251: the name is converted (a
// character 1251 lacks becomes '?'), so that the workstation reads the
// name it shows. What the INI layer cannot write safely is replaced by
// "без имени".
void SetName(qz_ini::IniText& ini, std::string_view section, std::string_view key, std::string_view utf8Name) {
  const std::string name = plat::FromUtf8(utf8Name);
  // Set reports whether the value could be written; a refused name is logged, and the replacement
  // goes under the same key, so the key does not keep the template's value.
  if (ini.Set(section, key, name)) return;
  LogLine("Имя «" + name + "» не может быть записано в файл настроек, записано «без имени»");
  ini.Set(section, key, "без имени");
}

// Writes the bytes to a new "TFR" file of the temporary folder; its path,
// or empty.
std::string WriteTemporaryCopy(const std::string& bytes) {
  // The overload with an error code is used so that a missing temporary folder gives an empty path
  // and not an exception.
  std::error_code ec;
  const fs::path dir = fs::temp_directory_path(ec);
  if (ec) return {};
  // mkstemp needs the six X at the end and replaces them in this very buffer, so afterwards
  // pattern holds the real path that is unlinked or returned.
  std::string pattern = (dir / "TFRXXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  size_t done = 0;
  bool ok = true;
  // One write may take fewer bytes than asked. If 4 of 10 bytes are taken, the next turn starts at
  // offset 4 with 6 left; a result of 0 or below gives up, so the loop cannot spin.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Some write errors are reported only at close, so its result counts as well, and a copy that
  // may be incomplete is removed.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(pattern.c_str());
    return {};
  }
  // The file now belongs to the caller, who has to unlink it.
  return pattern;
}

}  // namespace

// Lets Path() join a file name by plain concatenation. A folder ending in either slash is left as
// it is, "/srv/a" becomes "/srv/a/", and an empty text becomes "/".
std::string ClientFolder(std::string_view dir) {
  std::string folder(dir);
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

ClientIniComposer::ClientIniComposer(Context context) : context_(std::move(context)) {}

bool ClientIniComposer::MapClientIni(IMemoryBlock** out) {
  if (!out) return false;
  *out = nullptr;
  if (!context_.game) return false;
  com::ComPtr<IMemoryBlock> templ;
  if (FAILED(context_.game->GetIniTemplate(templ.Put())) || !templ) return false;
  uint8_t* begin = nullptr;
  int32_t size = 0;
  std::string bytes;
  // A template block that is empty or cannot be read leaves bytes empty, and composing then starts
  // from an empty text.
  if (SUCCEEDED(templ->GetSize(&size)) && size > 0 && SUCCEEDED(templ->GetBeginMemory(&begin)) && begin)
    bytes.assign(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
  // The bytes were copied above, so the block can be released before the rewriting begins.
  templ.Reset();
  qz_ini::IniText ini(std::move(bytes), qz_ini::kStoredFileRules);
  if (!Compose(ini)) return false;
  const std::string path = WriteTemporaryCopy(ini.Bytes());
  if (path.empty()) return false;
  com::ComPtr<IMappedFile> file;
  bool mapped = false;
  // A failure to create or map does not return at once: the temporary file must be unlinked first,
  // and mapped carries the result past that step.
  if (SUCCEEDED(com::CreateInstance(CLSID_MappedFile, file)) && file) {
    com::UniqueBstr name(com::BstrFromUtf8(path));
    mapped = name && SUCCEEDED(file->MapReadFile(name.get()));
  }
  // The mapping keeps the bytes: the name is not needed any more.
  ::unlink(path.c_str());
  if (!mapped) return false;
  *out = file.Detach();
  return true;
}

// Chooses the rewriting by the kind of workstation. The first two kinds cannot fail here, the
// pupil's can, and a value outside the enumeration is refused by the last return.
bool ClientIniComposer::Compose(qz_ini::IniText& ini) {
  switch (context_.kind) {
    case Kind::LocalTrainer:
      WriteClientIniSections(ini);
      ini.Set("настройка", "Имитация", "вкл");
      return true;
    case Kind::Teacher:
      WriteTeacherClientIni(ini);
      return true;
    case Kind::Pupil:
      return WritePupilClientIni(ini);
  }
  return false;
}

// The keys all three kinds start from. It runs first, and WriteClientIniSections later deletes or
// replaces some of what is written here.
void ClientIniComposer::WriteCommonClientIniKeys(qz_ini::IniText& ini) {
  for (const char* key : {"Протоколы", "ЧерныйЯщик", "ВремФайлы", "Мнемосхемы"}) ini.Set("пути", key, context_.folder);
  ini.Set("Файлы", "файл_ПВХ", Path("vv.pvx"));
  ini.Set("Файлы", "НормГрафик", Path("norm.gra"));
  ini.Set("вводные", "файл_дп_и_пп", Path("vv_gd_dp.qzm"));
  ini.Set("вводные", "файл_ПНП", Path("pnp_priv.qzm"));
  ini.Set("вводные", "файл_грузы", Path("pnp_vv.qzm"));
  int32_t speed = 0;
  context_.game->GetSpeedUp(&speed);
  ini.DeleteKey("настройка", "Время");
  // The speed is written with an x before it, so 4 gives "x4".
  ini.Set("настройка", "Время", "x" + std::to_string(speed));
  ini.Set("Файлы", "ФайлСообщений", Path("message.qzm"));
  ini.Set("настройка", "ЗвонокВзреза", "<exepath>\\other\\ooc_bell.wav");
  ini.Set("Файлы", "Крушение", "<exepath>\\other\\haus.bmp");
}

void ClientIniComposer::WriteClientIniSections(qz_ini::IniText& ini) {
  WriteCommonClientIniKeys(ini);
  // Clears what the template and the common keys put here. файл_дп_и_пп was written a moment ago
  // and comes back only in the branch without saved data, so a saved game is not started together
  // with initial files.
  for (const char* key :
       {"файл_поезда", "файл_горки", "файл_дп_и_пп", "СохрДанные", "шаблоны_неисправности", "неисправности"})
    ini.DeleteKey("вводные", key);
  ini.Set("вводные", "шаблоны_неисправности", Path("fault_templ.qzm"));
  ini.Set("вводные", "неисправности", Path("faults.qzm"));
  ini.DeleteKey("вводные", "файл_ПНП");
  ini.Set("вводные", "файл_грузы", Path("pnp_vv.qzm"));
  // The two description files are redirected to the client's folder only when the template names
  // one; otherwise the key stays as it was.
  if (!ini.Value("Файлы", "описание_макета").value_or("").empty())
    ini.Set("Файлы", "описание_макета", Path("modelinfo.ini"));
  if (!ini.Value("Файлы", "описание_пульта").value_or("").empty())
    ini.Set("Файлы", "описание_пульта", Path("modelinfo_pult.ini"));
  ini.DeleteKey("Файлы", "ФайлСообщений");
  com::ComPtr<IMemoryBlock> saved;
  // Only the existence of saved data matters here. The block is released at once, and the settings
  // name the file the client will read.
  if (SUCCEEDED(context_.game->GetSaveData(saved.Put())) && saved) {
    saved.Reset();
    ini.Set("вводные", "СохрДанные", Path("savedata.sd"));
  } else {
    ini.Set("вводные", "файл_поезда", Path("vv_pe.qzm"));
    ini.Set("вводные", "файл_горки", Path("hill_def.qzm"));
    ini.Set("вводные", "файл_дп_и_пп", Path("vv_gd_dp.qzm"));
    ini.Set("вводные", "файл_вводные", Path("vv.qzm"));
  }
  ini.Set("Файлы", "ФайлСообщений", Path("message.qzm"));
  ini.Set("сеть", "роль", "Преподаватель");
  ini.Set("сеть", "Умолчание", "150");
  // Drops the template's known addresses. The teacher writes its own set later, and with fewer
  // participants than old keys the surplus ones would otherwise remain.
  for (const std::string& key : ini.KeyNames("СвязьГИД"))
    if (key.find("ИзвестныйАдрес_") != std::string::npos) ini.DeleteKey("СвязьГИД", key);
}

namespace {

// The template's exchange port, or the default one written when the
// template has none (absent or empty counts as 0).
int32_t SetExchangePort(qz_ini::IniText& ini) {
  // A port of 3020 is returned with the text untouched; an absent key, or one atoi reads as 0,
  // makes 3015 both the result and the written value.
  int32_t port = std::atoi(ini.Value("СвязьГИД", "Порт_Обмена").value_or("0").c_str());
  if (port == 0) {
    port = kDefaultExchangePort;
    ini.Set("СвязьГИД", "Порт_Обмена", std::to_string(port));
  }
  return port;
}

}  // namespace

void ClientIniComposer::WriteTeacherClientIni(qz_ini::IniText& ini) {
  WriteClientIniSections(ini);
  const AreaTable areas = ReadAreaTable(context_.game.Get());
  // The callback may be unset, which counts as an empty participant list.
  const std::vector<tagPartData> parts = context_.participants ? context_.participants() : std::vector<tagPartData>{};

  std::set<int32_t> all;
  int32_t n = 0;
  // The teacher sees and controls the whole layout. With a count of 3 the set is 1, 2, 3; without
  // a usable count it is gathered from the areas, by station number or, where that is 0, by esr.
  if (SUCCEEDED(context_.game->GetCountOfStations(&n)) && n > 0) {
    for (int32_t i = 1; i <= n; ++i) all.insert(i);
  } else {
    for (const auto& area : areas)
      for (const AreaStation& s : area) all.insert(s.num != 0 ? s.num : s.esr);
  }
  // assign drops the names of an earlier Compose, so SectionNames() describes the latest teacher's
  // text.
  sectionNames_.assign(1, "Преподаватель");
  ini.DeleteSection("Преподаватель");
  ini.Set("Преподаватель", "Просмотр", StationSetText(all));
  ini.Set("Преподаватель", "УправлениеПрямое", StationSetText(all));
  ini.Set("Преподаватель", "УправлениеДНЦ", "");

  std::vector<int32_t> direct;
  for (const RightsSection& s : PupilRightsSections(context_.game.Get(), parts, areas, direct)) {
    sectionNames_.push_back(s.name);
    // The section is removed before it is filled, so rights from the template cannot survive under
    // a key not written here, such as тип_роли for a section without a role type.
    ini.DeleteSection(s.name);
    ini.Set(s.name, "Просмотр", StationSetText(s.view));
    ini.Set(s.name, "УправлениеПрямое", StationSetText(s.control));
    ini.Set(s.name, "УправлениеДНЦ", StationSetText(s.dispatcher));
    if (s.hasRoleType) ini.Set(s.name, "тип_роли", std::to_string(s.roleType));
    SetName(ini, s.name, "пользователь", s.user);
  }

  const int32_t port = SetExchangePort(ini);
  std::string letters;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Participants past the limit are logged one by one and skipped; the letters therefore run
    // from a for index 0 to s for index 18.
    if (i >= static_cast<size_t>(kMaxKnownPeers)) {
      LogLine("Участник " + DottedAddress(parts[i].ip) + " сверх " + std::to_string(kMaxKnownPeers) +
              " не получил известного адреса");
      continue;
    }
    const char letter = static_cast<char>('a' + i);
    letters += letter;
    ini.Set("СвязьГИД", std::string("ИзвестныйАдрес_") + letter,
            DottedAddress(parts[i].ip) + ":" + std::to_string(port));
  }
  ini.Set("СвязьГИД", "LRUList", letters);
  // Participants without roles are not counted: with four in the list, one of them without a role,
  // the value is "сервер 3".
  const auto roled = std::count_if(parts.begin(), parts.end(), [](const tagPartData& p) { return p.roles_count != 0; });
  ini.Set("настройка", "Имитация", "сервер " + std::to_string(roled));

  std::string ranges;
  for (size_t j = 0; j < areas.size(); ++j) {
    const auto& area = areas[j];
    std::string range;
    // An area that begins with a sorting station is tracked as that one station, its esr standing
    // at both ends of the range.
    if (!area.empty() && area[0].kind == STAT_SORT) {
      range = "[" + std::to_string(area[0].esr) + "-" + std::to_string(area[0].esr) + "]";
    } else if (area.size() >= 2) {
      // Other areas run from their second station to the last. An end of kind STAT_TIPICAL or
      // STAT_SORT is included with a square bracket, another kind gets a round one: a typical 200
      // and a last 500 of another kind give "[200-500)".
      const AreaStation& second = area[1];
      const AreaStation& last = area.back();
      const bool open = second.kind == STAT_TIPICAL || second.kind == STAT_SORT;
      const bool close = last.kind == STAT_TIPICAL || last.kind == STAT_SORT;
      range = std::string(open ? "[" : "(") + std::to_string(second.esr) + "-" + std::to_string(last.esr) +
              (close ? "]" : ")");
    } else {
      LogLine("Участок " + std::to_string(j) + " с менее чем двумя станциями пропущен в диапазонах отслеживания");
      continue;
    }
    if (!ranges.empty()) ranges += ",";
    ranges += range;
  }
  // Without a single range the key is deleted, so the template's permissions do not stay in force.
  if (!ranges.empty()) ini.Set("СвязьГИД", "Полномочия", "{Сервер_Отслеживания:" + ranges + "}");
  else ini.DeleteKey("СвязьГИД", "Полномочия");
}

// The common keys are written before the roles are checked, so on false the text is already partly
// changed; MapClientIni then drops it.
bool ClientIniComposer::WritePupilClientIni(qz_ini::IniText& ini) {
  WriteCommonClientIniKeys(ini);
  com::ComPtr<ILessonRoleTemplate> templ;
  if (FAILED(context_.game->GetRoleTemplate(templ.Put())) || !templ) return false;
  uint8_t address[4];
  PutAddress(context_.pupil, address);
  tagGameRole* found = nullptr;
  int32_t count = 0;
  std::vector<tagGameRole> roles;
  if (SUCCEEDED(templ->GetParticipantRoles(address, &found, &count)) && found && count > 0)
    roles.assign(found, found + count);
  // The roles were copied into the vector, so the returned array is freed here on success and
  // failure alike; CoTaskMemFree accepts null.
  CoTaskMemFree(found);
  if (roles.empty()) return false;

  // Applies only when the template has this section. If the roles lead to no train graph list, the
  // whole section is removed and not left with the template's list.
  if (ini.HasSection("ГИД")) {
    const AreaTable areas = ReadAreaTable(context_.game.Get());
    const std::string list = TrainGraphList(context_.game.Get(), roles, areas);
    if (!list.empty()) {
      ini.Set("ГИД", "лист", list);
      const std::string permissions = ExchangePermissions(context_.game.Get(), roles, list, areas);
      if (!permissions.empty()) ini.Set("СвязьГИД", "Полномочия", permissions);
    } else {
      ini.DeleteSection("ГИД");
    }
  }
  ini.Set("настройка", "Имитация", "клиент");
  // The teacher connects to every pupil at the port its own file names; the
  // pupil listens there, or its exchange would never start and no slice of
  // the server's stations would reach it.
  SetExchangePort(ini);
  const std::vector<tagPartData> parts = context_.participants ? context_.participants() : std::vector<tagPartData>{};
  for (const tagPartData& p : parts) {
    // The pupil is found by address and the loop stops at the first match; if nobody matches, the
    // role keys stay as the template has them.
    if (p.ip != context_.pupil) continue;
    const std::string name = SectionKeyName(p);
    if (name.empty()) {
      LogLine("Участник " + DottedAddress(p.ip) + ": роли не дают имени раздела");
    } else {
      ini.Set("сеть", "роль", name);
      SetName(ini, name, "пользователь", FieldText(p.name));
    }
    int32_t type = 0;
    // The types of the roles are joined bit by bit, so 1 and 4 give 5. The count is clamped first,
    // because it comes from a record and must not lead past the roles array.
    for (int i = 0; i < std::clamp<int>(int{p.roles_count}, 0, kMaxParticipantRoles); ++i) type |= p.roles[i].type;
    ini.Set("сеть", "тип_роли", std::to_string(type));
    break;
  }
  return true;
}

}  // namespace orchestrix
