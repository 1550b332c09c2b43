// The library as a COM server without a database: registration by the real
// regsvr tool, creation by CLSID and ProgID, the interfaces of one object,
// and what a fresh, unlinked object answers.
#include "com/Tallyhold.h"

#include "platform/files.h"
#include "platform/registry.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using com::ComPtr;

namespace {

using testsupport::ClassesRootValue;
using testsupport::RunRegsvr;

// These tests run the library as an installed COM server: each one first registers it with the
// regsvr tool, then reads the class keys or creates objects through COM and calls them. SetUp
// points VEL_CONFIG_DIR at a temporary folder before anything else, since both the environment and
// the registration are shared by the process and the tool it runs. Objects are created by class
// id, their other interfaces are reached by query, and the answers are checked without a
// successful Link. Output variables start at values the calls would not give, so that a write or a
// missing write shows.
class RegisteredServer : public ::testing::Test {
 protected:
  // A failed assertion in SetUp skips the test body, so no test runs against a library that did
  // not register. The tool's output is added to the message because the exit code alone does not
  // tell the cause.
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    // S_OK is asked for, not just success: S_FALSE would mean that COM is still initialized on
    // this thread by an earlier test. Each initialization therefore needs its CoUninitialize in
    // TearDown.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    std::string output;
    ASSERT_EQ(RunRegsvr({TALLYHOLD_LIBRARY_PATH}, output), 0) << output;
  }
  void TearDown() override {
    // The ComPtr locals of a test body are gone before TearDown runs, so their objects are
    // released while COM is still up.
    CoUninitialize();
    ::unsetenv("VEL_CONFIG_DIR");
  }

  // temp_ must stay declared before dir_, because members are initialized in the order of
  // declaration and dir_ is bound to the path of temp_. The folder outlives TearDown, as members
  // are destroyed after it.
  testsupport::TempFolder temp_{"vel-tallyhold"};
  const fs::path& dir_ = temp_.path();
};

// Checks the keys that registration wrote, then unregisters and checks that the same names no
// longer resolve. The next test is not affected, because its own SetUp registers again.
TEST_F(RegisteredServer, WritesTheClassKeysAndRemovesThem) {
  const std::string clsid = com::GuidToString(CLSID_ReportsDBManager);
  const std::string appId = com::GuidToString(APPID_Tallyhold);
  EXPECT_EQ(ClassesRootValue("CLSID\\" + clsid), "ReportsDBManager Class");
  // The paths are compared as files and not as text, so another spelling of the path or a link to
  // the same library passes too.
  EXPECT_TRUE(fs::equivalent(ClassesRootValue("CLSID\\" + clsid + "\\InprocServer32"), TALLYHOLD_LIBRARY_PATH));
  // ThreadingModel is a named value inside the key, while ClassesRootValue takes nothing but a key
  // path, so the key is opened here and the value is read by name.
  plat::RegKey server;
  std::string model;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", server), plat::RegOk);
  EXPECT_EQ(server.GetString("ThreadingModel", model), plat::RegOk);
  EXPECT_EQ(model, "Apartment");
  EXPECT_EQ(ClassesRootValue("CLSID\\" + clsid + "\\ProgID"), "Tallyhold.ReportsDBManager.1");
  EXPECT_EQ(ClassesRootValue("CLSID\\" + clsid + "\\VersionIndependentProgID"), "Tallyhold.ReportsDBManager");
  EXPECT_EQ(ClassesRootValue("CLSID\\" + clsid + "\\TypeLib"), com::GuidToString(LIBID_Tallyhold));
  EXPECT_EQ(ClassesRootValue("CLSID\\" + clsid + "\\MiscStatus\\1"), "131473");
  // CurVer leads from the ProgID without a version to the current one with a version. The two
  // names must agree with the ProgID and VersionIndependentProgID values checked under the class.
  EXPECT_EQ(ClassesRootValue("Tallyhold.ReportsDBManager\\CurVer"), "Tallyhold.ReportsDBManager.1");
  EXPECT_EQ(ClassesRootValue("AppID\\" + appId), "Tallyhold");

  // Both ProgIDs name the class.
  for (const char* progId : {"Tallyhold.ReportsDBManager", "Tallyhold.ReportsDBManager.1"}) {
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(progId, &found), S_OK) << progId;
    EXPECT_TRUE(found == CLSID_ReportsDBManager) << progId;
  }

  // From here on the library is unregistered. The file stays on disk, so the checks below show
  // that lookup and creation depend on the registry keys and not on the file.
  std::string output;
  ASSERT_EQ(RunRegsvr({"-u", TALLYHOLD_LIBRARY_PATH}, output), 0) << output;
  CLSID found{};
  EXPECT_EQ(CLSIDFromProgID("Tallyhold.ReportsDBManager", &found), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID("Tallyhold.ReportsDBManager.1", &found), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(ClassesRootValue("CLSID\\" + clsid), "<missing>");
  EXPECT_EQ(ClassesRootValue("AppID\\" + appId), "<missing>");
  // Creation by CLSID is tried as well, since it does not pass through the ProgIDs: it must fail
  // because the class's own keys are gone.
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ReportsDBManager, nullptr, CLSCTX_INPROC_SERVER, IDBCommon::iid, &p),
            REGDB_E_CLASSNOTREG);
}

