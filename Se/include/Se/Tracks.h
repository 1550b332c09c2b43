#pragma once
// Track elements: the painted elements (o_spaint) with the track strips and
// their kinds, and the switches (o_ipaint <- o_switch). Each class's public
// constructor recognises: it copies the element and keeps OBJTYPE only
// when the class accepts it (ClassifyObject offers the element in turn).
#include "Se/Painted.h"
#include "Se/o_base.h"

SE_ELEMENT_CLASS(o_strip, o_spaint, OBJTYPE == 3);
SE_ELEMENT_CLASS(o_approach, o_strip, OBJTYPE == 1);
SE_ELEMENT_CLASS(o_bound, o_strip, OBJTYPE == 4);
SE_ELEMENT_CLASS(o_hole, o_strip, OBJTYPE == 5);
SE_ELEMENT_CLASS(o_fake, o_strip, OBJTYPE == 28);
SE_ELEMENT_BASE(o_ipaint, o_base);
SE_ELEMENT_CLASS(o_switch, o_ipaint, OBJTYPE == 2);
