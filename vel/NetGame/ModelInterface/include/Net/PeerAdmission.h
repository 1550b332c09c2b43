#pragma once
// Which peers the model's remote-procedure server serves (the client filter
// that RpcServerStartOn installs).
//
// A peer is admitted when its address is this machine's (127.0.0.0/8 or an
// address of one of its interfaces: the teacher's own tools), or is held by
// a row of the client table or by a participant of the participant list.
// The log-on, role, game-state, log-off, event and refresh procedures are
// open to every peer: a pupil calls them before the server has a row of
// it. Every other call of a peer not admitted gets kFaultAccessDenied.
#include <cstdint>

// Procedures 91 to 99: the roles (91 to 93, 99), the game state (94), the
// log-off (95), the pupil's event (96), the current game (97) and the
// refresh of the roles (98).
bool ProcedureOpenToEveryPeer(uint16_t procedure);
// `address` in host byte order.
bool IsThisMachinesAddress(uint32_t address);
// Whether a row of the client table (from any row whose address is set) or
// a participant of the controller's list has that address (host order).
bool PeerKnownToTheGame(uint32_t address);
// The filter: the procedure is open to every peer, or the peer is this
// machine or known to the game. Reads the client table and the participant
// list under their own locks, not the model's.
bool AdmitModelPeer(uint32_t address, uint16_t procedure);
