// A workstation's model interface server as a process of its own for the
// network tests: starts the server on its endpoint, prints "STARTED" and
// serves until it is killed or its standard input closes.
//
// With a folder (a copy of the built sample) as its argument it first loads
// the sample polygon's model from it.
#include <unistd.h>

#include <cstdio>

#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "sample_model.h"

int main(int argc, char** argv) {
  if (argc > 1 && !LoadSampleModel(argv[1])) return 4;
  if (RpcServerStart() != 0) return 3;
  std::printf("STARTED\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  _exit(0);
}
