#pragma once
// The start-up pass that turns the one-bit masks of the elements' picture
// pieces into outline polygons, so that the pieces zoom as the vector icons
// do. Each piece keeps its header (ends, size, offset); its data become one
// polygon record (Se/composition/VectorIcon.h) relative to the element's anchor
// cell corner, and the header's length the record's size.
#include "recstore/schema.h"

// Vectorises the pieces of one element's own picture. A piece that cannot
// be traced (no set pixel, or an outline not to be walked at either scale)
// keeps its mask, which draws as well, and is logged; so is a picture
// another element takes as its twin, which is left as it is. False when
// nothing was rewritten.
bool VectoriseObjectPictures(recstore::DbAddr element);
// Every element with a picture, in store order, with the start-up progress
// window's line when it exists.
void VectoriseComposition();
