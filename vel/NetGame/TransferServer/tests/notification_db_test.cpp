// The teacher's UDP conversation with pupils on loopback addresses of
// their own, over a game of the sample; the presence marks and the
// registration flag on the same controller.
#include <poll.h>

#include <chrono>
#include <thread>

#include "Net/Pupil/Authentication.h"
#include "Net/TransferServer/ServerNotification.h"
#include "qzlib/Packed.h"
#include "teacher_game.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

using namespace teacher_test;
using udp = asio::ip::udp;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kOther = 0x7F000003;

// A pupil's notification socket: sends to the server's receive port, takes
// what the server sends to its address.
struct UdpPupil {
  UdpPupil(asio::io_context& io, uint32_t address, uint16_t port) : socket(io) {
    socket.open(udp::v4());
    socket.bind(udp::endpoint(asio::ip::address_v4(address), port));
  }
  uint16_t Port() const { return socket.local_endpoint().port(); }
  void Send(const std::string& text, uint16_t serverPort) {
    socket.send_to(asio::buffer(text), udp::endpoint(asio::ip::address_v4::loopback(), serverPort));
  }
  // The next datagram that starts with `prefix`, within `ms`; others are
  // kept in `seen`.
  std::optional<std::string> WaitFor(const std::string& prefix, uint32_t ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      pollfd fd{socket.native_handle(), POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) continue;
      char bytes[1024];
      udp::endpoint from;
      const size_t n = socket.receive_from(asio::buffer(bytes), from);
      std::string text(bytes, n);
      seen.push_back(text);
      if (text.rfind(prefix, 0) == 0) return text;
    }
    return std::nullopt;
  }
  udp::socket socket;
  std::vector<std::string> seen;
};

template <class F>
bool Eventually(F f, uint32_t ms = 3000) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return f();
}

class NotificationTest : public TeacherGameTest {
 protected:
  void SetUp() override {
    TeacherGameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Insert("INSERT INTO Users (Pupil_ID, Surname) VALUES (42, " + Quote(tallyhold_test::U8(u8"Иванов")) + ")");
    Insert("INSERT INTO sim_users_presence (Pupil_ID, Last_presence_time, Is_online) VALUES (42, 0, 1)");
  }
  NotificationSetup Setup(uint16_t pupilPort) {
    NotificationSetup s;
    s.receivePort = 0;
    s.sendPort = 0;
    s.pupilPort = pupilPort;
    s.periodMs = 300;
    s.databaseHost = "10.77.0.1";
    s.reports = common_.Get();
    return s;
  }
};

TEST_F(NotificationTest, APupilIsAnnouncedVersionedAskedToLogOnNamedAndAnsweredItsId) {
  if (IsSkipped() || HasFatalFailure()) return;
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  UdpPupil b(io, kOther, a.Port());
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  const uint16_t port = server.ReceivePort();

  a.Send(std::string("CLIENT\0", 7), port);
  ASSERT_TRUE(Eventually([&] { return Part(kPupil).has_value(); }));
  EXPECT_EQ(std::string(Part(kPupil)->name), NotAuthorizedParticipantName());
  EXPECT_EQ(Part(kPupil)->DB_id, 0);
  // The periodic pass: the version once, the log-on request every pass;
  // the texts carry no zero byte.
  EXPECT_EQ(a.WaitFor("VERSION", 2000).value_or(""), "VERSION5.2.1214");
  EXPECT_EQ(a.WaitFor("TRN_AUTENTIFICATION_START", 2000).value_or(""), "TRN_AUTENTIFICATION_START010.77.0.1");
  EXPECT_EQ(a.WaitFor("TRN_AUTENTIFICATION_START", 2000).value_or(""), "TRN_AUTENTIFICATION_START010.77.0.1");
  EXPECT_TRUE(Eventually([&] { return Part(kPupil)->versioned == 1; }));
  EXPECT_EQ(std::count(a.seen.begin(), a.seen.end(), "VERSION5.2.1214"), 1);

  // A known id names the participant after the user's surname.
  a.Send(std::string("CLIENT42\0", 9), port);
  ASSERT_TRUE(Eventually([&] { return Part(kPupil)->DB_id == 42; }));
  EXPECT_EQ(std::string(Part(kPupil)->name), tallyhold_test::U8(u8"Иванов"));
  // An unknown id leaves the name as it is.
  b.Send(std::string("CLIENT\0", 7), port);
  ASSERT_TRUE(Eventually([&] { return Part(kOther).has_value(); }));
  b.Send(std::string("CLIENT77\0", 9), port);
  // Another address naming the id 42 does not take it over.
  b.Send(std::string("CLIENT42\0", 9), port);
  // Neither do keywords that are not exact.
  b.Send("CLIENT42x", port);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Part(kOther)->DB_id, 0);
  EXPECT_EQ(std::string(Part(kOther)->name), NotAuthorizedParticipantName());
  EXPECT_EQ(Part(kPupil)->DB_id, 42);
  EXPECT_EQ(Part(kPupil)->ip, kPupil);

  // A bare announcement from the address held with 42 is answered.
  a.Send(std::string("CLIENT\0", 7), port);
  EXPECT_EQ(a.WaitFor("YOU_ARE_CLIENT", 2000).value_or(""), "YOU_ARE_CLIENT42");
  // Leaving with another's id changes nothing.
  b.Send(std::string("PLAYER_EXIT42\0", 14), port);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(Part(kPupil).has_value());
  EXPECT_EQ(Part(kPupil)->DB_id, 42);
  EXPECT_EQ(Part(kPupil)->activity, 1);

  // Before transfers are allowed nobody is asked to fetch the game; the
  // closing notice goes to everyone.
  for (const std::string& text : a.seen) EXPECT_NE(text, "TRANSFER_START");
  server.NotifyServerClosed();
  EXPECT_TRUE(a.WaitFor("SERVER_IS_CLOSED", 2000));
  EXPECT_TRUE(b.WaitFor("SERVER_IS_CLOSED", 2000));
  EXPECT_TRUE(server.Stop(5000));
}