// COM's identity rule: a query for IUnknown must give the same pointer whichever interface of the
// object it starts from. That pointer is the only one by which two references can be compared, as
// the other interfaces of one object may have different addresses.
TEST_F(RegisteredServer, OneObjectAnswersForTheSevenInterfaces) {
  ComPtr<IDBPupilManager> pupils;
  ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, pupils), S_OK);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(pupils.As(identity), S_OK);

  const IID iids[] = {IDBPupilManager::iid, IDBPolygonManager::iid, IDBGameManager::iid, IDBFileManager::iid,
                      IDBFaultManager::iid, IDBPainter::iid,        IDBCommon::iid};
  for (const IID& iid : iids) {
    void* p = nullptr;
    ASSERT_EQ(pupils->QueryInterface(iid, &p), S_OK) << com::GuidToString(iid);
    // QueryInterface returns the pointer of the requested interface as void*. Each COM interface
    // begins with the methods of IUnknown, so the pointer can be used as an IUnknown whichever iid
    // was asked for.
    auto* unknown = static_cast<IUnknown*>(p);
    ComPtr<IUnknown> back;
    ASSERT_EQ(unknown->QueryInterface(IUnknown::iid, back.PutVoid()), S_OK);
    EXPECT_EQ(back.Get(), identity.Get()) << com::GuidToString(iid);
    // The raw pointer p holds a reference of its own that no ComPtr will give back. Without this
    // Release the object would outlive the test.
    unknown->Release();
  }

  // By the version-independent ProgID, as the main program creates it.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID("Tallyhold.ReportsDBManager", &clsid), S_OK);
  ComPtr<IDBCommon> other;
  ASSERT_EQ(com::CreateInstance(clsid, other), S_OK);
  ComPtr<IUnknown> otherIdentity;
  ASSERT_EQ(other.As(otherIdentity), S_OK);
  // Both objects are still held here, so different pointers prove two objects: the class creates a
  // new one per call and does not share a single instance.
  EXPECT_NE(otherIdentity.Get(), identity.Get());
}

