// The game object on a real game folder: its files, participants, roles,
// stores, and which folders its end may delete.
#include "fake_reports.h"
#include "test_env.h"

#include "game_record.h"
#include "ini_file.h"
#include "mapped_block.h"
#include "roles_text.h"

#include <cstring>

namespace vaultkeep_test {
namespace {

using com::ComPtr;
using namespace vaultkeep;

// SetUp uses this GUID twice, as the folder's name under SAVE and as the Identifier in its
// game.ini. The deletion test relies on that pairing: a folder elsewhere with the same Identifier
// must survive.
constexpr const char* kGame = "3057e784-f84d-4f7f-ba85-c91bd600fe9f";

// Copies exactly size bytes, so embedded zeros are kept and no terminator is needed. The copy
// outlives the block's Release. The block must not be null, which is why callers ASSERT the
// getter's S_OK first.
std::string BlockText(IMemoryBlock* block) {
  uint8_t* begin = nullptr;
  int32_t size = 0;
  block->GetBeginMemory(&begin);
  block->GetSize(&size);
  return std::string(reinterpret_cast<char*>(begin), size);
}

// A reports object without any of the database's interfaces.
class NoDatabase final : public com::ComObject<IClassFactory> {
 public:
  // Both methods need a body for the class to be created at all; the test only passes the object
  // on as an IUnknown.
  HRESULT CreateInstance(IUnknown*, const IID&, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(bool) override { return S_OK; }
};

// Each test starts with one complete game folder under SAVE. Open reaches it by GUID through Init,
// while Adopt hands a filled record to SetGameInfo. The difference matters at the last Release: a
// game from Open leaves its folder alone, one from Adopt may delete it.
class GameTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // Set for every test, so the language does not depend on which test ran before.
    SetStorageLanguage(kLanguageRussian);
    folder_ = root_ / "SAVE" / kGame;
    // Speed 5 and the name are read back by several tests. ИдентификаторИгры is left out on
    // purpose of ValuesParticipantsAndIds, which needs a game without a saved id.
    Put(folder_ / "game.ini", std::string("[GUID]\r\nIdentifier=") + kGame +
                                  "\r\n[Описание]\r\nНазвание=Игра\r\nУскорение=5\r\nКомментарий=comment.txt\r\n");
    Put(folder_ / "comment.txt", "описание");
  }

  // The ASSERT macros return from a void function and cannot be used here, so failures are
  // recorded with EXPECT.
  ComPtr<ISimulatorGame> Open() {
    ComPtr<ISimulatorGame> game;
    EXPECT_EQ(com::CreateInstance(CLSID_SimulatorGame, game), S_OK);
    GUID g = G(kGame);
    EXPECT_EQ(game->Init(&g, nullptr), S_OK);
    return game;
  }

  // A game given its record by the storage's route.
  ComPtr<ISimulatorGame> Adopt(const fs::path& folder, const GUID& guid) {
    ComPtr<ISimulatorGame> game;
    EXPECT_EQ(com::CreateInstance(CLSID_SimulatorGame, game), S_OK);
    GameRecord r;
    r.guid = guid;
    // The folder crosses with its closing slash; GetGameInfo reports it in the same form.
    r.folder = Narrow(folder) + "/";
    r.descriptionFile = Narrow(folder / "game.ini");
    // SetGameInfo receives a bare pointer without a length, so it must point at a whole
    // GameInfoBlock.
    GameInfoBlock block = ToInfoBlock(r);
    EXPECT_EQ(game->SetGameInfo(reinterpret_cast<uint8_t*>(&block)), S_OK);
    return game;
  }

