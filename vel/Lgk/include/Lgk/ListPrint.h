#pragma once
// The printing of a list window through the list-printing component.
#include "wl/window.h"

// Prints the first `columns` columns of a report list view with its
// headings, the title above and the caption below (1251 texts, either may
// be empty), on a printer the operator picks. When the component cannot be
// created or fails, the error window shows the language pack's text.
void PrintListWindow(wl::TWindow& list, int columns, const char* title, const char* caption);
