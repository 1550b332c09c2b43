#pragma once
// What the loading pass calls of the physical layout and the control panels.
// They come with their own subsystem; until then there is no layout model.

// Builds the layout and panel element model from their description files.
void BuildLayoutModel();
// The layout has its channel: a LocoNet channel of the channel set, a
// driver process's socket named by the layout description, or (a Modbus
// layout) the controller.
bool LayoutDriverLinkDescribed();
