// The participant list of the controller through its interfaces: records,
// section names, notifications and the limits of what callers hand in.
#include "controller_env.h"

#include "localized_text.h"

#include "platform/codepage.h"
#include "qzlib/Packed.h"

#include <atomic>
#include <string>
#include <thread>

namespace orchestrix_test {
namespace {

using com::ComPtr;

std::string TakeText(uint8_t* bytes, int32_t size) {
  std::string text = bytes && size > 0 ? std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size - 1)) : "";
  CoTaskMemFree(bytes);
  return text;
}

std::vector<uint32_t> TakeAddresses(ParticipantAddress* ips, int32_t count) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; ips && i < count; ++i) {
    uint32_t a;
    std::memcpy(&a, ips[i], 4);
    out.push_back(a);
  }
  CoTaskMemFree(ips);
  return out;
}

TEST_F(ControllerTest, SectionNamesOfWorkstationsFollowTheirRoles) {
  struct Case {
    const char* what;
    std::vector<tagGameRole> roles;
    std::string name;
  };
  const Case cases[] = {
      {"two station roles", {Role(2, 500, 12), Role(2, 501, 15)}, "ДСП_12_15"},
      {"the area byte of a built role is not part of the number", {Role(2, 500, (3 << 24) | 12)}, "ДСП_12"},
      {"a station number 0 names the ESR code", {Role(2, 500, 0)}, "ДСП_500"},
      {"one dispatcher role without a station number", {Role(1, 7, 0, "ДНЦ")}, "ДНЦ_7"},
      {"two dispatcher roles", {Role(1, 7, 0, "ДНЦ"), Role(1, 8, 0, "ДНЦ")}, ""},
      {"one sort-station role", {Role(512, 9, 4, "ДСЦ")}, "ДСЦ_4"},
      {"a station role beside a role without the station bit", {Role(2, 500, 12), Role(1, 7, 0)}, ""},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tagPartData p = Part(Ip(10, 0, 0, static_cast<unsigned>(index + 1)), 100 + index, c.roles);
    ASSERT_EQ(Parts()->AddSavedParticipant(&p), S_OK);
    uint8_t* name = nullptr;
    int32_t size = 0;
    ASSERT_EQ(Parts()->GetSectNameByIdx(index, &name, &size), S_OK);
    EXPECT_EQ(TakeText(name, size), c.name);
    ++index;
  }
  // A record without roles or without a database id names no section.
  tagPartData bare = Part(Ip(10, 0, 1, 1), 0, {Role(2, 500, 12)});
  ASSERT_EQ(Parts()->AddSavedParticipant(&bare), S_OK);
  uint8_t* name = nullptr;
  int32_t size = 0;
  EXPECT_EQ(Parts()->GetSectNameByIdx(index, &name, &size), E_FAIL);
  EXPECT_EQ(Parts()->GetSectNameByIdx(index + 1, &name, &size), E_FAIL);
  EXPECT_EQ(name, nullptr);
}

