#include "engine/CommandRoad.h"

#include "Net/PeerExchange.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationStep.h"

namespace {

CommandSinkFn g_sink = nullptr;

}  // namespace

CommandSinkFn CommandSink() { return g_sink; }

void SetCommandSink(CommandSinkFn sink) {
  g_sink = sink;
  const bool model = sink == &SimExecuteCommand || sink == &PupilCommandSink || sink == &ServerCommandSink;
  SeGlobal().SetExchangeMode(SeGlobal().ExchangeMode(), model);
}
