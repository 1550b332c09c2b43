/*
 * Keeps one process-wide mode in an atomic; it reads Field until set.
 */
#include "qzlib/Exchange.h"

#include <atomic>

namespace {
std::atomic<Exchange> g_exchangeMode{Exchange::Field};
}  // namespace

Exchange ExchangeMode() { return g_exchangeMode.load(); }
void SetExchangeMode(Exchange mode) { g_exchangeMode.store(mode); }
