#include "Lgk/FaultService.h"

#include "Lgk/FaultLanguage.h"
#include "Lgk/FaultManager.h"
#include "qzlib/trace.h"

void StartFaultService(IUnknown* reports) {
  FaultManagerFacade* facade = StartGameFaultManager(reports);
  Heaven& heaven = facade->Manager();
  const int errors = FaultLanguageReader("templates.txt", &heaven, true, "");
  if (errors != 0) DebugTrace().PrintFmt("Шаблоны неисправностей: ошибок %d", errors);
  heaven.CheckRequiredTemplates();
}
