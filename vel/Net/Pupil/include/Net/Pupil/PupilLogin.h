#pragma once
// The participant log-on of a pupil's workstation (the login dialog in its
// pupil mode), as the connection dialog runs it.
#include <cstdint>
#include <functional>

namespace wl { class TWindow; }

// Runs the log-on modally over `parent`; `loggedOn` gets the participant id
// of a successful log-on. IDCANCEL when the pupil gave up.
int RunPupilLoginDialog(wl::TWindow* parent, const std::function<void(int32_t)>& loggedOn);
