#include "Hem/HemLoading.h"

void HemReadSettings(int32_t) {}

void HemApplyRestoredWarnings(int32_t) {}
