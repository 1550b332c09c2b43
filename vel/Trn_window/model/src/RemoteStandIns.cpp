// Stand-ins of the model interface's routines of this subsystem
// (freight points, cargo yards and access roads):
// until the subsystem is built each answers its "none" result (0, or the
// value the interface gives for an unknown object), clears its out values
// and changes nothing else.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>

int32_t rpcshipGetFrontTextSize(const char*, int32_t, int32_t* out3) {
  *out3 = 0;
  return 0;
}
int32_t rpcshipGetFrontTexts(const char*, int32_t, int32_t* out3, int32_t* out4, int32_t, char*, int32_t, char*) {
  *out3 = 0; *out4 = 0;
  return 0;
}
int32_t rpcshipOut(const char*) { return 0; }
