// A game of the sample polygon through the controller: the real storage
// over the real reports database (a throw-away database of the private
// test server), the four libraries registered by regsvr, the game's files
// on disk. The data stream of the teacher's and a pupil's workstation, and
// the settings files composed for them. Skipped without the server.
#include "sample_db.h"

#include "com/Orchestrix.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "platform/registry.h"
#include "qzlib/IniText.h"
#include "testsupport/support.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace orchestrix_db_test {
namespace {

using com::ComPtr;
namespace fs = std::filesystem;

constexpr uint32_t kLocal = kLocalParticipantAddress;
// The role template of the sample names 127.0.0.2 (Березино) and 127.0.0.3 (Озёрная).
constexpr uint32_t kPupilA = 0x7F000002, kPupilB = 0x7F000003, kPupilC = 0x7F000004;

struct Address {
  explicit Address(uint32_t a) { std::memcpy(bytes, &a, 4); }
  uint8_t bytes[4];
  operator const uint8_t*() const { return bytes; }
};

GUID G(const char* text) {
  GUID g{};
  EXPECT_TRUE(com::ParseGuid(text, g)) << text;
  return g;
}

std::string BlockBytes(IMemoryBlock* block) {
  uint8_t* begin = nullptr;
  int32_t size = 0;
  if (!block || FAILED(block->GetSize(&size)) || size <= 0 || FAILED(block->GetBeginMemory(&begin))) return {};
  return std::string(reinterpret_cast<const char*>(begin), static_cast<size_t>(size));
}

tagGameRole StationRole(int32_t esr, int32_t num, const char* station) {
  tagGameRole r{};
  r.type = kRoleStation;
  std::strcpy(r.RoleName, "ДСП");
  std::strcpy(r.StationName, station);
  r.StationESR = esr;
  r.StationNum = num;
  return r;
}

class GameStreamTest : public SampleDbTest {
 protected:
  void SetUp() override {
    SampleDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The settings files are composed in the temporary folder.
    fs::create_directories(dir_ / "tmp");
    tmp_.emplace("TMPDIR", (dir_ / "tmp").string());
    // The lesson's other files, that the sample does not have.
    for (const char* other : {"norm.gra", "vv.pvx", "vv_gd_dp.qzm", "vv.qzm", "faults.qzm", "fault_templ.qzm",
                              "message.qzm", "vv_pe.qzm", "vv_act.qzm", "pnp_priv.qzm", "pnp_vv.qzm", "norm_gr.01",
                              "norm_pr.01", "norm_ps.01", "modelinfo_pult.ini", "maket_transit.xml", "esn_nam.xml",
                              "16777343_windowstate.ws"})
      files_[other] = std::string("bytes of ") + other;
  }

  void TearDown() override {
    data_.Reset();
    parts_.Reset();
    games_m_.Reset();
    info_.Reset();
    // The program's own temporary folder comes back.
    tmp_.reset();
    SampleDbTest::TearDown();
  }

  // Stores the files of `files_` as the polygon's, makes the controller,
  // a new game of the lesson, and makes it the active game.
  void StartGame(int32_t isLocal = 0) {
    StoreFiles();
    ASSERT_EQ(com::CreateInstance(CLSID_NSController, info_), S_OK);
    ASSERT_EQ(info_.As(games_m_), S_OK);
    ASSERT_EQ(info_.As(parts_), S_OK);
    ASSERT_EQ(info_.As(data_), S_OK);
    IUnknown* reports = common_.Get();
    ASSERT_EQ(info_->Init(&reports, nullptr, 0, isLocal), S_OK);
    // The catalogue knows the lesson.
    GUID lesson = G(kSampleLesson), polygon = G(kSamplePolygon), game{};
    uint8_t *name = nullptr, *descr = nullptr;
    int32_t nameLen = 0, descrLen = 0;
    ASSERT_EQ(info_->GetLesson(&lesson, &name, &nameLen, &descr, &descrLen), S_OK);
    CoTaskMemFree(name);
    CoTaskMemFree(descr);
    ASSERT_EQ(games_m_->AddNewGame(&polygon, &lesson, &game), S_OK);
    ASSERT_EQ(games_m_->SetActiveGame(), S_OK);
  }

