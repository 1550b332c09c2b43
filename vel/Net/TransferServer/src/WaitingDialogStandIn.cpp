// Until the pupil's start-up and its waiting dialog come: the teacher's
// wait for the workstations ends at once, as if every one had come.
#include "Net/TransferServer/TeacherTransfer.h"

#include "qzlib/error.h"

bool RunWaitingDialog() {
  LogError("Ожидание рабочих мест ещё не доступно: запуск продолжается без ожидания");
  return true;
}
