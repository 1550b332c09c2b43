#include "qzlib/OrdEsr.h"

namespace {
const OE_t::Creator* g_creator = nullptr;
}

void SetOrdEsrCreator(const OE_t::Creator* creator) { g_creator = creator; }
const OE_t::Creator* OrdEsrCreator() { return g_creator; }
