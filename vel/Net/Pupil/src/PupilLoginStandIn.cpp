// Until the participant login dialog comes: the log-on says that it is not
// available, and the pupil cannot log on (the start-up ends).
#include "Net/Pupil/PupilLogin.h"

#include "wl/msgbox.h"
#include "wl/notavailable.h"

int RunPupilLoginDialog(wl::TWindow*, const std::function<void(int32_t)>&) {
  ShowNotAvailableYet("AuthenticationDialog");
  return wl::IDCANCEL;
}