  // The kinds a stream yields from where it stands, to its end.
  std::vector<int> Stream(uint32_t address, std::map<int, std::string>* blocks = nullptr) {
    std::vector<int> kinds;
    for (int guard = 0; guard < 64; ++guard) {
      PostedDataEnum kind = NO_DATA_;
      IMemoryBlock* block = nullptr;
      if (data_->GetPostedData(Address(address), &kind, &block) != S_OK) {
        EXPECT_EQ(kind, NO_DATA_);
        EXPECT_EQ(block, nullptr);
        break;
      }
      kinds.push_back(kind);
      if (blocks) (*blocks)[kind] = BlockBytes(block);
      block->Release();
      if (data_->NextClientData(Address(address)) != S_OK) break;
    }
    return kinds;
  }

  HRESULT Begin(uint32_t address, const std::string& folder) {
    return data_->BeginPostedData(Address(address), reinterpret_cast<uint8_t*>(const_cast<char*>(folder.c_str())),
                                  static_cast<int32_t>(folder.size() + 1));
  }

  // `utf8Name` is the participant's name as the records keep it.
  void AddPupil(uint32_t address, int32_t dbId, std::vector<tagGameRole> roles,
                const std::string& utf8Name = plat::ToUtf8("Иванов\r\n[сеть]")) {
    uint8_t name[] = "Не авторизован";
    ASSERT_EQ(parts_->AddActiveParticipant(Address(address), name, sizeof name), S_OK);
    tagPartData p{};
    int32_t at = -1;
    ASSERT_EQ(parts_->GetPupilByIP(Address(address), &p, &at), S_OK);
    p.DB_id = dbId;
    std::snprintf(p.name, sizeof p.name, "%s", utf8Name.c_str());
    p.roles_count = static_cast<int32_t>(roles.size());
    for (size_t i = 0; i < roles.size(); ++i) p.roles[i] = roles[i];
    ASSERT_EQ(parts_->SetPart(at, &p), S_OK);
  }

  std::vector<std::string> TemporaryCopies() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "tmp"))
      if (e.path().filename().string().rfind("TFR", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  }

  std::optional<testsupport::ScopedEnv> tmp_;
  ComPtr<IGeneralInformator> info_;
  ComPtr<IGameManager> games_m_;
  ComPtr<IParticipantManager> parts_;
  ComPtr<IDataMaker> data_;
};

TEST_F(GameStreamTest, TheTeachersStreamYieldsTheLocalKindsInTheirOrder) {
  StartGame();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Begin(kLocal, "/ws/game"), S_OK);
  std::map<int, std::string> blocks;
  // The game has no saved state, record-store files or workstation's
  // train graph (14, 15, 17..26) and no layout description (37).
  const std::vector<int> want = {1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11, 12, 13, 16, 27, 28, 32, 33, 34, 38, 39, 40};
  EXPECT_EQ(Stream(kLocal, &blocks), want);
  EXPECT_EQ(blocks[VVPVX], "bytes of vv.pvx");
  EXPECT_EQ(blocks[NORM_GU_PR], "bytes of norm_pr.01");
  EXPECT_EQ(blocks[WNDFOLD], "bytes of 16777343_windowstate.ws");
  EXPECT_EQ(blocks[COMPOSITION], files_["sample.mnc"]);

  // The teacher's own file: the paths name its folder.
  qz_ini::IniText ini(blocks[INIFILE], qz_ini::kStoredFileRules);
  EXPECT_EQ(ini.Value("Файлы", "файл_ПВХ").value_or(""), "/ws/game/vv.pvx");
  EXPECT_EQ(ini.Value("вводные", "файл_горки").value_or(""), "/ws/game/hill_def.qzm");
  EXPECT_EQ(ini.Value("сеть", "роль").value_or(""), "Преподаватель");
  EXPECT_EQ(ini.Value("настройка", "Время").value_or(""), "x3");

  // The cursor of the own workstation is made once: a second Begin leaves
  // it at its end.
  ASSERT_EQ(Begin(kLocal, "/ws/game"), S_OK);
  PostedDataEnum kind = INIFILE;
  IMemoryBlock* block = nullptr;
  EXPECT_EQ(data_->GetPostedData(Address(kLocal), &kind, &block), E_FAIL);
  EXPECT_EQ(kind, NO_DATA_);
  EXPECT_TRUE(TemporaryCopies().empty());
}