// A restored game's pupil may log on before the teacher's role page has
// brought back the saved game's records: its log-on names its own entry
// with its id, and the saved record that comes later gives it its roles
// but leaves it at its workstation. A saved record of a pupil that is not
// connected is stored as it came.
TEST_F(ControllerTest, ASavedRecordComingAfterItsPupilLoggedOnKeepsThePupilsWorkstation) {
  const Address at(Ip(10, 78, 0, 12));
  uint8_t name[] = "Не авторизован";
  uint8_t surname[] = "Петров";
  ASSERT_EQ(Parts()->AddActiveParticipant(at, name, sizeof name), S_OK);
  ASSERT_EQ(Parts()->UpdateParticipantName(at, surname, sizeof surname, 43), S_OK);
  tagPartData saved = Part(Ip(0, 0, 0, 0), 43, {Role(2, 500, 12)}, "Петров");
  ASSERT_EQ(Parts()->AddSavedParticipant(&saved), S_OK);
  tagPartData other = Part(Ip(0, 0, 0, 0), 42, {Role(2, 501, 15)}, "Иванов");
  ASSERT_EQ(Parts()->AddSavedParticipant(&other), S_OK);

  tagPartData got{};
  int32_t index = -1;
  ASSERT_EQ(Parts()->GetPupilByDB_ID(43, &got, &index), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(qz::Value(got.ip), Ip(10, 78, 0, 12));
  EXPECT_EQ(qz::Value(got.activity), 1);
  EXPECT_EQ(qz::Value(got.roles_count), 1);
  EXPECT_EQ(qz::Value(got.roles[0].StationESR), 500);
  ASSERT_EQ(Parts()->GetPupilByDB_ID(42, &got, &index), S_OK);
  EXPECT_EQ(qz::Value(got.ip), 0u);
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  Parts()->GetAllPupils(&ips, &count);
  EXPECT_EQ(TakeAddresses(ips, count), (std::vector<uint32_t>{Ip(10, 78, 0, 12), 0u}));
}

TEST_F(ControllerTest, NotificationsFollowTheChangesOfTheList) {
  auto listener = Listen();
  const Address first(Ip(192, 168, 0, 10)), second(Ip(192, 168, 0, 11));
  uint8_t name[] = "Не авторизован";
  EXPECT_EQ(Parts()->AddActiveParticipant(first, name, sizeof name), S_OK);
  EXPECT_EQ(Parts()->AddActiveParticipant(first, name, sizeof name), S_FALSE);
  ASSERT_EQ(listener->notes.size(), 1u);
  EXPECT_EQ(listener->notes[0].kind, 'a');
  EXPECT_EQ(listener->notes[0].ip, Ip(192, 168, 0, 10));

  // A saved pupil (id 42) announces itself from another workstation: the new
  // entry goes and the saved record takes its address.
  tagPartData saved = Part(Ip(10, 1, 1, 1), 42, {Role(2, 500, 12)}, "Иванов");
  saved.last_update = 5;
  ASSERT_EQ(Parts()->AddSavedParticipant(&saved), S_OK);
  listener->notes.clear();
  uint8_t surname[] = "Иванов";
  EXPECT_EQ(Parts()->UpdateParticipantName(first, surname, sizeof surname, 42), S_OK);
  ASSERT_EQ(listener->notes.size(), 2u);
  EXPECT_EQ(listener->notes[0].kind, 'r');
  EXPECT_EQ(listener->notes[0].index, 0);
  EXPECT_EQ(listener->notes[1].kind, 'u');
  EXPECT_EQ(listener->notes[1].ip, Ip(192, 168, 0, 10));
  tagPartData got{};
  int32_t at = -2;
  ASSERT_EQ(Parts()->GetPupilByDB_ID(42, &got, &at), S_OK);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(qz::Value(got.ip), Ip(192, 168, 0, 10));
  EXPECT_EQ(qz::Value(got.activity), 1);
  EXPECT_EQ(qz::Value(got.last_update), 0);  // the new entry's time stamp is kept

  // A plain authorisation updates the record in place.
  EXPECT_EQ(Parts()->AddActiveParticipant(second, name, sizeof name), S_OK);
  listener->notes.clear();
  EXPECT_EQ(Parts()->UpdateParticipantName(second, surname, sizeof surname, 43), S_OK);
  ASSERT_EQ(listener->notes.size(), 1u);
  EXPECT_EQ(listener->notes[0].kind, 'u');

  // Deactivating an authorised pupil updates it; an unauthorised entry goes.
  const Address third(Ip(192, 168, 0, 12));
  EXPECT_EQ(Parts()->AddActiveParticipant(third, name, sizeof name), S_OK);
  listener->notes.clear();
  EXPECT_EQ(Parts()->DeactivateParticipant(second), S_OK);
  EXPECT_EQ(Parts()->DeactivateParticipant(third), S_OK);
  ASSERT_EQ(listener->notes.size(), 2u);
  EXPECT_EQ(listener->notes[0].kind, 'u');
  EXPECT_EQ(listener->notes[1].kind, 'r');
  EXPECT_EQ(listener->notes[1].index, 2);

  // Removal by index: the list's size is outside it; index 0 moves the
  // second record down.
  listener->notes.clear();
  EXPECT_EQ(Parts()->RemoveParticipantByInd(2), E_FAIL);
  EXPECT_EQ(Parts()->RemoveParticipantByInd(-1), E_FAIL);
  EXPECT_TRUE(listener->notes.empty());
  EXPECT_EQ(Parts()->RemoveParticipantByInd(0), S_OK);
  ASSERT_EQ(Parts()->GetPart(0, &got), S_OK);
  EXPECT_EQ(qz::Value(got.ip), Ip(192, 168, 0, 11));
  EXPECT_EQ(Parts()->GetPart(1, &got), S_FALSE);
}

TEST_F(ControllerTest, ASinkMayCallBackIntoTheController) {
  auto listener = Listen();
  int32_t seen = -1;
  listener->inside = [&] {
    tagPartData p{};
    int32_t at = -1;
    Parts()->GetPupilByIP(Address(Ip(10, 0, 0, 1)), &p, &at);
    seen = at;
  };
  uint8_t name[] = "x";
  EXPECT_EQ(Parts()->AddActiveParticipant(Address(Ip(10, 0, 0, 1)), name, 2), S_OK);
  EXPECT_EQ(seen, 0);
}

TEST_F(ControllerTest, ParticipantsComeAndGoFromManyThreadsAtOnce) {
  // As the start-up transfer's threads and the remote procedures use it:
  // additions, lookups and removals at the same time lose nothing.
  IParticipantManager* parts = Parts().Get();
  constexpr uint32_t kThreads = 8, kEach = 50;
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kThreads; ++t)
    threads.emplace_back([parts, t] {
      uint8_t name[] = "x";
      for (uint32_t i = 0; i < kEach; ++i) {
        const Address a(Ip(10, 1, static_cast<unsigned>(t), static_cast<unsigned>(i)));
        parts->AddActiveParticipant(a, name, 2);
        tagPartData p{};
        int32_t at = -1;
        parts->GetPupilByIP(a, &p, &at);
        ParticipantAddress* ips = nullptr;
        int32_t count = 0;
        parts->GetUnauthorizedPupils(&ips, &count);
        CoTaskMemFree(ips);
        // Every other one leaves again.
        if (i % 2) parts->RemoveParticipant(a);
      }
    });
  for (std::thread& t : threads) t.join();
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  ASSERT_EQ(parts->GetAllPupils(&ips, &count), S_OK);
  CoTaskMemFree(ips);
  EXPECT_EQ(count, static_cast<int32_t>(kThreads * kEach / 2));
}

