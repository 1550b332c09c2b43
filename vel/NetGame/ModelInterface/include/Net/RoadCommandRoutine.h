#pragma once
// Procedure 143's road: the game's command road, which lies above the model
// interface. The start-up installs it once; until then a pupil's road
// command is refused.
class CommandRoad;

using RoadOfPeersFn = CommandRoad& (*)();
void SetRoadOfPeers(RoadOfPeersFn road);