// Pins the defaults of an object that was never linked, and that the methods which need the link
// fail without touching their outputs.
TEST_F(RegisteredServer, AFreshObjectIsUnlinked) {
  ComPtr<IDBCommon> common;
  ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, common), S_OK);
  ComPtr<IDBPupilManager> pupils;
  ComPtr<IDBPolygonManager> polygons;
  ComPtr<IDBGameManager> games;
  ASSERT_EQ(common.As(pupils), S_OK);
  ASSERT_EQ(common.As(polygons), S_OK);
  ASSERT_EQ(common.As(games), S_OK);

  // All three start at -1, so the 0 expected for the link and the game must have been written by
  // the calls.
  I4 linked = -1, interval = -1, game = -1;
  EXPECT_EQ(common->IsLinked(&linked), S_OK);
  EXPECT_EQ(linked, 0);
  EXPECT_EQ(pupils->GetMarkingInterval(&interval), S_OK);
  EXPECT_EQ(interval, 10000);
  EXPECT_EQ(games->GetGameID(&game), S_OK);
  EXPECT_EQ(game, 0);

  // Every pupil and polygon method but the marking interval needs the link;
  // outputs stay as the caller set them.
  I4 n = 77, id = 77;
  tagNetUserStruct* users = nullptr;
  tagNetUserStruct user{};
  tagSectionTable* sections = nullptr;
  GUID guid{}, *guids = nullptr;
  UI1 *name = nullptr, *descr = nullptr;
  // The calls are kept as lambdas that capture by reference, so they work on the very variables
  // checked after the loop. The name beside each call appears in the message when it fails.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"GetAllUsers", [&] { return pupils->GetAllUsers(&n, &users); }},
      {"GetUsersCount", [&] { return pupils->GetUsersCount(&n); }},
      {"GetUserByID", [&] { return pupils->GetUserByID(1, &user); }},
      {"GetPupilState", [&] { return pupils->GetPupilState(1, 1, &n); }},
      {"CheckOutPupil", [&] { return pupils->CheckOutPupil(1, &n); }},
      {"CheckInPupil", [&] { return pupils->CheckInPupil(1); }},
      {"MarkPupil", [&] { return pupils->MarkPupil(1); }},
      {"PupilsAutoExit", [&] { return pupils->PupilsAutoExit(); }},
      {"GetPolygonIDByGuid", [&] { return polygons->GetPolygonIDByGuid(&guid, &id); }},
      {"GetPolygonID", [&] { return polygons->GetPolygonID(&guid, &id); }},
      {"GetSectionsByPolyID", [&] { return polygons->GetSectionsByPolyID(1, &n, &sections); }},
      {"GetStatIdByGameIdEsr", [&] { return polygons->GetStatIdByGameIdEsr(1, &id); }},
      {"GetAllPolygon", [&] { return polygons->GetAllPolygon(&guids, &n); }},
      {"GetPolygonDescription", [&] { return polygons->GetPolygonDescription(&guid, &name, &n, &descr, &id); }},
      {"GetCurrentPolygonGUID", [&] { return polygons->GetCurrentPolygonGUID(&guid); }},
  };
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), E_FAIL) << what;
  // One check after the loop covers all calls that share n and id. A method that set its count to
  // 0 before it looked at the link would leave 0 here instead of 77.
  EXPECT_EQ(n, 77);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(users, nullptr);

  // The two methods that tell the caller why through an output.
  I4 err = 0;
  EXPECT_EQ(pupils->AddNewUser(tagNetUserStruct{}, &err), E_FAIL);
  EXPECT_EQ(err, 1);
  I4 list[] = {1, 2};
  // The list is passed as a pointer to a pointer, and an array does not convert to that, so a
  // named pointer to its first element is needed.
  I4* listPtr = list;
  I4 res = 0;
  EXPECT_EQ(pupils->DeletePupils(2, 2, &listPtr, &res), E_FAIL);
  EXPECT_EQ(res, 2);
}