TEST_F(ControllerTest, StampingAHeardPupilKeepsTheRolesTheWizardGivesMeanwhile) {
  // The teacher's notification stamps each pupil it hears (every few
  // seconds) while the wizard gives roles through GetPart and SetPart: the
  // stamp changes its own field only, so no role given meanwhile is undone.
  IParticipantManager* parts = Parts().Get();
  tagPartData pupil = Part(Ip(10, 0, 0, 5), 42, {});
  ASSERT_EQ(parts->AddSavedParticipant(&pupil), S_OK);
  std::atomic<bool> done{false}, stamping{false};
  std::thread heard([parts, &done, &stamping] {
    for (int64_t when = 1; when <= 200000 && !done; ++when) {
      parts->StampParticipantHeard(0, when);
      parts->MarkParticipantVersioned(0);
      stamping = true;
    }
  });
  // The roles are given while the stamps go on, not before the thread runs.
  while (!stamping) std::this_thread::yield();
  constexpr int32_t kRoles = 16;
  for (int32_t n = 0; n < kRoles; ++n) {
    tagPartData p{};
    ASSERT_EQ(parts->GetPart(0, &p), S_OK);
    p.roles[n] = Role(2, 500 + n, 12);
    p.roles_count = n + 1;
    ASSERT_EQ(parts->SetPart(0, &p), S_OK);
    std::this_thread::yield();
  }
  done = true;
  heard.join();
  tagPartData got{};
  ASSERT_EQ(parts->GetPart(0, &got), S_OK);
  EXPECT_EQ(qz::Value(got.roles_count), kRoles);
  EXPECT_EQ(qz::Value(got.versioned), 1);
  EXPECT_GT(qz::Value(got.last_update), 0);
  EXPECT_EQ(qz::Value(got.DB_id), 42);
  EXPECT_EQ(parts->StampParticipantHeard(1, 5), S_FALSE);
  EXPECT_EQ(parts->MarkParticipantVersioned(-1), S_FALSE);
}

