#pragma once
// The server and the client binding of the model's remote-procedure
// interface (the procedures: Net/ModelInterface.h): the teacher's server
// serves the table, a pupil's workstation binds to it.
#include <cstddef>
#include <cstdint>

#include "Net/ModelInterface.h"
#include "rpc/Server.h"

// The server's dispatch table of the interface.
const rpc::Interface& ModelInterface();
// The endpoint: TCP port 1254.
constexpr uint16_t kModelEndpoint = 1254;
// Concurrent calls served at once.
constexpr unsigned kModelMaxCalls = 30;
// The result of a start or bind that failed after its box.
constexpr int32_t kRpcAborted = static_cast<int32_t>(0x80004004u);
// A connection on which the server waits for its peer this long is closed
// (ShellSettings::RpcIdleSeconds, [настройка] "RPC_Молчание_с").
constexpr uint32_t kRpcIdleSecondsDefault = 300;

// Starts the server: 5 tries 100 ms apart to take the endpoint, then
// "Программа уже запущена!" in the error window and the end of the
// process with code 0 (an unattended run ends with the reason and
// kNotStartedStatus instead). 0 when it serves, kRpcAborted after the
// failure box. `bufferLimit` caps the bytes held for all connections
// together (0 keeps the server's default); a connection silent for
// `idleSeconds` (0: kRpcIdleSecondsDefault) is closed, and one address holds
// at most rpc::kRpcMaxConnectionsPerAddress connections. The server serves
// the peers that AdmitModelPeer admits (Net/PeerAdmission.h): it installs
// that filter (SetRpcClientFilter) before it listens.
int32_t RpcServerStart(size_t bufferLimit = 0, uint32_t idleSeconds = kRpcIdleSecondsDefault);
// The same on one IPv4 address (host byte order) and port only: a
// stand-alone workstation that its settings open to workstation tools
// (ShellSettings::LocalRpcEndpoint) serves there, the loopback unless they
// name another address.
int32_t RpcServerStartOn(uint32_t address, uint16_t port, size_t bufferLimit = 0,
                         uint32_t idleSeconds = kRpcIdleSecondsDefault);
bool RpcServerStarted();
// At the process's shut-down, once the model is closed
// (ModelLock::ReleaseOwned) and before the game's state goes: every later
// call is answered at once, as the routines that answer at once are,
// without its routine (the server goes on listening, so a pupil that logs
// off just then is answered, not cut off), and the calls already in a
// routine are waited for, up to `waitMs`. True when none was left.
bool RpcServerClose(uint32_t waitMs);

// Binds the client to the server at `address` (host name or dotted IPv4
// address): caches the server's address on the first call, names the
// endpoint. 0, or kRpcAborted after the failure box.
int32_t RpcClientBind(const char* address);
// Frees the binding when bound.
void RpcClientUnbind();
bool RpcClientBound();

// The teacher's server's IPv4 address on a pupil's workstation, network
// byte order; 0 until known. Set from the command line's "srv" when given,
// else by the first RpcClientBind.
uint32_t RpcServerAddress();
void SetRpcServerAddress(uint32_t address);

// Calls that the filter refuses (by the caller's address, host byte order,
// and the procedure) get the fault kFaultAccessDenied. The server's start
// installs AdmitModelPeer; none serves every caller.
void SetRpcClientFilter(rpc::PeerFilter filter);
