/*
 * Holds the current model for the whole process, with an empty one as default.
 */
#include "Net/NetModel.h"

#include <atomic>

namespace {

EmptyNetModel g_none;
std::atomic<NetModel*> g_model{&g_none};

}  // namespace

NetModel& TheNetModel() { return *g_model.load(); }
// Null restores the empty model, so TheNetModel has an object to refer to. The caller keeps
// ownership.
void SetNetModel(NetModel* model) { g_model.store(model ? model : &g_none); }
