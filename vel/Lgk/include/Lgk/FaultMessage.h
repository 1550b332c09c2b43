#pragma once
// The message dialog of one fault protocol entry, opened modeless from the
// protocol's lists. It comes with the crew's message dialog; until then it
// says it is not available.
#include <cstdint>

namespace wl { class TWindow; }

void ShowFaultEntryMessage(wl::TWindow* parent, int32_t faultKey, int32_t eventNumber);
