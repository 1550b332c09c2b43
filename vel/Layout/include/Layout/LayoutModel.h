#pragma once
// What the loading pass calls of the physical layout and the control panels.
// They come with their own subsystem; until then there is no layout model.

// Builds the layout and panel element model from their description files.
void BuildLayoutModel();
// The layout description names a driver process's socket: the layout's
// channel is that link (it stands for the outside channel records that a
// layout over LocoNet needs).
bool LayoutDriverLinkDescribed();