TEST_F(GameStreamTest, AKindTheGameLacksIsSkippedInTheSameCall) {
  files_.erase("hill_def.qzm");
  StartGame();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Begin(kLocal, "/ws/game/"), S_OK);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(data_->NextClientData(Address(kLocal)), S_OK);  // at 5
  IMemoryBlock* block = nullptr;
  PostedDataEnum kind = NO_DATA_;
  ASSERT_EQ(data_->GetPostedData(Address(kLocal), &kind, &block), S_OK);
  EXPECT_EQ(kind, VVPVX);
  block->Release();
  ASSERT_EQ(data_->NextClientData(Address(kLocal)), S_OK);
  ASSERT_EQ(data_->GetPostedData(Address(kLocal), &kind, &block), S_OK);
  EXPECT_EQ(kind, DEPOGDINIT);
  block->Release();
}

TEST_F(GameStreamTest, APupilGetsItsOwnKindsAndItsOwnSettings) {
  StartGame();
  if (HasFatalFailure()) return;
  // Neither the own workstation nor a game address: refused.
  EXPECT_EQ(Begin(0x0A090909, "c:/game/"), E_FAIL);
  AddPupil(kPupilA, 11, {StationRole(12340, 1, "Березино")});
  ASSERT_EQ(Begin(kPupilA, "c:/game"), S_OK);
  std::map<int, std::string> blocks;
  // No window state of this pupil was stored.
  const std::vector<int> want = {1, 2, 3, 4, 5, 27, 28, 32, 33, 34, 40};
  EXPECT_EQ(Stream(kPupilA, &blocks), want);

  qz_ini::IniText ini(blocks[INIFILE], qz_ini::kStoredFileRules);
  EXPECT_EQ(ini.Value("настройка", "Имитация").value_or(""), "клиент");
  EXPECT_EQ(ini.Value("сеть", "роль").value_or(""), "ДСП_1");
  EXPECT_EQ(ini.Value("сеть", "тип_роли").value_or(""), "2");
  EXPECT_EQ(ini.Value("Файлы", "файл_ПВХ").value_or(""), "c:/game/vv.pvx");
  EXPECT_FALSE(ini.Value("ГИД", "лист").value_or("").empty());
  EXPECT_NE(ini.Value("СвязьГИД", "Полномочия").value_or("").find("АРМ_ДСП:[12340]"), std::string::npos);
  // The pupil listens at the port the teacher's file names it at.
  EXPECT_EQ(ini.Value("СвязьГИД", "Порт_Обмена").value_or(""), "3015");
  // A name with a line break and brackets starts no line or section, and
  // it is written in 1251, as the whole file is.
  EXPECT_EQ(ini.Value("ДСП_1", "пользователь").value_or(""), "Иванов[сеть]");
  const std::vector<std::string> sections = ini.SectionNames();
  EXPECT_EQ(std::count(sections.begin(), sections.end(), std::string("сеть")), 1);

  // A second Begin of a pupil starts its stream again.
  ASSERT_EQ(Begin(kPupilA, "c:/game"), S_OK);
  EXPECT_EQ(Stream(kPupilA), want);
  EXPECT_TRUE(TemporaryCopies().empty());
}

