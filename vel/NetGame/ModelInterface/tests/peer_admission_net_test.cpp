// The model server's client filter with real peers: the server of this
// process listens on every address of a classroom's teacher workstation
// (10.77.0.1, a network namespace of its own), and the calls come from a
// pupil's workstation (10.77.0.11) and from the teacher's own. The real
// controller holds the participant list.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Net/ClientRights.h"
#include "Net/ModelBinding.h"
#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "Net/ParticipantManager.h"
#include "Net/PeerAdmission.h"
#include "controller_env.h"
#include "rpc/Client.h"
#include "testsupport/ClassroomNetwork.h"

namespace {

using testsupport::ClassroomNetwork;

// The classroom and the server live as long as the process: the server
// listens until the process ends, as in the program.
struct Classroom {
  ClassroomNetwork network{testsupport::kClassroomDatabasePort};
  std::string pupil;
  bool serving = false;
};
Classroom& TheClassroom() {
  static Classroom* classroom = [] {
    auto* c = new Classroom;
    if (!c->network.Available()) return c;
    c->pupil = c->network.AddPupil();
    c->network.InWorkstation(testsupport::kTeacherAddress,
                             [c] { c->serving = RpcServerStartOn(INADDR_ANY, kModelEndpoint) == 0; });
    return c;
  }();
  return *classroom;
}

uint32_t HostOrder(const std::string& dotted) { return ntohl(inet_addr(dotted.c_str())); }

// One call from the workstation `from` to the teacher's server at `to`:
// "answered" or how it failed.
std::string Outcome(const std::string& from, const std::string& to, const std::function<void()>& call) {
  std::string outcome = "not run";
  TheClassroom().network.InWorkstation(from, [&] {
    // The binding's sockets are made on this thread, in the workstation.
    if (!ModelBinding().Bind(to, kModelEndpoint)) return;
    try {
      call();
      outcome = "answered";
    } catch (const rpc::CallError& e) {
      outcome = rpc::CallStatusText(e.Status());
      if (e.Status() == rpc::CallStatus::Fault) outcome += " " + std::to_string(e.FaultCodeSent());
    }
    ModelBinding().Unbind();
  });
  return outcome;
}

const std::string kDenied = "fault " + std::to_string(rpc::kFaultAccessDenied);

class ModelServerPeers : public orchestrix_test::ControllerTest {
 protected:
  void SetUp() override {
    if (!TheClassroom().network.Available()) GTEST_SKIP() << "needs network namespaces (root and the ip tool)";
    ASSERT_FALSE(TheClassroom().pupil.empty());
    ASSERT_TRUE(TheClassroom().serving);
    ControllerTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SetParticipantController(nullptr);
    ClientTable::Instance().Clear();
    ControllerTest::TearDown();
  }
  static void AddClientRow(uint32_t hostOrder) {
    ClientRecordView v;
    v.roleName = "ДСП_1";
    v.roleType = 2;
    v.address = htonl(hostOrder);
    v.port = 10001;
    v.connected = true;
    ClientTable::Instance().Add(MakeClientRecord(v));
  }
  void AddParticipant(uint32_t hostOrder) {
    uint8_t name[] = "pupil";
    ASSERT_EQ(Parts()->AddActiveParticipant(Ip4(hostOrder).bytes, name, sizeof name), S_OK);
    SetParticipantController(Parts().Get());
  }
};

// A procedure of the model and the procedures a pupil calls before the
// server knows it.
void ModelProcedure() { rpcclient::rpcgetModuleCount(); }
void RoleCount() {
  int32_t n = 0;
  rpcclient::rpcgetAvailableRoleCount(&n);
}
void GameState() { rpcclient::rpcgetGameState(); }
void CurrentGame() {
  int32_t game = 0;
  rpcclient::rpcgetCurrentGame(&game);
}

TEST_F(ModelServerPeers, AStrangerIsRefusedTheModelAndServedTheLogOn) {
  const std::string& pupil = TheClassroom().pupil;
  const struct {
    const char* what;
    void (*call)();
    std::string expected;
  } cases[] = {
      {"a model procedure (127)", &ModelProcedure, kDenied},
      {"the role count (91)", &RoleCount, "answered"},
      {"the game state (94)", &GameState, "answered"},
      {"the current game (97)", &CurrentGame, "answered"},
      // The refusal closed only that call's connection.
      {"a model procedure again (127)", &ModelProcedure, kDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(pupil, testsupport::kTeacherAddress, c.call), c.expected) << c.what;
}

TEST_F(ModelServerPeers, APeerKnownToTheGameOrThisMachineIsServedTheModel) {
  const std::string& pupil = TheClassroom().pupil;
  const std::string teacher = testsupport::kTeacherAddress;
  // The teacher's own tools: at its address and on its loopback.
  EXPECT_EQ(Outcome(teacher, teacher, &ModelProcedure), "answered");
  EXPECT_EQ(Outcome(teacher, "127.0.0.1", &ModelProcedure), "answered");
  // A pupil with a row of the client table.
  AddClientRow(HostOrder(pupil));
  EXPECT_EQ(Outcome(pupil, teacher, &ModelProcedure), "answered") << "with a client row";
  ClientTable::Instance().Clear();
  EXPECT_EQ(Outcome(pupil, teacher, &ModelProcedure), kDenied) << "its row gone";
  // A pupil of the participant list that has no row yet.
  AddParticipant(HostOrder(pupil));
  EXPECT_EQ(Outcome(pupil, teacher, &ModelProcedure), "answered") << "as a participant";
}

TEST(PeerAdmission, TheOpenProceduresAreThoseOfTheLogOnAndTheRoles) {
  for (uint16_t p = 0; p < 143; ++p) EXPECT_EQ(ProcedureOpenToEveryPeer(p), p >= 91 && p <= 99) << p;
  EXPECT_TRUE(IsThisMachinesAddress(0x7F000001u));
  EXPECT_TRUE(IsThisMachinesAddress(0x7F0A0B0Cu)) << "all of 127.0.0.0/8";
  EXPECT_FALSE(IsThisMachinesAddress(0xC0000201u)) << "192.0.2.1, a documentation address";
}

}  // namespace
