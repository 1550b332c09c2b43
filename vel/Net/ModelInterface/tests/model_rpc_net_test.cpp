// The model interface between two processes on loopback, in a network
// namespace of the test's own (its endpoint is the fixed port 1254).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "raw_connection.h"
#include "server_process.h"

namespace {

// Each test gets a server process of its own and a fresh client binding. The binding belongs to
// the whole test process, not to the fixture object, so TearDown drops it before the next test.
class ModelRpc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    // The server prints STARTED after its own start has succeeded, so the bind that follows does
    // not race with it.
    ASSERT_EQ(server_.Start({MODEL_TEST_SERVER}), "STARTED");
    ASSERT_EQ(RpcClientBind("127.0.0.1"), 0);
    ASSERT_TRUE(RpcClientBound());
  }
  void TearDown() override { RpcClientUnbind(); }

  ServerProcess server_;
};

TEST_F(ModelRpc, TheBindCachesTheServersAddress) {
  EXPECT_EQ(RpcServerAddress(), htonl(INADDR_LOOPBACK));
}

// Each case calls one procedure through the stub and the local routine with
// the same arguments and gives both results with their out parameters.
struct Both {
  const char* what;
  // Gives the return value first and the out parameters after it, so that one vector comparison
  // covers both.
  std::function<std::vector<int32_t>(bool remote)> call;
};

TEST_F(ModelRpc, TheStubsAnswerWhatTheLocalRoutinesGive) {
  // The size goes in and out through n, and the returned n shows the handshake's answer. The
  // buffer holds 944 bytes, the largest size among the cases; its contents are not compared.
  auto peRecord = [](int32_t size) {
    return [size](bool remote) {
      int32_t n = size;
      std::array<char, 944> buffer{};
      const int32_t r = remote ? rpcclient::rpcgetPeRecord(7, &n, buffer.data(), "")
                               : rpcgetPeRecord(7, &n, buffer.data(), "");
      return std::vector<int32_t>{r, n};
    };
  };
  const Both cases[] = {
      // The size handshake of a unit's copy.
      {"unit copy, size 204", peRecord(204)},
      {"unit copy, size 191", peRecord(191)},
      {"unit copy, size 944", peRecord(944)},
      {"unit copy, size 0", peRecord(0)},
      {"unit copy, size 17", peRecord(17)},
      {"record read",
       [](bool remote) {
         std::array<char, 191> record{};
         const auto fn = remote ? rpcclient::rpcdbReadRecord : rpcdbReadRecord;
         // A braced list is evaluated from left to right, so record[0] is read after the call. The
         // cases below rely on the same order for their out parameters.
         return std::vector<int32_t>{fn(12, 191, record.data()), record[0]};
       }},
      {"red cap set",
       [](bool remote) {
         // Starts at 5, so that a result written as 0 or 1 can be told from an untouched one.
         int32_t result = 5;
         const auto fn = remote ? rpcclient::rpcsetRedCap : rpcsetRedCap;
         return std::vector<int32_t>{fn("Н1", 1, &result), result};
       }},
      {"red cap list",
       [](bool remote) {
         int32_t n = 8;
         char list[8] = {};
         const auto fn = remote ? rpcclient::rpcgetRedCapList : rpcgetRedCapList;
         return std::vector<int32_t>{fn(1, &n, list), n};
       }},
      {"uncouple an unknown unit", [](bool remote) {
         return std::vector<int32_t>{remote ? rpcclient::rpcuncouplePe(99, 1, 0) : rpcuncouplePe(99, 1, 0)};
       }},
      {"fault of an object without one",
       [](bool remote) { return std::vector<int32_t>{remote ? rpcclient::rpcfaultCheckPe(3) : rpcfaultCheckPe(3)}; }},
      {"log off without the participant manager",
       [](bool remote) {
         const char address[4] = {127, 0, 0, 1};
         const auto fn = remote ? rpcclient::rpclogoffPupil : rpclogoffPupil;
         return std::vector<int32_t>{fn(0, 4, address)};
       }},
      {"module tree",
       [](bool remote) {
         int32_t n = 3;
         ModuleTreeItem items[3] = {};
         const auto fn = remote ? rpcclient::rpcgetModuleTree : rpcgetModuleTree;
         return std::vector<int32_t>{fn(&n, items, "x"), n, items[2].value};
       }},
      {"roles",
       [](bool remote) {
         int32_t n = 2;
         tagGameRole roles[2] = {};
         const auto fn = remote ? rpcclient::rpcgetAvailableRoles : rpcgetAvailableRoles;
         return std::vector<int32_t>{fn(&n, roles, 0), n};
       }},
  };
  // The stub's call runs in the server process and the local one in this process, so setting the
  // red cap touches two separate models and neither call sees the other's effect.
  for (const Both& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(true), c.call(false));
  }
  // The handshake itself.
  int32_t size = 204;
  char buffer[8];
  EXPECT_EQ(rpcclient::rpcgetPeRecord(1, &size, buffer, ""), 1);
  EXPECT_EQ(size, 0);
}

