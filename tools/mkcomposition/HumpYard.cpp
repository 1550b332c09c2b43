// The hump-yard description (format in README.md) into "hill_def.qzm", the
// file the program's hump-yard reader takes (vel/Simulate/interlocking).
#include "HumpYard.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/codepage.h"

namespace {

using Error = TopologyDescriptionError;

std::string To1251(const TopologyStatement& s, const std::string& utf8) {
  const std::string text = plat::FromUtf8(utf8);
  if (plat::ToUtf8(text) != utf8) throw Error(s.where, "'" + utf8 + "' has letters outside code page 1251");
  return text;
}

long Number(const TopologyStatement& s, const std::string& word, long low, long high) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || value < low || value > high)
    throw Error(s.where, "'" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
  return value;
}

}  // namespace

std::string CompileHumpYard(const std::vector<TopologyStatement>& statements,
                            const std::map<std::string, HumpStation>& stations) {
  const HumpStation* station = nullptr;
  std::string head, tracks, destinations;
  std::set<std::string> sorting;
  // The sorting tracks' destinations, checked against the destination
  // stations at the end, as the program checks them when it loads the yard.
  std::vector<std::pair<const TopologyStatement*, std::string>> sortingDestinations;
  std::set<std::string> destinationNames, destinationCodes;
  for (const TopologyStatement& s : statements) {
    const std::string& key = s.words.at(0);
    auto need = [&](size_t low) {
      if (s.words.size() < low + 1) throw Error(s.where, "'" + key + "' needs " + std::to_string(low) + " value(s)");
    };
    if (key != "yard" && !station) throw Error(s.where, "'" + key + "' before the 'yard'");
    if (key == "yard") {
      need(2);
      if (station) throw Error(s.where, "one hump yard a polygon");
      auto it = stations.find(s.words[2]);
      if (it == stations.end()) throw Error(s.where, "'" + s.words[2] + "' is no station of the polygon");
      station = &it->second;
      head = "[" + To1251(s, s.words[1]) + "]\nСтанция: " + std::to_string(station->code) + "\n";
    } else if (key == "sorting") {
      // sorting NAME CAPACITY DESTINATION: the destination as the file
      // takes it, a code or a name (a name of several words in quotes).
      need(3);
      if (To1251(s, s.words[1]).size() > 11 || !sorting.insert(s.words[1]).second)
        throw Error(s.where, "a sorting track is named once, with at most 11 letters");
      if (station->objects.count(s.words[1])) throw Error(s.where, "'" + s.words[1] + "' is an object of the station");
      Number(s, s.words[2], 0, 255);
      tracks += "путь_сорт_парка: " + To1251(s, s.words[1]) + ", " + s.words[2] + ", " + To1251(s, s.words[3]) + "\n";
      sortingDestinations.emplace_back(&s, s.words[3]);
    } else if (key == "approach" || key == "exit" || key == "bypass") {
      // KIND NAME SORTING...: an object of the station and the sorting
      // tracks it reaches.
      need(2);
      if (!station->objects.count(s.words[1])) throw Error(s.where, "'" + s.words[1] + "' is no object of the station");
      const char* type = key == "approach" ? "путь_надвига" : key == "exit" ? "путь_маневр" : "путь_обхода";
      std::string list;
      for (size_t i = 2; i < s.words.size(); ++i) {
        if (!sorting.count(s.words[i])) throw Error(s.where, "'" + s.words[i] + "' is no sorting track described before");
        list += (i > 2 ? ", " : "") + To1251(s, s.words[i]);
      }
      tracks += std::string(type) + ": " + To1251(s, s.words[1]) + "\n{" + list + "}\n";
    } else if (key == "destination") {
      // destination NAME [CODE]: a station of the polygon gives its code.
      need(1);
      int32_t code = 0;
      if (s.words.size() > 2)
        code = static_cast<int32_t>(Number(s, s.words[2], 1, 99999999));
      else if (auto it = stations.find(s.words[1]); it != stations.end())
        code = it->second.code;
      else
        throw Error(s.where, "'" + s.words[1] + "' is no station of the polygon (a station outside it is written with its code)");
      destinationNames.insert(s.words[1]);
      destinationCodes.insert(std::to_string(code));
      destinations += To1251(s, s.words[1]) + (code ? " (" + std::to_string(code) + ")" : "") + "\n";
    } else {
      throw Error(s.where, "unknown word '" + key + "'");
    }
  }
  if (!station) return {};
  for (const auto& [where, destination] : sortingDestinations) {
    const bool code = destination.find_first_not_of("0123456789") == std::string::npos;
    bool special = false;
    for (const char8_t* prefix : {u8"Повторный роспуск", u8"Ходовой", u8"Больные вагоны"})
      special = special || destination.rfind(reinterpret_cast<const char*>(prefix), 0) == 0;
    if (code ? !destinationCodes.count(destination) : !special && !destinationNames.count(destination))
      throw Error(where->where, "the destination '" + destination + "' of the sorting track '" + where->words[1] +
                                    "' is no destination station of the yard ('destination' lines)");
  }
  // The program's literals are code page 1251 already, as the words are.
  const std::string text = "; The hump yard of the polygon, made by mkcomposition from its description.\n" + head +
                           tracks + "Станции_назначения\n{\n" + destinations + "}\n";
  return text;
}
