// Stand-ins of the model interface's routines of this subsystem
// (the record store's records and sets):
// until the subsystem is built each answers its "none" result (0, or the
// value the interface gives for an unknown object), clears its out values
// and changes nothing else.
// The signatures are those of the interface's table (Net/ModelInterface.h).
#include <cstdint>

int32_t rpcgetDbField(int32_t, int32_t) { return 0; }
int32_t rpcgetDbShortRecord(int32_t, int32_t*, char*) { return 0; }
int32_t rpcgetDbPeRecord(int32_t, int32_t, char*) { return 0; }
int32_t rpcgetDbSetMembers(int32_t, int32_t*, char*, int32_t* out4) {
  *out4 = 0;
  return 0;
}
int32_t rpcgetPeList(int32_t*, char*, int32_t* out3, char) {
  *out3 = 0;
  return 0;
}
int32_t rpcdbWriteRecord(int32_t, int32_t, const char*) { return 0; }
int32_t rpcdbReadRecord(int32_t, int32_t, char*) { return 0; }
int32_t rpcdbNewRecord(int32_t* out1, int32_t, int32_t, const char*) {
  *out1 = 0;
  return 0;
}
int32_t rpcgetDbSetRecords(int32_t, int32_t, int32_t, int32_t* out4, char*) {
  *out4 = 0;
  return 0;
}
int32_t rpcgetDbSetShortRecords(int32_t, int32_t* out2, int32_t, int32_t* out4, char*) {
  *out2 = 0; *out4 = 0;
  return 0;
}
int32_t rpcdbConnectToSet(int32_t, int32_t* out2) {
  *out2 = 0;
  return 0;
}
