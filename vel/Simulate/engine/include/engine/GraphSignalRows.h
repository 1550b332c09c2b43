#pragma once
// The train-graph peer signals that change the model, as rows of the
// command road: a received signal of such a kind is an OperatorCommand of
// kind GraphSignal whose caller is the channel it came from. The road first
// checks that the sender is the linked peer at its address with the role
// its row asks for on a station the signal names, and only then runs the
// row's dry run or its handler. The train graph registers its rows once at
// its start-up (HemNetInstallGraphLink); a kind without a row is no model
// change of the road's.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Net/NxConn.h"
#include "engine/RoadCaller.h"

enum class GraphSignalRights : uint8_t {
  // Any channel of the peer exchange (the access-code list, by which a
  // channel states its stations and becomes a peer of the link).
  AnyChannel,
  // A peer of the link (it sent its access list or its request mask).
  LinkedPeer,
  // A peer of the link whose access list gives it one of `roleBits` on a
  // station the signal names. A signal that names no station is refused,
  // unless the row lets such a signal (a train's warning) come from any
  // peer of the link.
  GovernsStation,
};

struct GraphSignalRow {
  int32_t kind = 0;
  std::string_view handler;
  GraphSignalRights rights = GraphSignalRights::GovernsStation;
  int32_t roleBits = 0;
  bool noStationNeedsLinkOnly = false;
  // The stations the signal acts on (0 and repeats allowed).
  std::vector<int32_t> (*stations)(const std::vector<uint8_t>& signal) = nullptr;
  // The dry run: whether the handler would change anything now; it changes
  // nothing.
  bool (*wouldAct)(const std::vector<uint8_t>& signal) = nullptr;
  void (*act)(std::vector<uint8_t>& signal) = nullptr;
};

// Replaces the table (the rows are code, the same for every game).
void SetGraphSignalRows(std::span<const GraphSignalRow> rows);
const GraphSignalRow* GraphSignalRowOf(int32_t kind);

// A channel of the peer exchange as the road's caller and back (the
// caller's dotted address and port in host order).
RoadCaller GraphPeerCaller(const Nx_ChanId_t& channel);
Nx_ChanId_t GraphPeerChannel(const RoadCaller& caller);
