#pragma once
// The whole COM layer for a component's interface header or a client.
#include "com/base.h"
#include "com/bstr.h"
#include "com/connection_points.h"
#include "com/object.h"
#include "com/runtime.h"
