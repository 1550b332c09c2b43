#pragma once
// The command-window panels in the logic files: the panels of the five
// general-call telecontrol windows, as they are loaded, written into the
// "WinCommand" collection of each station's logic file in the linker's
// output folder (the station's name + ".oec"; haul files are not touched).
#include <filesystem>

class LinkerPolygon;
struct TuSystem;

// A file that cannot be read is skipped; a ParseError "Ошибка сохранения
// файла "<path>"" when one cannot be written (the files before it stay
// written).
void WriteCommandPanels(const std::filesystem::path& folder, const TuSystem& telecontrol,
                        const LinkerPolygon& polygon);
