// A workstation's model interface server as a process of its own for the
// network tests: starts the server on its endpoint, prints "STARTED" and
// serves until it is killed or its standard input closes. Each line "IMAGE"
// on its standard input is answered with the line of its model's digests
// (model_image.h), taken inside the model lock.
//
// With a folder (a copy of the built sample) as its argument it first loads
// the sample polygon's model from it; a second argument "server" makes it
// a teacher's server (exchange mode 3) with an empty client table, where no
// peer has rights on a station.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "engine/CommandRoad.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/ModelLock.h"
#include "model_image.h"
#include "qzlib/EventPro.h"
#include "sample_model.h"
#include "shell/ExchangeMode.h"

int main(int argc, char** argv) {
  if (argc > 1 && !LoadSampleModel(argv[1])) return 4;
  if (argc > 2 && std::string(argv[2]) == "server") SetExchangeMode(Exchange::Server);
  // The event protocol in the sample's folder, so that a command's events
  // show in the model's image.
  if (argc > 1 && EventPro::Instance().Open("events.pro", "test", 86400) != 0) return 5;
  // The road of a workstation whose model runs here, as the exchange mode's
  // choice gives it: pupils' road commands run on it.
  if (argc > 1) SetShellCommandRoad(CommandRoad(RoadMode::LocalModel, &SimExecuteCommand));
  // As the start-up installs it: pupils' road commands run on that road.
  if (RpcServerStart() != 0) return 3;
  std::printf("STARTED\n");
  std::fflush(stdout);
  std::string line;
  char c;
  while (read(0, &c, 1) > 0) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "IMAGE") {
      std::string image;
      {
        CNetFuncSync sync;
        if (sync.Open()) image = ModelImageLine();
      }
      std::printf("%s\n", image.c_str());
      std::fflush(stdout);
    }
    line.clear();
  }
  _exit(0);
}