// The same rule for the game, file and fault interfaces: without the link the calls in the table
// return E_FAIL and leave the counts, the id and the game record as they were.
TEST_F(RegisteredServer, GamesFilesAndFaultsNeedTheLink) {
  ComPtr<IDBCommon> common;
  ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, common), S_OK);
  ComPtr<IDBGameManager> games;
  ComPtr<IDBFileManager> files;
  ComPtr<IDBFaultManager> faults;
  ASSERT_EQ(common.As(games), S_OK);
  ASSERT_EQ(common.As(files), S_OK);
  ASSERT_EQ(common.As(faults), S_OK);
  I4 n = 77, id = 77;
  GUID guid{}, *guids = nullptr;
  UI1 text[] = "x";
  UI1* textPtr = text;
  tagCommonGameTable cgt{};
  tagEventsTable event{};
  tagFaultTypeTable type{};
  tagFaultsTable fault{};
  tagFaultStatusTable status{};
  tagFaultsTable* faultList = nullptr;
  I4 codes[] = {1};
  // PreInitializeCommonGame stands here twice, with 0 and with 5 as its second argument, so that
  // both ways of calling it are seen to need the link.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"GetGameInfo", [&] { return games->GetGameInfo(&cgt); }},
      {"GetAllGames", [&] { return games->GetAllGames(&guids, &n, 0); }},
      {"GetSavedGameIDByName", [&] { return games->GetSavedGameIDByName(&textPtr, &n, &id); }},
      {"GameNameExists", [&] { return games->GameNameExists(text, 1, &n); }},
      {"PreInitializeCommonGame", [&] { return games->PreInitializeCommonGame(&cgt, 0); }},
      {"PreInitializeCommonGame old", [&] { return games->PreInitializeCommonGame(&cgt, 5); }},
      {"PostInitializeBeginTime", [&] { return games->PostInitializeBeginTime(1); }},
      {"SetSavedGame", [&] { return games->SetSavedGame(&guid, text, 1, text, 1, &id, 1); }},
      {"AddEvent", [&] { return games->AddEvent(&event); }},
      {"DuplicateGame", [&] { return games->DuplicateGame(&id); }},
      {"AddStationMode", [&] { return games->AddStationMode(1, 1, 1); }},
      {"SaveMaket", [&] { return games->SaveMaket(1, text, 39); }},
      {"CleanUpGameByID", [&] { return games->CleanUpGameByID(1); }},
      {"UploadSaveGameFile", [&] { return files->UploadSaveGameFile(text, 2, 1); }},
      {"GetGameFiles", [&] { return files->GetGameFiles(&guid, &guid, 1, codes, 1, text); }},
      {"GetNSIFiles", [&] { return files->GetNSIFiles(1, text); }},
      {"GetFaultIDByProgID", [&] { return faults->GetFaultIDByProgID(1, &id); }},
      {"GetAllGameFaults", [&] { return faults->GetAllGameFaults(&faultList, &n); }},
      {"AddTemplateToDB", [&] { return faults->AddTemplateToDB(&type); }},
      {"AddFaultToDB", [&] { return faults->AddFaultToDB(&fault, 1, 1); }},
      {"AddFaultStatusToDB", [&] { return faults->AddFaultStatusToDB(&status); }},
  };
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), E_FAIL) << what;
  EXPECT_EQ(n, 77);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(cgt.game_id, 0);
  // The play clock needs no database; the log needs a server it knows.
  EXPECT_EQ(games->SetCurrentTime(100), S_OK);
  // S_FALSE is a success code, so a caller that tests only with FAILED does not notice this
  // answer. It has to compare with S_OK.
  EXPECT_EQ(games->MakeLog(1), S_FALSE);
}

// The object is unlinked here too, so E_POINTER shows that the pointers are checked before the
// link. GetAllUsers, for example, returns E_FAIL on an unlinked object when both pointers are
// given, but E_POINTER when the second is null.
TEST_F(RegisteredServer, NullPointersAreRefused) {
  ComPtr<IDBCommon> common;
  ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, common), S_OK);
  ComPtr<IDBPupilManager> pupils;
  ComPtr<IDBPolygonManager> polygons;
  ComPtr<IDBGameManager> games;
  ASSERT_EQ(common.As(pupils), S_OK);
  ASSERT_EQ(common.As(polygons), S_OK);
  ASSERT_EQ(common.As(games), S_OK);
  I4 n = 0;
  GUID guid{};
  UI1* text = nullptr;
  UI1 password[] = "x";
  // The other pointers in each call are valid, so the answer can only come from the null one. The
  // password case passes a length of 0 with its null pointer, and is refused all the same.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
      {"Link result", [&] { return common->Link(nullptr, password, 1); }},
      {"Link pass", [&] { return common->Link(&n, nullptr, 0); }},
      {"IsLinked", [&] { return common->IsLinked(nullptr); }},
      {"GetMarkingInterval", [&] { return pupils->GetMarkingInterval(nullptr); }},
      {"GetGameID", [&] { return games->GetGameID(nullptr); }},
      {"GetAllUsers", [&] { return pupils->GetAllUsers(&n, nullptr); }},
      {"AddNewUser", [&] { return pupils->AddNewUser(tagNetUserStruct{}, nullptr); }},
      {"CheckOutPupil", [&] { return pupils->CheckOutPupil(1, nullptr); }},
      {"DeletePupils list", [&] { return pupils->DeletePupils(1, 1, nullptr, &n); }},
      {"GetPolygonIDByGuid guid", [&] { return polygons->GetPolygonIDByGuid(nullptr, &n); }},
      {"GetPolygonIDByGuid id", [&] { return polygons->GetPolygonIDByGuid(&guid, nullptr); }},
      {"GetSectionByID name", [&] { return polygons->GetSectionByID(1, &n, nullptr, &n); }},
      {"GetPolygonDescription", [&] { return polygons->GetPolygonDescription(&guid, &text, nullptr, &text, &n); }},
      {"GetPolyLessGUIDs game", [&] { return polygons->GetPolyLessGUIDs(&guid, &guid, nullptr); }},
  };
  for (const auto& [what, call] : calls) EXPECT_EQ(call(), E_POINTER) << what;
}