  fs::path folder_;
};

// Each getter is called before and after its file is written. The first call must fail without
// spoiling the second, so a file that appears after Init is still found.
TEST_F(GameTest, HandsOutEachFileOfItsFolder) {
  using Getter = HRESULT (ISimulatorGame::*)(IMemoryBlock**);
  const struct {
    Getter getter;
    const char* file;
  } files[] = {
      {&ISimulatorGame::GetTopology, "topology.stn"},     {&ISimulatorGame::GetIniTemplate, "ambrin.ini"},
      {&ISimulatorGame::GetPVX, "vv.pvx"},                {&ISimulatorGame::GetVvodnTxt, "vv.qzm"},
      {&ISimulatorGame::GetJetFault, "faults.qzm"},       {&ISimulatorGame::GetJetFaultTemplate, "fault_templ.qzm"},
      {&ISimulatorGame::GetSpecialMessages, "message.qzm"}, {&ISimulatorGame::GetInitPEState, "vv_pe.qzm"},
      {&ISimulatorGame::GetAction, "vv_act.qzm"},         {&ISimulatorGame::GetHillDef, "hill_def.qzm"},
      {&ISimulatorGame::GetDepoGd, "vv_gd_dp.qzm"},       {&ISimulatorGame::GetShipYard, "pnp_priv.qzm"},
      {&ISimulatorGame::GetTypeCargo, "pnp_vv.qzm"},      {&ISimulatorGame::GetModelInfo, "modelinfo.ini"},
      {&ISimulatorGame::GetModelPult, "modelinfo_pult.ini"}, {&ISimulatorGame::GetMaketTransit, "maket_transit.xml"},
      {&ISimulatorGame::GetEsnName, "esn_nam.xml"},       {&ISimulatorGame::GetHEMGraphic, "worksave.hem"},
      {&ISimulatorGame::GetSaveData, "game.sav"},
  };
  ComPtr<ISimulatorGame> game = Open();
  for (const auto& f : files) {
    // A non-null start value, never dereferenced, proves that a failing getter clears its out
    // parameter. Starting from nullptr would hide a getter that leaves it untouched.
    IMemoryBlock* block = reinterpret_cast<IMemoryBlock*>(1);
    EXPECT_EQ((game.Get()->*f.getter)(&block), E_FAIL) << f.file;
    EXPECT_EQ(block, nullptr);
    // The contents carry the file's name, so a getter that opens a neighbour's file fails the
    // comparison.
    Put(folder_ / f.file, std::string("bytes of ") + f.file);
    ASSERT_EQ((game.Get()->*f.getter)(&block), S_OK) << f.file;
    EXPECT_EQ(BlockText(block), std::string("bytes of ") + f.file);
    block->Release();
  }

  // The index becomes a three-digit extension: 3 gives db_mns.003.
  Put(folder_ / "db_mns.003", "db3");
  IMemoryBlock* block = nullptr;
  ASSERT_EQ(game->GetDBFile(3, &block), S_OK);
  EXPECT_EQ(BlockText(block), "db3");
  block->Release();
  // -1 and 10 lie just outside the one-digit indexes 0 to 9. AddDBFile refuses 10 as well.
  for (int32_t bad : {-1, 10}) EXPECT_EQ(game->GetDBFile(bad, &block), E_FAIL) << bad;

  Put(folder_ / "norm_gr.01", "norm");
  std::string id = "norm_gr.01";
  // The 0 after the name does not shorten it: norm_gr.01 is still found, the string being closed
  // by its own zero byte.
  ASSERT_EQ(game->GetNormGraphic(reinterpret_cast<uint8_t*>(id.data()), 0, &block), S_OK);
  EXPECT_EQ(BlockText(block), "norm");
  block->Release();
  // The name comes from the caller: a path out of the folder is refused.
  Put(root_ / "secret.txt", "secret");
  // The folder is root_/SAVE/<guid>, so two steps up land exactly on root_/secret.txt. That file
  // exists, hence E_FAIL cannot be explained by a missing file.
  std::string escape = "../../secret.txt";
  EXPECT_EQ(game->GetNormGraphic(reinterpret_cast<uint8_t*>(escape.data()), 0, &block), E_FAIL);
  // Until this call block still held the address of the released "norm" block; a refusal has to
  // overwrite it with null.
  EXPECT_EQ(block, nullptr);
}

TEST_F(GameTest, WindowStateFileIsNamedByTheInAddrValue) {
  // The bytes 7F 00 00 01 in network order, read as a little-endian integer, are 0x0100007F, which
  // is 16777343 in decimal.
  EXPECT_EQ(WindowStateFileName(0x7F000001), "16777343_windowstate.ws");
  ComPtr<ISimulatorGame> game = Open();
  uint8_t ip[4];
  const uint32_t local = 0x7F000001;
  // The interface takes the four bytes of the host-order value, not the network-order bytes that
  // the file name is built from. Swapping them here would lead to another file name.
  std::memcpy(ip, &local, 4);
  Put(folder_ / "16777343_windowstate.ws", "layout");
  IMemoryBlock* block = nullptr;
  ASSERT_EQ(game->GetWindowFolding(ip, &block), S_OK);
  EXPECT_EQ(BlockText(block), "layout");

  // Written back under the other participant's name, with DB_MNS made.
  uint8_t other[4];
  const uint32_t remote = 0x0A000002;  // 10.0.0.2
  std::memcpy(other, &remote, 4);
  // The block from GetWindowFolding is the source of this write, so it is released only
  // afterwards. 0x0A000002 turns into 0x0200000A, hence 33554442 in the name.
  ASSERT_EQ(game->SetWindowFolding(other, block), S_OK);
  block->Release();
  EXPECT_EQ(Read(folder_ / "33554442_windowstate.ws"), "layout");
  // SetUp makes no DB_MNS, so its presence shows that the store created it.
  EXPECT_TRUE(fs::is_directory(folder_ / "DB_MNS"));
}

// Setters are checked against the files on disk and not only against the getters, so a value kept
// just in memory would fail here.
TEST_F(GameTest, ValuesParticipantsAndIds) {
  ComPtr<ISimulatorGame> game = Open();
  int32_t speed = 0;
  ASSERT_EQ(game->GetSpeedUp(&speed), S_OK);
  EXPECT_EQ(speed, 5);
  ASSERT_EQ(game->SetSpeedUp(8), S_OK);
  EXPECT_EQ(IniRead(Narrow(folder_ / "game.ini"), "Описание", "Ускорение"), "8");

  // 42 is a marker: GetGameID returns S_OK for a missing key but writes nothing, so a caller must
  // preset the variable.
  int32_t id = 42;
  ASSERT_EQ(game->GetGameID(&id), S_OK);
  EXPECT_EQ(id, 42) << "no ИдентификаторИгры: the caller's value stays";
  ASSERT_EQ(game->SetGameID(1234), S_OK);
  ASSERT_EQ(game->GetGameID(&id), S_OK);
  EXPECT_EQ(id, 1234);

  // A name is copied only as far as its given length reaches.
  std::string name = "Новое имя и хвост";
  // The 9 counts bytes, one per letter in this code page: five for "Новое", one space, three for
  // "имя". The tail of the string must not reach the ini.
  ASSERT_EQ(game->SetName(reinterpret_cast<uint8_t*>(name.data()), 9), S_OK);
  EXPECT_EQ(IniRead(Narrow(folder_ / "game.ini"), "Описание", "Название"), "Новое имя");
  std::string descr = "новое описание";
  // Here the length includes the terminator, yet the file must hold only the text. comment.txt is
  // the file that SetUp names under Комментарий.
  ASSERT_EQ(game->SetDescription(reinterpret_cast<uint8_t*>(descr.data()), static_cast<int32_t>(descr.size() + 1)), S_OK);
  EXPECT_EQ(Read(folder_ / "comment.txt"), "новое описание");
  uint8_t* text = nullptr;
  int32_t len = 0;
  IUnknown* none = nullptr;
  // With a null reports pointer the answer is S_FALSE, not a failure, although the name stands in
  // game.ini.
  EXPECT_EQ(game->GetName(&text, &len, &none), S_FALSE);
  auto db = com::MakeObject<FakeReports>();
  IUnknown* reports = db->Unknown();
  // The database does not know the game: its answer stands, S_FALSE.
  EXPECT_EQ(game->GetDescription(&text, &len, &reports), S_FALSE);

  uint8_t ip[4];
  const uint32_t a = 0x0A000001;
  std::memcpy(ip, &a, 4);
  std::string pupil = "Иванов\r\n[GUID]";
  // Length 6 covers only "Иванов". The line break and the "[GUID]" behind it stay outside the
  // stored name and cannot start a section in the ini.
  ASSERT_EQ(game->SetParticipantName(ip, reinterpret_cast<uint8_t*>(pupil.data()), 6), S_OK);
  ASSERT_EQ(game->GetParticipantName(ip, &text, &len), S_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "Иванов");
  // The returned length counts the terminator: six letters and one zero byte make 7. The buffer
  // belongs to the caller, who frees it with CoTaskMemFree.
  EXPECT_EQ(len, 7);
  CoTaskMemFree(text);
  ASSERT_EQ(game->ResetParticipantName(ip), S_OK);
  // After the reset the participant is reported as absent with E_FAIL, not as one with an empty
  // name.
  EXPECT_EQ(game->GetParticipantName(ip, &text, &len), E_FAIL);
}

TEST_F(GameTest, RolesAreTakenAndFreed) {
  ComPtr<ISimulatorGame> game = Open();
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  EXPECT_EQ(game->GetAllRoles(&roles, &count, 0), E_FAIL) << "a game without roles";
  // Zeroed first, so fields not filled below are equal in each copy and no role starts as used.
  tagGameRole given[3]{};
  // Two roles of type 2 (ДСП) and one of type 1 (ДНЦ); the counts below follow from this split.
  const int32_t esr[] = {100, 200, 300}, type[] = {2, 2, 1};
  for (int i = 0; i < 3; ++i) {
    given[i].type = type[i];
    given[i].StationESR = esr[i];
    std::strcpy(given[i].RoleName, type[i] == 2 ? "ДСП" : "ДНЦ");
  }
  ASSERT_EQ(game->SetRolesArray(given, 3), S_OK);
  ASSERT_EQ(game->SetRolesArray(given, 1), S_OK);  // already has roles: nothing changes
  // Three roles were set and two come back, as many as have type 2. Had the second SetRolesArray
  // replaced the list, there would be only one.
  ASSERT_EQ(game->GetAllRoles(&roles, &count, 1), S_OK);
  EXPECT_EQ(count, 2);
  CoTaskMemFree(roles);

  tagGameRole unknown = given[0];
  unknown.StationESR = 999;
  tagGameRole take[] = {given[0], unknown};
  // Taking roles is not all or nothing: station 999 makes the call fail, but given[0] has been
  // taken by then and is not given back.
  EXPECT_EQ(game->AddUsedRoles(take, 2), E_FAIL);
  int32_t* stations = nullptr;
  // Station 200 also has a ДСП role, but nobody has taken it, so only 100 is listed.
  ASSERT_EQ(game->GetStationWithDSP(&stations, &count), S_OK);
  ASSERT_EQ(count, 1) << "the matching role stays taken";
  EXPECT_EQ(stations[0], 100);
  CoTaskMemFree(stations);

  // given[0] is already taken; taking it again is accepted and does not fail the call.
  ASSERT_EQ(game->AddUsedRoles(given, 3), S_OK);
  ASSERT_EQ(game->GetAllRoles(&roles, &count, 0), S_OK);
  EXPECT_EQ(count, 0);
  // An empty result is S_OK with a null pointer, so there is nothing to free.
  EXPECT_EQ(roles, nullptr);
  // given + 2 is the ДНЦ role of station 300; freeing it makes exactly one role available again.
  ASSERT_EQ(game->FreeUsedRoles(given + 2, 1), S_OK);
  ASSERT_EQ(game->GetAllRoles(&roles, &count, 0), S_OK);
  EXPECT_EQ(count, 1);
  CoTaskMemFree(roles);
}

// The last argument chooses the route: 1 writes into the game's folder, 0 sends the file to the
// database. The source lies outside the game's folder, so whatever appears there was put there by
// the store.
TEST_F(GameTest, StoresWriteInAutoSaveAndUploadOtherwise) {
  ComPtr<ISimulatorGame> game = Open();
  Put(dir_ / "ws" / "worksave.hem", "hem");
  IMemoryBlock* block = nullptr;
  ASSERT_TRUE(CreateMappedBlock(Narrow(dir_ / "ws" / "worksave.hem"), &block));
  std::string path = Narrow(dir_ / "ws" / "worksave.hem");
  auto* p = reinterpret_cast<uint8_t*>(path.data());
  const int32_t len = static_cast<int32_t>(path.size());

  // Not an auto-save and no database to send to: nothing is stored, and S_FALSE tells the caller
  // so.
  EXPECT_EQ(game->SetHEMGraphic(block, nullptr, p, len, 0), S_FALSE);
  EXPECT_FALSE(fs::exists(folder_ / "worksave.hem"));
  ASSERT_EQ(game->SetHEMGraphic(block, nullptr, p, len, 1), S_OK);
  EXPECT_EQ(Read(folder_ / "worksave.hem"), "hem");
  EXPECT_EQ(game->AddDBFile(10, block, nullptr, p, len, 1), E_FAIL);
  // Index 2 gives db_mns.002 whatever the source file is called.
  ASSERT_EQ(game->AddDBFile(2, block, nullptr, p, len, 1), S_OK);
  EXPECT_EQ(Read(folder_ / "db_mns.002"), "hem");
  EXPECT_EQ(game->RemoveDBFile(2), S_OK);
  // The first call deleted the file, so a repeated removal is an error and not a silent success.
  EXPECT_EQ(game->RemoveDBFile(2), E_FAIL);

  auto db = com::MakeObject<FakeReports>();
  // Entry 0 has to exist beforehand; the upload below is expected to land in it.
  db->saved[0] = {};
  IUnknown* reports = db->Unknown();
  // The path length includes the terminator this time, unlike the calls above; both forms must
  // work.
  ASSERT_EQ(game->SetHEMGraphic(block, &reports, p, len + 1, 0), S_OK);
  EXPECT_EQ(db->saved[0].files["worksave.hem"], "hem") << "the caller's file is uploaded";
  block->Release();
}

TEST_F(GameTest, GameInfoCrossesAsAFixedBlock) {
  ComPtr<ISimulatorGame> game = Open();
  uint8_t* bytes = nullptr;
  int32_t len = 0;
  ASSERT_EQ(game->GetGameInfo(&bytes, &len), S_OK);
  // The length is asserted before the memcpy, which takes sizeof block bytes from the returned
  // buffer. Changing a field's size changes this number and breaks callers that expect the old
  // layout.
  ASSERT_EQ(len, 1809);
  GameInfoBlock block;
  std::memcpy(&block, bytes, sizeof block);
  CoTaskMemFree(bytes);
  EXPECT_TRUE(block.guid == G(kGame));
  EXPECT_STREQ(block.name, "Игра");
  EXPECT_EQ(block.speedUp, 5);
  EXPECT_EQ(std::string(block.folder), Narrow(folder_) + "/");

  // A block whose texts fill their fields to the last byte reads no further.
  std::memset(block.name, 'x', sizeof block.name);
  ComPtr<ISimulatorGame> copy;
  ASSERT_EQ(com::CreateInstance(CLSID_SimulatorGame, copy), S_OK);
  ASSERT_EQ(copy->SetGameInfo(reinterpret_cast<uint8_t*>(&block)), S_OK);
  uint8_t* name = nullptr;
  // Detach hands the only reference to the plain pointer, so the Release further down is needed to
  // end the object.
  IUnknown* noDb = com::MakeObject<NoDatabase>().Detach();
  EXPECT_EQ(copy->GetName(&name, &len, &noDb), S_OK);
  // The field is filled with 'x' and has no terminator. 512 characters plus the zero added on
  // output make 513; reading past the field would give more.
  EXPECT_EQ(len, 513);
  CoTaskMemFree(name);
  uint8_t* descr = nullptr;
  EXPECT_EQ(copy->GetDescription(&descr, &len, &noDb), S_OK) << "read again from the folder";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(descr)), "описание");
  CoTaskMemFree(descr);
  noDb->Release();
  copy.Reset();  // the copy owns the folder: it goes with it
  EXPECT_FALSE(fs::exists(folder_));
}