// "PLAYER_EXIT" with the pupil's own id logs it off through procedure 95:
// the participant is forgotten and marked offline in the reports database.
TEST_F(NotificationTest, APupilThatLeavesIsForgottenAndMarkedOffline) {
  if (IsSkipped() || HasFatalFailure()) return;
  SetParticipantController(info_.Get(), common_.Get());
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  const uint16_t port = server.ReceivePort();
  a.Send(std::string("CLIENT\0", 7), port);
  a.Send(std::string("CLIENT42\0", 9), port);
  ASSERT_TRUE(Eventually([&] { return Part(kPupil) && Part(kPupil)->DB_id == 42; }));
  a.Send(std::string("PLAYER_EXIT42\0", 14), port);
  EXPECT_TRUE(Eventually([&] { return !Part(kPupil).has_value(); }));
  EXPECT_TRUE(Eventually([&] { return SelectInt("SELECT Is_online FROM sim_users_presence WHERE Pupil_ID = 42") == 0; }));
  EXPECT_TRUE(server.Stop(5000));
}

TEST_F(NotificationTest, SilentParticipantsAreDeactivatedAfterTenSecondsAndRefreshesGoToTheUnauthorised) {
  if (IsSkipped() || HasFatalFailure()) return;
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  UdpPupil b(io, kOther, a.Port());
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  const uint16_t port = server.ReceivePort();
  a.Send(std::string("CLIENT\0", 7), port);
  a.Send(std::string("CLIENT42\0", 9), port);
  b.Send(std::string("CLIENT\0", 7), port);
  ASSERT_TRUE(Eventually([&] { return Part(kPupil) && Part(kPupil)->DB_id == 42 && Part(kOther); }));
  const auto lastWord = Clock::now();
  // A refresh request reaches the unauthorised participant only.
  b.Send(std::string("TRN_REFRESH\0", 12), port);
  EXPECT_EQ(b.WaitFor("TRN_REFRESH", 2000).value_or(""), "TRN_REFRESH");
  EXPECT_FALSE(a.WaitFor("TRN_REFRESH", 500));
  int32_t flag = 1;
  EXPECT_TRUE(Eventually([&] { return Parts()->GetRefreshFlag(&flag) == S_OK && flag == 0; }));

  std::this_thread::sleep_until(lastWord + std::chrono::seconds(7));
  EXPECT_EQ(Part(kPupil)->activity, 1);
  ASSERT_TRUE(Eventually([&] { return Part(kPupil)->activity == 0; }, 6000));
  EXPECT_GE(Clock::now() - lastWord, std::chrono::seconds(9));
  // The unauthorised one is forgotten, the authorised one kept inactive.
  EXPECT_FALSE(Part(kOther).has_value());
  EXPECT_EQ(Part(kPupil)->DB_id, 42);
  EXPECT_TRUE(server.Stop(5000));
}

TEST_F(NotificationTest, TransfersAreAnnouncedOnlyOnceAllowed) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);  // id 42 and its role: ready to transfer
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  a.Send(std::string("CLIENT42\0", 9), server.ReceivePort());
  EXPECT_FALSE(a.WaitFor("TRANSFER_START", 1500));
  server.EnableTransferStart();
  EXPECT_EQ(a.WaitFor("TRANSFER_START", 2000).value_or(""), "TRANSFER_START");
  EXPECT_TRUE(server.Stop(5000));
}

