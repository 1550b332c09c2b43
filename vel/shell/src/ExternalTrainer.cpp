/*
 * Reads the settings flag on each call and queries the layout hardware only when it is false.
 */
#include "shell/ExternalTrainer.h"

#include "Layout/LayoutHardware.h"
#include "qzlib/profile.h"

bool UartExternalTrainerActive() {
  return ProfileReadBool("настройка", "ЛК.ВнешнийТренажер", false) ||
         layout_hardware_kind(kLayoutQueryLayout) != 0 || layout_hardware_kind(kLayoutQueryPanel) != 0;
}