// The block read back field by field; a block of any other length is refused.
TEST(GameInfoBlockTest, ReadsExactlyOneBlockAndNothingElse) {
  // Some fields are set and lessonGuid is left null, so the way back must keep empty values empty
  // too.
  GameRecord r;
  r.guid = G(kGame);
  r.name = "Игра";
  r.folder = "/games/g/";
  r.descriptionFile = "/games/g/game.ini";
  // A long text that has to come back uncut, unlike the short names around it.
  r.groupName = std::string(199, 'g');
  r.speedUp = 5;
  r.rightsLoaded = true;
  r.polygonGuid = G("11111111-2222-3333-4444-555555555555");
  r.savedGameId = 42;
  const GameInfoBlock block = ToInfoBlock(r);
  // Built with an explicit size because the block is full of zero bytes.
  const std::string bytes(reinterpret_cast<const char*>(&block), sizeof block);

  GameRecord back;
  ASSERT_TRUE(ReadInfoBlock(bytes.data(), bytes.size(), back));
  EXPECT_TRUE(back.guid == r.guid);
  EXPECT_EQ(back.name, r.name);
  EXPECT_EQ(back.folder, r.folder);
  EXPECT_EQ(back.descriptionFile, r.descriptionFile);
  EXPECT_EQ(back.groupName, r.groupName);
  EXPECT_EQ(back.speedUp, 5);
  EXPECT_TRUE(back.rightsLoaded);
  EXPECT_TRUE(back.polygonGuid == r.polygonGuid);
  EXPECT_TRUE(IsNullGuid(back.lessonGuid));
  EXPECT_EQ(back.savedGameId, 42);
  // r never sets this field. It is derived on reading: "/games/g/" followed by "DB_MNS".
  EXPECT_EQ(back.dbMnsFolder, "/games/g/DB_MNS");

  // Runs through every shorter length, 0 included. Each prefix is copied into its own string, so
  // the data really ends at len.
  for (size_t len = 0; len < bytes.size(); ++len) {
    const std::string cut = bytes.substr(0, len);
    GameRecord shortRecord;
    EXPECT_FALSE(ReadInfoBlock(cut.data(), cut.size(), shortRecord)) << len;
  }
  // One extra zero byte is already too much: the length must match exactly, not merely suffice.
  const std::string longer = bytes + '\0';
  EXPECT_FALSE(ReadInfoBlock(longer.data(), longer.size(), back));
  EXPECT_FALSE(ReadInfoBlock(nullptr, bytes.size(), back));
}