TEST_F(NotificationTest, AKeptPupilLearnsItsIdentityBeforeItIsAskedToTakeTheGame) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);  // kept from a saved game: id 42 and its role, active
  {
    tagPartData p{};
    int32_t at = -1;
    ASSERT_EQ(Parts()->GetPupilByIP(Ip4(kPupil).bytes, &p, &at), S_OK);
    p.last_update = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(Parts()->SetPart(at, &p), S_OK);
  }
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  server.EnableTransferStart();
  // Not heard from yet: the game waits for it.
  EXPECT_FALSE(a.WaitFor("TRANSFER_START", 1500));
  a.Send(std::string("CLIENT\0", 7), server.ReceivePort());
  a.seen.clear();
  // Its identity first; from then on it announces itself with it, as a
  // pupil does, and is asked to take the game.
  const std::optional<std::string> identity = a.WaitFor("YOU_ARE_CLIENT", 2000);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->substr(0, identity->find('\0')), "YOU_ARE_CLIENT42");
  for (const std::string& text : a.seen) EXPECT_NE(text.rfind("TRANSFER_START", 0), 0u);
  a.Send(std::string("CLIENT42\0", 9), server.ReceivePort());
  EXPECT_TRUE(a.WaitFor("TRANSFER_START", 5000));
  EXPECT_TRUE(server.Stop(5000));
}

// A kept pupil's workstation that announces itself while the teacher is
// still choosing the game is heard as a new one; the saved game's
// participants then give its address the kept record. It is told that
// record's id before it is asked to take the game, which it could not take
// without it.
TEST_F(NotificationTest, APupilHeardAsNewBeforeTheSavedGameCameLearnsItsKeptIdentityFirst) {
  if (IsSkipped() || HasFatalFailure()) return;
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  a.Send(std::string("CLIENT\0", 7), server.ReceivePort());
  ASSERT_TRUE(Eventually([&] { return Part(kPupil).has_value(); }));
  // The game is chosen: the saved game's participant at this address.
  AddPupil(kPupil);
  server.EnableTransferStart();
  a.seen.clear();
  EXPECT_FALSE(a.WaitFor("TRANSFER_START", 1500));
  a.Send(std::string("CLIENT\0", 7), server.ReceivePort());
  const std::optional<std::string> identity = a.WaitFor("YOU_ARE_CLIENT", 2000);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->substr(0, identity->find('\0')), "YOU_ARE_CLIENT42");
  for (const std::string& text : a.seen) EXPECT_NE(text.rfind("TRANSFER_START", 0), 0u) << text;
  a.Send(std::string("CLIENT42\0", 9), server.ReceivePort());
  EXPECT_TRUE(a.WaitFor("TRANSFER_START", 5000));
  EXPECT_TRUE(server.Stop(5000));
}

// A pupil of a restored game has no address until its workstation
// announces itself again: nothing is sent to "0.0.0.0" for it, and it is
// versioned at the address it comes back from.
TEST_F(NotificationTest, ASavedPupilIsSentTheVersionAtTheWorkstationItComesBackFrom) {
  if (IsSkipped() || HasFatalFailure()) return;
  tagPartData saved{};
  saved.DB_id = 42;
  saved.activity = 1;
  saved.last_update = static_cast<int64_t>(std::time(nullptr)) + 60;
  saved.roles_count = 1;
  saved.roles[0].type = kRoleStation;
  saved.roles[0].StationESR = 12340;
  saved.roles[0].StationNum = 1;
  ASSERT_EQ(Parts()->AddSavedParticipant(&saved), S_OK);
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  const auto savedRecord = [&] {
    tagPartData p{};
    int32_t at = -1;
    EXPECT_EQ(Parts()->GetPupilByDB_ID(42, &p, &at), S_OK);
    return p;
  };
  // Several periodic passes (every 300 ms) while it is away.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(qz::Value(savedRecord().ip), 0u);
  EXPECT_EQ(qz::Value(savedRecord().versioned), 0) << "versioned while it had no workstation";

  a.Send(std::string("CLIENT\0", 7), server.ReceivePort());
  a.Send(std::string("CLIENT42\0", 9), server.ReceivePort());
  ASSERT_TRUE(Eventually([&] { return qz::Value(savedRecord().ip) == kPupil; }));
  EXPECT_TRUE(a.WaitFor("VERSION", 3000));
  EXPECT_TRUE(Eventually([&] { return qz::Value(savedRecord().versioned) == 1; }));
  EXPECT_TRUE(server.Stop(5000));
}

