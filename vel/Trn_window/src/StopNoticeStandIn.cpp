// Stand-in until the freight code's tests of the units and signals of an
// approach notice are built: no unit passes, so the record stays empty and
// no notice is shown.
#include "Trn_window/StopNotice.h"

void StopNoticeRecord::Build(uint32_t, uint32_t) { *this = StopNoticeRecord{}; }
void OpenSpanEntranceNotice(const StopNoticeRecord&) {}
