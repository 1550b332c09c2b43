#pragma once
// The train-category settings of the train graph: the path of the category
// file kept in the registry, the check of a new path by reloading the
// categories, and the named schemes of priority trains.
//
// Registry (machine part): "Software\Ambrin\Vel\Paths", value
// "КатегорииПоездов" (string, at most 260 bytes used): the category file.
// Schemes: "SoftWare\Ambrin\Vel\Profiles\PriorityTrains", one sub-key per
// scheme named by the scheme's name, each with the value "КатегорииПоездов"
// (the scheme's category file). Keys are only opened, never created: they
// come from the installation.
#include <string>

#include "wl/types.h"

class THemGlobal;

inline constexpr const char* kCategoryPathsKey = "Software\\Ambrin\\Vel\\Paths";
inline constexpr const char* kPriorityTrainsKey = "SoftWare\\Ambrin\\Vel\\Profiles\\PriorityTrains";
inline constexpr const char* kCategoryFileValue = "КатегорииПоездов";
inline constexpr size_t kCategoryPathMax = 260;

// The category file path as the registry holds it; empty when the key or
// the value is missing. Dialogs show it in their path field.
std::string CategoryPathSetting();

// The category dialog's file check: the file exists, or it can be created
// (its folder exists and a new file there can be made and is removed again).
bool CategoryFileUsable(const std::string& path);

// The OK of the category dialog. When `changed` and the operator confirms
// the question kTextCategoryPathConfirm (Yes/No, top-most, over `owner`),
// `newPath` is written to the registry and `graph` reloads its categories;
// a path the graph cannot load is rolled back (the old value written back,
// the categories reloaded) and the box kTextCategoryPathNotLoaded shows. True when the new path was kept; the dialog closes as
// cancelled in every case, which is its caller's part.
bool AcceptCategoryPath(wl::THandle owner, bool changed, const std::string& newPath, THemGlobal& graph);

// Whether `name` may name a scheme: after its trailing white space is cut it
// is not empty and holds no key separator ('\' or '/'), so that it names one
// sub-key of the schemes key and nothing beside or below it. `cut` receives
// the cut name.
bool SchemeNameUsable(const std::string& name, std::string* cut = nullptr);

// Saves a priority-train scheme under `name` with the category file `path`
// (the dialog's path field). A name that is not usable saves nothing
// (false). A scheme of that name already listed asks kTextSchemeNameTaken
// (caption kTextPrioritySchemesCaption, Yes/No, top-most): any answer but
// Yes ends with false. A path that
// fails CategoryFileUsable ends with false. Otherwise the scheme's sub-key
// is opened and its value set: true. A scheme whose sub-key the
// installation did not create is not made: nothing is written and the
// result is still true.
bool SavePriorityScheme(wl::THandle owner, const std::string& name, const std::string& path);