TEST_F(GameStreamTest, TheTeachersFileNamesEveryPeerAndEverySection) {
  StartGame();
  if (HasFatalFailure()) return;
  AddPupil(kPupilA, 11, {StationRole(12340, 1, "Березино")});
  // A name with a letter 1251 lacks.
  AddPupil(kPupilB, 12, {StationRole(12350, 2, "Озёрная")},
           reinterpret_cast<const char*>(u8"Петров Jānis"));
  AddPupil(kPupilC, 13, {});
  IMemoryBlock* block = nullptr;
  ASSERT_EQ(parts_->GetServerIniFile(&block), S_OK);
  qz_ini::IniText ini(BlockBytes(block), qz_ini::kStoredFileRules);
  block->Release();
  EXPECT_TRUE(TemporaryCopies().empty());

  EXPECT_EQ(ini.Value("СвязьГИД", "Порт_Обмена").value_or(""), "3015");
  EXPECT_EQ(ini.Value("СвязьГИД", "ИзвестныйАдрес_a").value_or(""), "127.0.0.2:3015");
  EXPECT_EQ(ini.Value("СвязьГИД", "ИзвестныйАдрес_c").value_or(""), "127.0.0.4:3015");
  EXPECT_EQ(ini.Value("СвязьГИД", "LRUList").value_or(""), "abc");
  EXPECT_EQ(ini.Value("настройка", "Имитация").value_or(""), "сервер 2");
  EXPECT_EQ(ini.Value("Преподаватель", "Просмотр").value_or(""), "1 2");
  EXPECT_EQ(ini.Value("Преподаватель", "УправлениеПрямое").value_or(""), "1 2");
  // The storage gives each station role its rights (a view of the
  // neighbour too): the rights-file variant, with the role type.
  EXPECT_EQ(ini.Value("ДСП_1", "УправлениеПрямое").value_or(""), "1");
  EXPECT_EQ(ini.Value("ДСП_2", "УправлениеПрямое").value_or(""), "2");
  EXPECT_EQ(ini.Value("ДСП_2", "Просмотр").value_or(""), "1 2");
  EXPECT_EQ(ini.Value("ДСП_2", "тип_роли").value_or(""), "2");
  // The participants' names, in the file's 1251.
  EXPECT_EQ(ini.Value("ДСП_1", "пользователь").value_or(""), "Иванов[сеть]");
  EXPECT_EQ(ini.Value("ДСП_2", "пользователь").value_or(""), "Петров J?nis");
  EXPECT_EQ(ini.Value("СвязьГИД", "Полномочия").value_or(""), "{Сервер_Отслеживания:[12340-12350]}");
  int32_t sections = 0;
  ASSERT_EQ(parts_->GetCountSectNames(&sections), S_OK);
  EXPECT_EQ(sections, 3);
}

TEST_F(GameStreamTest, KnownAddressesStopWhereTheWaitingDialogsListEnds) {
  // The template names its own exchange port: it is kept.
  files_["ambrin.ini"] += "[СвязьГИД]\r\nПорт_Обмена=4000\r\nИзвестныйАдрес_z=10.0.0.1:1\r\n";
  StartGame();
  if (HasFatalFailure()) return;
  for (uint32_t i = 0; i < 21; ++i) AddPupil(0x0A000100 + i, static_cast<int32_t>(100 + i), {});
  IMemoryBlock* block = nullptr;
  ASSERT_EQ(parts_->GetServerIniFile(&block), S_OK);
  qz_ini::IniText ini(BlockBytes(block), qz_ini::kStoredFileRules);
  block->Release();
  EXPECT_EQ(ini.Value("СвязьГИД", "Порт_Обмена").value_or(""), "4000");
  EXPECT_EQ(ini.Value("СвязьГИД", "LRUList").value_or(""), "abcdefghijklmnopqrs");
  EXPECT_EQ(ini.Value("СвязьГИД", "ИзвестныйАдрес_s").value_or(""), "10.0.1.18:4000");
  // Past the list's 19 letters no key is written, and the template's own
  // known addresses are gone.
  EXPECT_FALSE(ini.Value("СвязьГИД", "ИзвестныйАдрес_t").has_value());
  EXPECT_FALSE(ini.Value("СвязьГИД", "ИзвестныйАдрес_z").has_value());
  EXPECT_EQ(ini.Value("настройка", "Имитация").value_or(""), "сервер 0");
}

