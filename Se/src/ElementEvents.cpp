/*
 * Holds one shared pointer to the element events; SetElementEvents must install it before
 * TheElementEvents is called.
 */
#include "Se/ElementEvents.h"

#include "qzlib/error.h"

namespace {

ElementEvents* g_events = nullptr;

}  // namespace

void SetElementEvents(ElementEvents* events) { g_events = events; }

bool ElementEventsInstalled() { return g_events != nullptr; }

ElementEvents& TheElementEvents() {
  if (g_events == nullptr) SystemFailureAt("A", "ElementEvents", 1);
  return *g_events;
}
