#pragma once
// The shunting work of a cargo yard: the operator's selection of wagons
// becomes a plan of steps per front (collection from a front to the exhibit
// track, delivery from the exhibit track to a front), played in game time
// at 180 s a step from the periodic task queue; pause, continue and cancel.
// Model side, under the model lock, on the workstation that owns the model.
#include <cstdint>
#include <vector>

#include "TrnYards/ShipYard.h"

// Seconds one plan step takes.
inline constexpr int32_t kPlanStepSeconds = 180;

// Which wagons a selection is about: 1 those on the fronts (collection),
// 2 those on the exhibit tracks (delivery), 0 both.
enum PlanSideKind : int32_t { kSideBoth = 0, kSideFronts = 1, kSideExhibit = 2 };

// ---- The plan itself
// Appends a step of that kind under the front (an empty list adds nothing).
void AddPlanStep(WorkPlan& plan, int32_t front, int32_t kind, const std::vector<int32_t>& units);
// Every step of `from` appended to `into`, in front order.
void MergePlan(WorkPlan& into, const WorkPlan& from);
// The first entry: its number of steps (0: empty plan), front and units.
int32_t PlanFirstEntry(const WorkPlan& plan, int32_t* front, std::vector<int32_t>* units);
// The same, and the entry leaves the plan.
int32_t PopPlanEntry(WorkPlan& plan, int32_t* front, std::vector<int32_t>* units);
// Steps of one front's entry; of the whole plan for front -1.
int32_t CountPlanSteps(const WorkPlan& plan, int32_t front);
// Units of every step; of one front's entry unless front is -1.
std::vector<int32_t> PlanWagons(const WorkPlan& plan, int32_t front);

// ---- The yard's work
// True when every key is a wagon of a pseudo-consist of the yard, none
// twice, and they are no more than the yard's wagons.
bool SelectionBelongsToYard(TDescrShipYard& yard, const std::vector<int32_t>& selection);
// The steps of the wagons that are already marked, grouped by owner in
// position order (the restore of a saved game uses it too); false when a
// wagon stands on no track of the yard or its target is no front.
bool BuildPlan(TDescrShipYard& yard, const std::vector<int32_t>& units, WorkPlan& plan);
// Plans the selection of one side: steps x 180 s, 0 when it cannot be
// planned (a wagon no front admits, a track over its capacity, a key that
// is no wagon of the yard).
int32_t PlanSide(TDescrShipYard& yard, const std::vector<int32_t>& selection, int32_t side);
// Plans both sides and starts the work; false when nothing was planned.
bool StartWork(TDescrShipYard& yard, const std::vector<int32_t>& selection);
// The timed end of the work at the first front of the plan.
void CompleteFrontWork(TDescrShipYard& yard);
void PauseWork(TDescrShipYard& yard);
void ContinueWork(TDescrShipYard& yard);
void CancelWork(TDescrShipYard& yard);
// Seconds still to go for a front of the plan (after PauseWork for the
// first one); 0 for a front not in the plan.
int32_t FrontWorkTime(TDescrShipYard& yard, int32_t front);
// The front whose work runs (its wagons carry mark 2), or 0.
int32_t WorkingFront(TDescrShipYard& yard);
// Mode 3: the plan's units become the work wagons; 4: they are taken and
// cleared; 6: a copy; other modes: none.
std::vector<int32_t> WorkWagonList(TDescrShipYard& yard, int32_t mode);
// Every unit of the first entry gets mark 2 and that operation time.
void ScheduleWagons(TDescrShipYard& yard, int32_t time);
// Whether the yard's CompleteFrontWork task is queued.
bool FrontWorkPending(const TDescrShipYard& yard);
// Queues the yard's CompleteFrontWork after that many seconds (replacing
// a queued one).
void QueueFrontWork(TDescrShipYard& yard, int32_t seconds);