TEST_F(NotificationTest, RolesAreOfferedWhileTheGameRunsAndARefreshRequestWaitsForSomeoneToTakeIt) {
  if (IsSkipped() || HasFatalFailure()) return;
  asio::io_context io;
  UdpPupil a(io, kPupil, 0);
  UdpPupil b(io, kOther, a.Port());
  CTrnServerNotification server(Setup(a.Port()));
  ASSERT_TRUE(server.Start());
  const uint16_t port = server.ReceivePort();
  // Not authorised yet: a refresh request raised now waits.
  server.RequestRolesRefresh();
  ASSERT_EQ(info_->ActivateWorkingFlag(), S_OK);
  a.Send(std::string("CLIENT\0", 7), port);
  b.Send(std::string("CLIENT\0", 7), port);
  EXPECT_TRUE(a.WaitFor("TRN_AUTENTIFICATION_START", 2000));
  EXPECT_FALSE(a.WaitFor("TRN_ASSIGNMENT_START", 700));
  // Both log on and have no roles: each pass offers the roles, and the
  // first pass takes the waiting refresh request for both of them, once.
  // The second pupil's user is there first, so that both log-ons come
  // together (a pass between them would hand the request to the first
  // alone).
  Insert("INSERT INTO Users (Pupil_ID, Surname) VALUES (43, 'Petrov')");
  a.Send(std::string("CLIENT42\0", 9), port);
  b.Send(std::string("CLIENT43\0", 9), port);
  ASSERT_TRUE(Eventually([&] { return Part(kPupil)->DB_id == 42 && Part(kOther)->DB_id == 43; }));
  for (UdpPupil* p : {&a, &b}) {
    p->seen.clear();
    ASSERT_TRUE(p->WaitFor("TRN_ASSIGNMENT_START", 2000));
    ASSERT_TRUE(p->WaitFor("TRN_ASSIGNMENT_START", 2000));
    EXPECT_EQ(std::count(p->seen.begin(), p->seen.end(), "TRN_ROLES_REFRESH"), 1);
  }
  // The next request goes out once more, right after an offer.
  server.RequestRolesRefresh();
  a.seen.clear();
  EXPECT_TRUE(a.WaitFor("TRN_ROLES_REFRESH", 2000));
  ASSERT_GE(a.seen.size(), 2u);
  EXPECT_EQ(a.seen[a.seen.size() - 2], "TRN_ASSIGNMENT_START");
  EXPECT_FALSE(a.WaitFor("TRN_ROLES_REFRESH", 1000));
  EXPECT_TRUE(server.Stop(5000));
}

TEST_F(NotificationTest, PresenceIsMarkedAndTheRegistrationFlagOpensTheRegistry) {
  if (IsSkipped() || HasFatalFailure()) return;
  AddPupil(kPupil);
  TMarkClientsThread marks(common_.Get(), 0);
  EXPECT_TRUE(Eventually([&] { return SelectInt("SELECT Last_presence_time FROM sim_users_presence WHERE Pupil_ID = 42") > 0; }));
  marks.Stop();
  // The flag opens the registry of the participants on the GUI thread; it is
  // taken once the window is closed.
  LoadLanguage(25);
  wl::testing::Pump();
  TAuthenThread authentication(common_.Get());
  std::vector<std::string> listed;
  int32_t flagWhileShown = 0;
  bool shownWhileOpen = false, logOnEnabled = true;
  wl::testing::SetModalHook([&](wl::TWindow& w) {
    auto* registry = dynamic_cast<AuthenticationDialog*>(&w);
    if (!registry) return;
    for (const ParticipantRecord& r : registry->Participants()) listed.push_back(r.surname);
    Parts()->GetFlagOnCreateRegWnd(&flagWhileShown);
    shownWhileOpen = authentication.WindowShown();
    wl::TWindow* logOn = wl::testing::FindControl(w, 668);
    logOnEnabled = logOn && logOn->IsWindowEnabled();
    wl::testing::Click(w, wl::IDCANCEL);
  });
  int32_t on = 1, flag = 1;
  ASSERT_EQ(Parts()->SetFlagOnCreateRegWnd(&on), S_OK);
  EXPECT_TRUE(Eventually([&] {
    wl::testing::Pump();
    return Parts()->GetFlagOnCreateRegWnd(&flag) == S_OK && flag == 0;
  }));
  wl::testing::SetModalHook(nullptr);
  authentication.Stop();
  EXPECT_EQ(listed, std::vector<std::string>{tallyhold_test::U8(u8"Иванов")});
  EXPECT_EQ(flagWhileShown, 1);
  EXPECT_TRUE(shownWhileOpen);
  EXPECT_FALSE(logOnEnabled);
  EXPECT_FALSE(authentication.WindowShown());
}

}  // namespace
