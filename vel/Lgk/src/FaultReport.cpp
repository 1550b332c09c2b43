// The report of a fault event through the model interface.
#include "Lgk/FaultReport.h"

#include <exception>

#include "Lgk/FaultEvent.h"
#include "Net/ModelInterface.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/error.h"

bool FaultReportEvent(int32_t kind, int32_t fault) {
  // The event is the workstation user's, made now; it carries no text.
  FaultEventHead head{};
  head.kind = 2;
  head.gameTime = SimSecond();
  try {
    return model::rpcfaultReport(kind, fault, static_cast<int32_t>(sizeof head), reinterpret_cast<const char*>(&head),
                                 "") != 0;
  } catch (const std::exception& e) {
    LogError("Сообщение о неисправности %d: %s", static_cast<int>(fault), e.what());
    return false;
  }
}
