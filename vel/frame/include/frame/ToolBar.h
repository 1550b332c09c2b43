#pragma once
// The main tool bar `CVelToolBar`. It comes with its own work; until then
// there is none and showing it says it is not available.
bool ToolBarVisible();
void ShowToolBar(bool show);