TEST_F(ModelRpc, TheServersSettingsAreNotReadForACaller) {
  char value[64];
  // Filled with x so that an untouched buffer would show: the caller must get 64 zero bytes,
  // though the local routine writes none.
  std::memset(value, 'x', sizeof value);
  EXPECT_EQ(rpcclient::rpcgetServerProfileString("БазаДанных", "Пароль", sizeof value, value), 0);
  EXPECT_EQ(std::string(value, sizeof value), std::string(sizeof value, '\0'));
}

std::string ModelCall(uint16_t procedure, const std::string& payload) {
  return rpc::WriteFrame(rpc::FrameKind::Call, ModelInterfaceId(), procedure, 9, payload);
}

TEST_F(ModelRpc, BadCallsGetAFaultAndAnotherClientIsStillServed) {
  rpc::InterfaceId version2 = ModelInterfaceId();
  // Only the major version differs. The payload has the right shape for procedure 9, so the fault
  // must come from the version.
  version2.major = 2;
  // Procedure 9 takes three 32-bit values, so the truncated body has 8 of its 12 bytes. In the
  // count case 191 bytes are announced and 3 follow.
  struct Case {
    const char* what;
    std::string frame;
    uint32_t fault;
  } cases[] = {
      {"procedure 143", ModelCall(143, ""), rpc::kFaultProcedureRange},
      {"truncated body", ModelCall(9, U32(1) + U32(2)), rpc::kFaultBadStubData},
      {"count above the bytes sent", ModelCall(103, U32(5) + U32(191) + U32(191) + "abc"), rpc::kFaultBadStubData},
      {"string without a NUL", ModelCall(36, U32(3) + "abc"), rpc::kFaultBadStubData},
      {"size of 2^31", ModelCall(104, U32(5) + U32(0x80000000u)), rpc::kFaultBadStubData},
      {"wrong version", rpc::WriteFrame(rpc::FrameKind::Call, version2, 9, 9, U32(1) + U32(2) + U32(3)),
       rpc::kFaultUnknownInterface},
  };
  // Stays open through the loop: a faulted call must cost its own connection and leave this one
  // working.
  RawConnection other(kModelEndpoint);
  ASSERT_TRUE(other.Connected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FaultThenClose(kModelEndpoint, c.frame), c.fault);

    // Procedure 9 for an unknown unit answers 1.
    EXPECT_EQ(ReplyPayload(other, ModelCall(9, U32(99) + U32(1) + U32(0))), U32(1));
  }
}

TEST_F(ModelRpc, AStubWithoutABindingFailsInTheRuntime) {
  // The server is still running, so the error has to come from the missing binding and not from
  // the network.
  RpcClientUnbind();
  EXPECT_FALSE(RpcClientBound());
  try {
    rpcclient::rpcgetSignalState(1);
    FAIL();
  } catch (const rpc::CallError& e) {
    EXPECT_EQ(e.Status(), rpc::CallStatus::InvalidBinding);
  }
}

TEST_F(ModelRpc, AStoppedServerIsACallFailureAndARestartedOneIsServedAfterANewBind) {
  server_.Kill();
  try {
    rpcclient::rpcgetSignalState(1);
    FAIL();
  } catch (const rpc::CallError& e) {
    // Which of the two comes depends on whether the loss is met while connecting or on a
    // connection already open.
    EXPECT_TRUE(e.Status() == rpc::CallStatus::ConnectFailed || e.Status() == rpc::CallStatus::ConnectionLost);
  }
  ASSERT_EQ(server_.Start({MODEL_TEST_SERVER}), "STARTED");
  RpcClientUnbind();
  ASSERT_EQ(RpcClientBind("127.0.0.1"), 0);
  EXPECT_EQ(rpcclient::rpcuncouplePe(99, 1, 0), 1);
}

}  // namespace
