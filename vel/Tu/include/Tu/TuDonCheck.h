#pragma once
// The route check before a telecontrol command (option 25): a command that
// names a route object asks the interlocking whether that route can be set
// now, and when it is blocked the operator decides in a yes/no box whether
// the command still goes out. It runs for both telecontrol kinds.
#include <cstdint>

#include "Tu/TuSystem.h"

class CommandRoad;

// 1 the route can be set, 2 or 4 blocked (the conflicting object, when one
// is known, in `conflicting`), 8 no route object. A cancellation (`cancel`)
// is never blocked. The check is the road's dry run of a route check
// (the teacher's server's on a pupil): it changes nothing in the model.
int CheckRouteRequest(CommandRoad& road, uint32_t route, int32_t station, bool cancel, uint32_t& conflicting);

// 1 send, 0 do not send.
int DonCommandCheck(CommandRoad& road, const TuSystem& system, const TuCommand& record, int32_t station,
                    bool cancel);

// The box of a blocked route: 1 when the operator answers yes. A route
// whose conflict is a locked route (nature 8) is only reported, with 0.
int ConfirmDonCommand(const TuSystem& system, int32_t station, int result, uint32_t conflicting,
                      const TuCommand& record);