TEST_F(GameStreamTest, TheLocalTrainersRestoredGameStartsFromItsSavedState) {
  files_["game.sav"] = "saved state";
  StartGame(1);
  if (HasFatalFailure()) return;
  EXPECT_EQ(info_->IsLocal(), S_OK);
  ASSERT_EQ(Begin(kLocal, "/ws/game"), S_OK);
  std::map<int, std::string> blocks;
  const std::vector<int> kinds = Stream(kLocal, &blocks);
  EXPECT_NE(std::find(kinds.begin(), kinds.end(), GAMESAV), kinds.end());
  EXPECT_EQ(blocks[GAMESAV], "saved state");
  qz_ini::IniText ini(blocks[INIFILE], qz_ini::kStoredFileRules);
  EXPECT_EQ(ini.Value("настройка", "Имитация").value_or(""), "вкл");
  EXPECT_EQ(ini.Value("сеть", "роль").value_or(""), "Преподаватель");
  EXPECT_EQ(ini.Value("вводные", "СохрДанные").value_or(""), "/ws/game/savedata.sd");
  for (const char* key : {"файл_поезда", "файл_горки"})
    EXPECT_FALSE(ini.Value("вводные", key).has_value()) << key;
  // The scenario-input key is not among the keys a restored game drops: the
  // template's value stays, the fresh game's file is not named.
  EXPECT_EQ(ini.Value("вводные", "файл_вводные").value_or("").find("vv.qzm"), std::string::npos);
  // The local trainer's file has no rights sections of pupils.
  int32_t sections = -1;
  EXPECT_EQ(parts_->GetCountSectNames(&sections), E_FAIL);
}

TEST_F(GameStreamTest, TheCatalogueListsThePolygonItsLessonAndItsRoleTemplate) {
  StartGame();
  if (HasFatalFailure()) return;
  GUID* polygons = nullptr;
  int32_t count = 0;
  ASSERT_EQ(info_->GetAllPolygon(&polygons, &count), S_OK);
  ASSERT_EQ(count, 1);
  GUID polygon = polygons[0];
  CoTaskMemFree(polygons);
  EXPECT_EQ(polygon, G(kSamplePolygon));
  uint8_t *name = nullptr, *descr = nullptr;
  int32_t nameLen = 0, descrLen = 0;
  ASSERT_EQ(info_->GetPolygon(&polygon, &name, &nameLen, &descr, &descrLen), S_OK);
  // Names pass through as the storage gives them: UTF-8.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), tallyhold_test::U8(u8"Образец"));
  CoTaskMemFree(name);
  CoTaskMemFree(descr);
  GUID* lessons = nullptr;
  ASSERT_EQ(info_->GetAllLesson(&polygon, &lessons, &count), S_OK);
  ASSERT_EQ(count, 2) << "the sample's two lessons";
  const std::vector<GUID> listed(lessons, lessons + count);
  CoTaskMemFree(lessons);
  EXPECT_EQ(listed, (std::vector<GUID>{G(kSampleLesson), G(kSampleLesson2)}));
  const std::pair<const char8_t*, const char8_t*> texts[] = {
      {u8"Урок образца", u8"d"}, {u8"Урок образца без неисправностей", u8"Те же поезда, без неисправностей и вводных"}};
  for (size_t i = 0; i < listed.size(); ++i) {
    GUID at = listed[i];
    ASSERT_EQ(info_->GetLesson(&at, &name, &nameLen, &descr, &descrLen), S_OK) << i;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), tallyhold_test::U8(texts[i].first));
    EXPECT_EQ(nameLen, static_cast<int32_t>(tallyhold_test::U8(texts[i].first).size() + 1));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(descr)), tallyhold_test::U8(texts[i].second));
    CoTaskMemFree(name);
    CoTaskMemFree(descr);
  }
  GUID lesson = listed[0];

  ComPtr<ILessonRoleTemplate> templ;
  ASSERT_EQ(info_->GetRoleTemplate(&lesson, templ.Put()), S_OK);
  ParticipantAddress* ips = nullptr;
  ASSERT_EQ(templ->GetParticipant(&ips, &count), S_OK);
  std::vector<uint32_t> addresses;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t a;
    std::memcpy(&a, ips[i], 4);
    addresses.push_back(a);
  }
  CoTaskMemFree(ips);
  EXPECT_EQ(addresses, (std::vector<uint32_t>{kPupilA, kPupilB}));

  // A lesson of no catalogued polygon.
  GUID unknown = G(kSamplePolygon);
  name = descr = reinterpret_cast<uint8_t*>(1);
  EXPECT_EQ(info_->GetLesson(&unknown, &name, &nameLen, &descr, &descrLen), E_FAIL);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(nameLen, 0);
  EXPECT_EQ(info_->GetRoleTemplate(&unknown, templ.Put()), E_FAIL);
  EXPECT_FALSE(templ);

  // The addresses of the role template are game addresses: their streams
  // may begin; the roled participants are those the template names.
  AddPupil(kPupilB, 12, {StationRole(12350, 2, "Озёрная")});
  AddPupil(kPupilC, 13, {});
  ASSERT_EQ(parts_->GetRoledPart(&ips, &count), S_OK);
  EXPECT_EQ(count, 1);
  CoTaskMemFree(ips);
}

