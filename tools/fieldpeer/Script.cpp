#include "Script.h"

#include <cstdlib>
#include <sstream>

#include "qzlib/crc.h"

namespace {

constexpr size_t kTraktHead = 14;
// The longest Trakt frame a length field may give.
constexpr size_t kTraktMax = 3072;

bool HexByte(const std::string& word, uint8_t& b) {
  if (word.empty() || word.size() > 2) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(word.c_str(), &end, 16);
  if (*end != 0) return false;
  b = static_cast<uint8_t>(v);
  return true;
}

bool HexBytes(std::istringstream& words, std::vector<uint8_t>& out) {
  std::string word;
  while (words >> word) {
    uint8_t b = 0;
    if (!HexByte(word, b)) return false;
    out.push_back(b);
  }
  return true;
}

bool Number(std::istringstream& words, unsigned long limit, unsigned long& v) {
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  v = std::strtoul(word.c_str(), &end, 0);
  return word[0] != '-' && *end == 0 && v <= limit;
}

void Put16(std::vector<uint8_t>& f, size_t at, unsigned long v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool Trakt(std::istringstream& words, std::vector<uint8_t>& f) {
  unsigned long type = 0, to = 0, from = 0, time = 0, id = 0;
  if (!Number(words, 0xFFFF, type) || !Number(words, 0xFFFF, to) || !Number(words, 0xFFFF, from) ||
      !Number(words, 0xFFFFFFFF, time) || !Number(words, 0xFF, id))
    return false;
  f.assign(kTraktHead, 0);
  if (!HexBytes(words, f)) return false;
  f.resize(f.size() + 2);
  if (f.size() > kTraktMax) return false;
  Put16(f, 0, f.size());
  Put16(f, 2, type);
  Put16(f, 4, to);
  Put16(f, 6, from);
  Put16(f, 8, time);
  Put16(f, 10, time >> 16);
  f[12] = static_cast<uint8_t>(id);
  Put16(f, f.size() - 2, Crc16Ccitt(f.data(), f.size() - 2));
  return true;
}

bool Tk(std::istringstream& words, std::vector<uint8_t>& f) {
  if (!HexBytes(words, f) || f.empty()) return false;
  uint8_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
  f.push_back(static_cast<uint8_t>(0u - sum));
  return true;
}

bool Neman(std::istringstream& words, std::vector<uint8_t>& f) {
  std::vector<uint8_t> message;
  if (!HexBytes(words, message) || message.empty()) return false;
  const uint16_t crc = Crc16Reflected(message.data(), message.size(), 0);
  message.push_back(static_cast<uint8_t>(crc));
  message.push_back(static_cast<uint8_t>(crc >> 8));
  f = {0x7E, 0x80};
  for (uint8_t b : message) {
    if (b == 0x7E || b == 0x7D) {
      f.push_back(0x7D);
      f.push_back(b == 0x7E ? 0x5E : 0x5D);
    } else {
      f.push_back(b);
    }
  }
  f.push_back(0x7E);
  return true;
}

}  // namespace

bool ParseScript(std::istream& in, std::vector<Step>& steps, int& badLine) {
  std::string line;
  badLine = 0;
  while (std::getline(in, line)) {
    ++badLine;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    Step step;
    bool ok = true;
    if (first == "wait") {
      unsigned long ms = 0;
      std::string rest;
      ok = Number(words, 600000, ms) && !(words >> rest);
      step.waitMs = static_cast<int>(ms);
    } else if (first == "trakt") {
      ok = Trakt(words, step.bytes);
    } else if (first == "tk") {
      ok = Tk(words, step.bytes);
    } else if (first == "neman") {
      ok = Neman(words, step.bytes);
    } else {
      uint8_t b = 0;
      ok = HexByte(first, b);
      step.bytes.push_back(b);
      ok = ok && HexBytes(words, step.bytes);
    }
    if (!ok) return false;
    if (!step.bytes.empty() || step.waitMs) steps.push_back(step);
  }
  badLine = 0;
  return true;
}
