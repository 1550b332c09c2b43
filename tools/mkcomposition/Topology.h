#pragma once
// The topology part of a polygon description: the statements of its own
// description file compiled into the text of "topology.stn".
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// One statement: where it stands ("file:line") and its words.
struct TopologyStatement {
  std::string where;
  std::vector<std::string> words;
};

// A statement that cannot be compiled: where it stands and what is wrong.
struct TopologyDescriptionError : std::runtime_error {
  TopologyDescriptionError(std::string at, const std::string& what) : std::runtime_error(what), where(std::move(at)) {}
  std::string where;
};

// The file's text. A station is written by its code or by the name (UTF-8)
// of a station of the polygon, which stands for that station's ESR code.
std::string CompileTopology(const std::vector<TopologyStatement>& statements,
                            const std::map<std::string, int32_t>& stationCodes);
// Reads the written file back with the program's own reader; the reader's
// message when it refuses it, else empty.
std::string CheckTopologyWithReader(const std::string& path);
