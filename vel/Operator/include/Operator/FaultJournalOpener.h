#pragma once
// The operator windows' opener of the DU-46 journal: one journal window in
// the program, shared with the fault windows' own opener
// (Lgk/JournalDU46.h). A further request re-targets the open window to the
// new fault; once the user closed it the next request opens a new one with
// the new request's parent. GUI thread only.
#include <cstdint>

namespace wl { class TWindow; }

void OpenJournalDU46(int32_t fault, wl::TWindow* parent);
