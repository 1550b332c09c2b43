// Stand-in until the span records are loaded: no object has any.
#include "Dspr/SpanRecords.h"

int CountSpanRecordsOfObject(uint32_t) { return 0; }
