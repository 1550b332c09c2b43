// Stand-ins until the layout binding of track sections is built: no layout
// element divides a section into pieces, and a bound state goes nowhere.
#include "Layout/LayoutBinding.h"

void LayoutBinding::SetState(int32_t) const {}
void LayoutBinding::Release() const {}
bool LayoutSectionElement(int32_t, LayoutSectionPieceList&) { return false; }
std::string LayoutPieceText(int32_t, uint32_t, int32_t) { return {}; }
