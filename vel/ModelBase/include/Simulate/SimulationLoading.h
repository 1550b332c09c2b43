#pragma once
// What the loading pass calls of the simulation engine. It comes with its
// own subsystem; until then there is nothing to simulate, and each call
// returns at once.

// The simulation loading step, on a workstation that simulates or applies a
// server's model: points the object-state accessor at the model memory;
// with the simulation step only (`simulationStep`) binds the model memory of
// the station objects, runs one cycle step, reloads the warnings from their
// log, sets up the block sets of the hauls unless this is a client-settings
// start, initialises the simulation objects and loads the hump yard and the
// teacher's scenario inputs.
void SimulationLoadingStep(bool simulationStep);

// Creates the simulation's 40-byte command record when it does not exist
// (zeroed) and initialises the simulation: `localExchange` when the exchange
// mode is 0, `layoutOrPanel` when a physical layout or a control panel is
// connected.
void InitSimulation(bool localExchange, bool layoutOrPanel);

// With the simulation step: loads the depots and sidings.
void LoadDepotsAndSidings();

// With the simulation step, after the depots and sidings: the control-panel
// extension table of the composition, the lesson's initial movement, unless saved data are restored instead, then the
// observers propagate the occupancy of the units already due.
void LoadInitialMovementState();