TEST_F(GameStreamTest, AGameWithoutCompositionGetsRolesBuiltFromItsAreas) {
  // A Latvian workstation: the roles the controller makes are named in
  // Latvian (1257).
  {
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel", key), plat::RegOk);
    ASSERT_EQ(key.SetString("SystemLanguage", "1062"), plat::RegOk);
  }
  files_.erase("sample.mnc");
  StartGame();
  if (HasFatalFailure()) return;
  ComPtr<ISimulatorGame> game;
  ASSERT_EQ(games_m_->GetActiveGame(game.Put()), S_OK);
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  ASSERT_EQ(parts_->GetAvailableRoles(game.Get(), &roles, &count, 0), S_OK);
  ASSERT_EQ(count, 2);
  std::vector<tagGameRole> got(roles, roles + count);
  CoTaskMemFree(roles);
  for (const tagGameRole& r : got) {
    EXPECT_EQ(qz::Value(r.type), kRoleStation);
    EXPECT_EQ(std::string(r.RoleName), "ESD");
    EXPECT_EQ(qz::Value(r.StationNum) >> 24, 0);  // area 0
    EXPECT_EQ(qz::Value(r.opt), 0);
  }
  EXPECT_EQ(qz::Value(got[0].StationESR), 12340);
  EXPECT_EQ(qz::Value(got[1].StationESR), 12350);
  EXPECT_EQ(plat::ToUtf8(got[1].StationName), tallyhold_test::U8(u8"Озёрная"));
  // They are stored with the game: it answers them itself now.
  ASSERT_EQ(game->GetAllRoles(&roles, &count, 0), S_OK);
  EXPECT_EQ(count, 2);
  CoTaskMemFree(roles);

  // The composition is missing: the stream stops at it, and stays there.
  ASSERT_EQ(Begin(kLocal, "/ws/game/"), S_OK);
  ASSERT_EQ(data_->NextClientData(Address(kLocal)), S_OK);
  for (int i = 0; i < 2; ++i) {
    PostedDataEnum kind = NO_DATA_;
    IMemoryBlock* block = nullptr;
    EXPECT_TRUE(FAILED(data_->GetPostedData(Address(kLocal), &kind, &block)));
    EXPECT_EQ(kind, COMPOSITION);
    EXPECT_EQ(block, nullptr);
  }
}

}  // namespace
}  // namespace orchestrix_db_test
