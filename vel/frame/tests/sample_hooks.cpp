// The hooks that the sample fixture of the element model's tests
// (Se/tests/sample_fixture.h) installs in the tests of the layers above it:
// the program's own, as its start-up installs them.
#include "frame/ModelHooks.h"

void InstallSampleHooks() { InstallModelHooks(); }
