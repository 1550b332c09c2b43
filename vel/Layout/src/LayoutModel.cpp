#include "Layout/LayoutModel.h"

void BuildLayoutModel() {}