TEST_F(ControllerTest, WhatCallersHandInStaysInsideTheRecord) {
  // 62 ASCII bytes and a two-byte letter: cut before the letter.
  const std::string longName = std::string(62, 'a') + plat::ToUtf8("Ж") + "tail";
  ASSERT_EQ(Parts()->AddActiveParticipant(Address(Ip(10, 0, 0, 1)),
                                          reinterpret_cast<uint8_t*>(const_cast<char*>(longName.c_str())), 0),
            S_OK);
  uint8_t* name = nullptr;
  int32_t size = 0;
  ASSERT_EQ(Parts()->GetNameActivePart(Address(Ip(10, 0, 0, 1)), &name, &size), S_OK);
  EXPECT_EQ(TakeText(name, size), std::string(62, 'a'));

  // A record whose texts fill their fields without a zero.
  tagPartData full = Part(Ip(10, 0, 0, 2), 7, {Role(2, 500, 12)});
  std::memset(full.name, 'n', sizeof full.name);
  std::memset(full.roles[0].StationName, 's', sizeof full.roles[0].StationName);
  ASSERT_EQ(Parts()->AddSavedParticipant(&full), S_OK);
  tagPartData got{};
  ASSERT_EQ(Parts()->GetPart(1, &got), S_OK);
  EXPECT_EQ(got.name[63], 0);
  EXPECT_EQ(got.roles[0].StationName[49], 0);
  ASSERT_EQ(Parts()->GetNameActivePart(Address(Ip(10, 0, 0, 2)), &name, &size), S_OK);
  EXPECT_EQ(TakeText(name, size), std::string(63, 'n'));

  // More roles than a record holds are refused, and nothing is stored.
  for (int32_t count : {17, -1}) {
    tagPartData bad = Part(Ip(10, 0, 0, 3), 8, {});
    bad.roles_count = count;
    EXPECT_EQ(Parts()->AddSavedParticipant(&bad), E_INVALIDARG);
    EXPECT_EQ(Parts()->SetPart(0, &bad), E_INVALIDARG);
  }
  EXPECT_EQ(Parts()->GetPart(2, &got), S_FALSE);
  ASSERT_EQ(Parts()->GetPart(0, &got), S_OK);
  EXPECT_EQ(qz::Value(got.ip), Ip(10, 0, 0, 1));
}

