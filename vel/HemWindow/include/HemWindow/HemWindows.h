#pragma once
// What the shell calls of the train graph's windows and dialogs. They come
// with their own subsystem; until then each dialog says it is not
// available.
#include <cstdint>

struct ShellFacts;

namespace wl { class TWindow; }

// The layout window `THemLayoutGraph` on `HEM_global`, or none while one
// exists; the caller makes it an MDI child's client.
// The layout of the train-graph window; `rememberedScale` (pixels per
// minute, 0 none) is the scale its window state kept from the last close.
wl::TWindow* NewTrainGraphLayout(int32_t rememberedScale = 0);
// A jump of the game clock that a received time makes (Net's
// TimeSyncApply) keeps the graph window's current-time cursor in view; the
// start-up connects it once.
void ConnectTrainGraphToTimeSync();
// The graph window's thread count in the program's trace (the end of an
// unattended run reports it).
void TraceTrainGraphWindow();
// `THemProperties` with its pages, opened at `startPage`. The display and
// calculation pages (0 and 1) open only while the graph layout is open.
void RunGraphProperties(wl::TWindow* parent, int startPage, const ShellFacts& facts);
// The colour and font dialog, on the printer's themes while a print preview
// is open.
void RunHemColorFontDlg(wl::TWindow* parent, bool printer);
void RunRecalcSpeedList(wl::TWindow* parent);
void RunHemTabsEditorDlg(wl::TWindow* parent);
void RunIndividualAccountList(wl::TWindow* parent);
// The indicator settings dialog `TPEGroupsDlg`; 901 when accepted.
int RunPEGroupsDlg(wl::TWindow* parent);
void RunPriorCategories(wl::TWindow* parent);
void HemUndoLast();
bool HemEditClosed();
bool HemUndoStorePresent();
// Panes of the layout window and the special view of the graph window.
void HemLayoutShowEditPane(bool show);
void HemLayoutShowAccountPane(bool show);
// The running-time indicator panel beside the graph, shown or hidden.
void HemLayoutShowIndicatorPanel(bool show);
void HemGraphDropSpecialView();
void HemGraphCloseAuxWindow();
// Warnings of kind 1 or 2 through the graph window's file dialogs.
void HemGraphExportWarnings(int kind);
void HemGraphImportWarnings(int kind);
// Ends the warnings of the selection (1 the speed warnings and marks, 2 the
// possession windows), HemWindow/HemWarningsFile.h.
void HemClearWarnings(int kind);
