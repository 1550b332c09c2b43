// A workstation's model interface server as a process of its own for the
// network tests: starts the server on its endpoint, prints "STARTED" and
// serves until it is killed or its standard input closes.
#include <unistd.h>

#include <cstdio>

#include "Net/ModelInterface.h"

int main() {
  if (RpcServerStart() != 0) return 3;
  std::printf("STARTED\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  _exit(0);
}