TEST_F(ControllerTest, AddressListsSelectTheirPupils) {
  ParticipantAddress* ips = reinterpret_cast<ParticipantAddress*>(1);
  int32_t count = -1;
  EXPECT_EQ(Parts()->GetAllPupils(&ips, &count), S_FALSE);
  EXPECT_EQ(ips, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Parts()->GetUnauthorizedPupils(&ips, &count), S_FALSE);
  EXPECT_EQ(count, 0);
  CoTaskMemFree(ips);

  tagPartData records[] = {
      Part(Ip(10, 0, 0, 1), 0, {}),                   // not authorised
      Part(Ip(10, 0, 0, 2), 2, {}),                   // no roles
      Part(Ip(10, 0, 0, 3), 3, {Role(2, 500, 12)}),   // ready
      Part(0, 4, {Role(2, 501, 13)}),                 // not connected
      Part(Ip(10, 0, 0, 5), 5, {Role(2, 502, 14)}),   // deactivated
  };
  records[4].activity = 0;
  records[2].versioned = 1;
  for (tagPartData& r : records) ASSERT_EQ(Parts()->AddSavedParticipant(&r), S_OK);
  struct Case {
    const char* what;
    HRESULT (IParticipantManager::*list)(ParticipantAddress**, int32_t*);
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {"all", &IParticipantManager::GetAllPupils,
       {Ip(10, 0, 0, 1), Ip(10, 0, 0, 2), Ip(10, 0, 0, 3), 0, Ip(10, 0, 0, 5)}},
      {"unauthorised", &IParticipantManager::GetUnauthorizedPupils, {Ip(10, 0, 0, 1)}},
      {"without roles", &IParticipantManager::GetAuthUnassignedPupils, {Ip(10, 0, 0, 2)}},
      {"to transfer", &IParticipantManager::GetPupilsToTransfer, {Ip(10, 0, 0, 3)}},
      {"unversioned", &IParticipantManager::GetUnversrionedPupils,
       {Ip(10, 0, 0, 1), Ip(10, 0, 0, 2), 0, Ip(10, 0, 0, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ips = nullptr;
    EXPECT_EQ((Parts().Get()->*c.list)(&ips, &count), S_OK);
    EXPECT_EQ(TakeAddresses(ips, count), c.want);
  }
}

TEST_F(ControllerTest, FlagsAndTheNoGameAnswers) {
  int32_t one = 1, value = 0;
  EXPECT_EQ(Parts()->SetRegistrationEnable(&one), S_OK);
  EXPECT_EQ(Parts()->GetRegistrationEnable(&value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(Parts()->GetFlagOnCreateRegWnd(&value), S_OK);
  EXPECT_EQ(value, 0);

  // No game is active: nothing can be streamed or composed.
  ComPtr<IDataMaker> data;
  ASSERT_EQ(Parts().As(data), S_OK);
  uint8_t dir[] = "/tmp/x/";
  EXPECT_EQ(data->BeginPostedData(Address(kLocalParticipantAddress), dir, 0), E_FAIL);
  PostedDataEnum kind = INIFILE;
  IMemoryBlock* block = nullptr;
  EXPECT_EQ(data->GetPostedData(Address(kLocalParticipantAddress), &kind, &block), E_FAIL);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(data->NextClientData(Address(kLocalParticipantAddress)), E_FAIL);
  EXPECT_EQ(Parts()->GetServerIniFile(&block), E_FAIL);
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  EXPECT_EQ(Parts()->GetRoledPart(&ips, &count), E_FAIL);
  int32_t sections = -1;
  EXPECT_EQ(Parts()->GetCountSectNames(&sections), E_FAIL);

  // Init without a reports object pointer changes nothing; a working flag
  // set before Init is cleared by it.
  ComPtr<IGeneralInformator> info;
  ASSERT_EQ(Parts().As(info), S_OK);
  EXPECT_EQ(info->Init(nullptr, nullptr, 0, 1), S_FALSE);
  EXPECT_EQ(info->IsLocal(), S_FALSE);
  EXPECT_EQ(info->ActivateWorkingFlag(), S_OK);
  IUnknown* none = nullptr;
  EXPECT_EQ(info->Init(&none, nullptr, 0, 1), S_OK);
  EXPECT_EQ(info->GetWorkingFlag(&value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(info->IsLocal(), S_OK);
  EXPECT_EQ(info->ResetParticipant(Address(Ip(10, 0, 0, 1))), S_OK);
  ComPtr<IGameManager> games;
  ASSERT_EQ(Parts().As(games), S_OK);
  // The storage holds no game: there is no role template to take.
  EXPECT_EQ(games->SetActiveGame(), E_FAIL);
  // The connection point is the only one.
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(Parts().As(container), S_OK);
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(container->FindConnectionPoint(IParticipantManager::iid, point.Put()), CONNECT_E_NOCONNECTION);
}

TEST(LocalizedText, LatvianTwinsOnlyOnALatvianSystem) {
  using orchestrix::Language;
  using orchestrix::LocalizedNarrow;
  using orchestrix::LocalizedText;
  struct Case {
    const char16_t* text;
    const char8_t* latvian;
  };
  const Case cases[] = {
      {u"Сб", u8"St."},
      {u"ДСП", u8"ESD"},
      {u"Восстановление", u8"Atjaunošana"},
      {u"Станция", u8"Stacija"},
      {u"Поезд %d", u8"Vilciens %d"},  // the last row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocalizedText(c.text, Language::Russian), c.text);
    EXPECT_EQ(plat::ToUtf8(LocalizedNarrow(c.text, Language::Latvian), plat::CodePage::Cp1257),
              std::string(reinterpret_cast<const char*>(c.latvian)));
    EXPECT_EQ(LocalizedNarrow(c.text, Language::Russian), plat::FromUtf16(c.text));
  }
  // A text that differs from a key by a trailing blank is no key.
  const char16_t* blank = u"ДСП ";
  EXPECT_EQ(LocalizedText(blank, Language::Latvian), blank);
  // "Станция" is three rows of the table; the first wins.
  EXPECT_EQ(std::u16string_view(LocalizedText(u"Станция", Language::Latvian)),
            std::u16string_view(orchestrix::kTextTable[66].latvian));
}

TEST_F(ControllerTest, TheLanguageIsASettingOfTheWorkstation) {
  using orchestrix::Language;
  EXPECT_EQ(orchestrix::LanguageFromSettings(), Language::Russian);
  SetRegistry(orchestrix::kLanguageKey, orchestrix::kLanguageValue, "1062");
  EXPECT_EQ(orchestrix::LanguageFromSettings(), Language::Latvian);
  SetRegistry(orchestrix::kLanguageKey, orchestrix::kLanguageValue, "1049");
  EXPECT_EQ(orchestrix::LanguageFromSettings(), Language::Russian);
}

}  // namespace
}  // namespace orchestrix_test