TEST_F(RegisteredServer, LinkWithAddressZeroIsRefusedAndResetsTheGame) {
  ComPtr<IDBCommon> common;
  ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, common), S_OK);
  ComPtr<IDBGameManager> games;
  ASSERT_EQ(common.As(games), S_OK);
  // The game id can be set without a link. It is set to 42 first because a fresh object already
  // answers 0, and the reset by Link would not be seen.
  ASSERT_EQ(games->SetGameID(42), S_OK);
  I4 address = 0;
  UI1 password[] = "secret";
  // The length 6 counts the letters of the password without the terminating zero. The refusal is
  // S_FALSE, again a success code, so callers must look at the exact value.
  EXPECT_EQ(common->Link(&address, password, 6), S_FALSE);
  EXPECT_EQ(address, 0) << "the address is not written";
  I4 linked = -1, game = -1;
  EXPECT_EQ(common->IsLinked(&linked), S_OK);
  EXPECT_EQ(linked, 0);
  EXPECT_EQ(games->GetGameID(&game), S_OK);
  EXPECT_EQ(game, 0);
}

}  // namespace

namespace {

// The report window of an object: one at a time, a new one after it was
// closed, and the play time's refresh after the close touches nothing.
TEST_F(RegisteredServer, ReportWndOpensOnceUntilItIsClosed) {
  // QApplication keeps references to argc and argv, so these locals must live as long as app and
  // are declared before it.
  int argc = 1;
  char name[] = "tallyhold_tests";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  ComPtr<IDBPainter> painter;
  ASSERT_EQ(com::CreateInstance(CLSID_ReportsDBManager, painter), S_OK);
  ComPtr<IDBGameManager> games;
  ASSERT_EQ(painter.As(games), S_OK);
  // Finds the report windows by their title among the visible top-level widgets. A closed window
  // that still exists but is hidden does not count.
  auto reports = [] {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QString::fromUtf8(reinterpret_cast<const char*>(u8"Отчет по действиям игроков"))) shown.push_back(w);
    return shown;
  };
  ASSERT_EQ(painter->DrawReport(), S_OK);
  ASSERT_EQ(painter->DrawReport(), S_OK);
  QApplication::processEvents();
  ASSERT_EQ(reports().size(), 1u) << "DrawReport twice opens one window";
  // The test does not own this widget. It must not be used after the close below, which may lead
  // to its deletion.
  QWidget* first = reports()[0];
  EXPECT_EQ(first->geometry().width() > 0, true);
  first->close();
  QApplication::processEvents();
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(games->SetCurrentTime(1725264000), S_OK) << "no window: nothing refreshed";
  ASSERT_EQ(painter->DrawReport(), S_OK);
  QApplication::processEvents();
  EXPECT_EQ(reports().size(), 1u) << "a new window after the close";
  // The same call as before, now with a window open, so the refresh has something to work on.
  EXPECT_EQ(games->SetCurrentTime(1725264001), S_OK);
  // The last references are dropped and the events are run while app still exists, because widgets
  // must not outlive their QApplication.
  painter.Reset();
  games.Reset();
  QApplication::processEvents();
}

}  // namespace