// Deletion needs three things at once: a game that owns its folder, a place directly under SAVE or
// in CURRENT, and a real directory. Each part of the test takes one of them away, and the last has
// them all.
TEST_F(GameTest, OnlyOwnedFoldersUnderSaveOrCurrentAreDeleted) {
  // Opened by GUID: the folder stays, even through CleanUp.
  {
    ComPtr<ISimulatorGame> game = Open();
    // CleanUp succeeds without touching the folder; the closing brace then drops the last
    // reference, so the check after it covers both steps.
    EXPECT_EQ(game->CleanUp(), S_OK);
  }
  EXPECT_TRUE(fs::exists(folder_ / "game.ini"));

  // A game folder elsewhere under the root carries the GUID: not deleted.
  const fs::path elsewhere = root_ / "lessons" / "L1";
  Describe(elsewhere / "game.ini", kGame);
  // The temporary holds the only reference, so Reset ends the game at once and triggers the
  // decision about its folder.
  Adopt(elsewhere, G(kGame)).Reset();
  EXPECT_TRUE(fs::exists(elsewhere / "game.ini"));

  // SAVE/<guid> that is a link to a folder outside: neither followed nor
  // deleted through.
  fs::remove_all(folder_);
  // The target holds a game.ini with the right GUID, so only the link sets it apart from a genuine
  // game folder.
  Describe(dir_ / "outside" / "game.ini", kGame);
  Put(dir_ / "outside" / "keep.bin", "keep");
  fs::create_directory_symlink(dir_ / "outside", folder_);
  Adopt(folder_, G(kGame)).Reset();
  EXPECT_EQ(Read(dir_ / "outside" / "keep.bin"), "keep");
  // Removal by GUID refuses the link as well and reports that nothing was removed.
  EXPECT_TRUE(RemoveGameFolders(G(kGame)) == false);
  EXPECT_TRUE(fs::exists(dir_ / "outside" / "game.ini"));

  // The storage's own folder goes with its game.
  fs::remove(folder_);
  // Only the link was removed, not its target, so a real directory can now be made under the same
  // name. DB_MNS gets a file to show that the deletion goes into subfolders.
  Describe(folder_ / "game.ini", kGame);
  Put(folder_ / "DB_MNS" / "db_mns.000", "x");
  Adopt(folder_, G(kGame)).Reset();
  EXPECT_FALSE(fs::exists(folder_));
}

}  // namespace
}  // namespace vaultkeep_test
