#pragma once
// The fault description language's reader, as the fault service's start
// calls it.
#include <filesystem>
#include <string>

class Heaven;

// Reads a description file: templates into the manager's template store
// (template mode) or faults into the manager; the count of its errors.
int FaultLanguageReader(const std::filesystem::path& file, Heaven* manager, bool templateMode,
                        const std::string& name);
