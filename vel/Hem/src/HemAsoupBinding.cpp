// The bindings of ASOUP threads to executed threads as threads are
// combined, cut and deleted.
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"

void THemGlobal::RebindAsoup(int32_t, uint16_t n, uint16_t o1, uint16_t o2) {
  for (int32_t i = 0; i < vASOUP.Count(); ++i) {
    HemThread* a = vASOUP.At(i);
    if (a->idBinded == 0 || (a->idBinded != o1 && a->idBinded != o2)) continue;
    a->idBinded = n;
    if (n == 0) a->flags_data &= ~uint32_t(TF_ASOUP_BINDED);
  }
}
