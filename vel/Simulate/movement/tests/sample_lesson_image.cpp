// The sample lesson played for 600 game seconds reaches one model, byte for
// byte: the model memory, the units' records and the pending movement
// events, compared with the image recorded in tests/data. The run presses
// the buttons that take the through train over the station (the entry and
// exit routes of Ч and Ч2, and the auto-action of Ч), so the image covers
// block-by-block running, a stop at a closed signal, the restart, running
// through the station and leaving the polygon.
//
// VEL_RECORD_LESSON_IMAGE=FILE writes the image of this run to FILE (the
// way the recorded one was made) before the comparison.
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "sample_game_fixture.h"

namespace {

std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// One named block of bytes in hex, cut into lines of 64 bytes.
void WriteBlock(std::ostream& out, const std::string& name, const std::string& hex) {
  out << name << " " << hex.size() / 2 << "\n";
  for (size_t at = 0; at < hex.size(); at += 128) out << hex.substr(at, 128) << "\n";
}

// The blocks of an image file, by name.
std::map<std::string, std::string> ReadBlocks(std::istream& in) {
  std::map<std::string, std::string> blocks;
  std::string line, name;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    if (space != std::string::npos) {
      name = line.substr(0, space);
      blocks[name];
    } else if (!name.empty()) {
      blocks[name] += line;
    }
  }
  return blocks;
}

class SampleLessonImageTest : public SampleGameFixture {
 protected:
  std::map<std::string, std::string> Image() {
    std::map<std::string, std::string> image;
    const std::vector<uint8_t>& memory = ModelMemory::Instance().Live();
    image["memory"] = Hex(memory.data(), memory.size());
    std::string units;
    for (int s = recstore::FirstRecord(recstore::PE_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::PE_REC)) {
      recstore::DbAddr at = 0;
      recstore::PeRec unit{};
      if (recstore::GetCurrentRecord(&at) != recstore::kOk || recstore::ReadRecord(unit) != recstore::kOk) break;
      units += Hex(&at, sizeof at) + Hex(&unit, sizeof unit);
    }
    image["units"] = units;
    const std::vector<MovementEvent>& events = MovementEventQueue::Instance().Events();
    image["events"] = Hex(events.data(), events.size() * sizeof(MovementEvent));
    return image;
  }
};

// FNV-1a over the text.
uint64_t Hash(const std::string& text, uint64_t h = 1469598103934665603ull) {
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The pending movement events of the unit with that number (the lesson's
// wagons run at the same time as train 2).
size_t EventsOfTrain(int32_t number) {
  recstore::DbAddr unit = 0;
  if (recstore::FindKey(recstore::NOMER_PE, number) != recstore::kOk || recstore::GetCurrentRecord(&unit) != recstore::kOk)
    return 0;
  size_t count = 0;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    count += e.unit == static_cast<int32_t>(unit) ? 1 : 0;
  return count;
}

TEST_F(SampleLessonImageTest, SixHundredSecondsOfTheLessonReachTheRecordedModel) {
  // The image at the end, and after every game second a hash of the image
  // of that second, so that a change that the trains later run out of is
  // seen as well.
  std::string trace;
  auto wait = [&](int seconds) {
    for (int i = 0; i < seconds; ++i) {
      Run({"1 s"});
      uint64_t h = Hash({});
      for (const auto& [name, hex] : Image()) h = Hash(hex, Hash(name, h));
      trace += Hex(&h, sizeof h);
    }
  };
  wait(70);
  EXPECT_EQ(EventsOfTrain(2), 1u) << "train 2 waits at the closed signal Ч";
  Run({"=Ч"});
  wait(1);
  Run({"=Ч2"});
  wait(1);
  Run({"AЧ"});
  wait(40);
  EXPECT_GT(EventsOfTrain(2), 1u) << "train 2 runs again after its start-up delay";
  wait(488);
  EXPECT_EQ(seconds_, 600);
  std::map<std::string, std::string> image = Image();
  image["trace"] = trace;
  if (const char* record = std::getenv("VEL_RECORD_LESSON_IMAGE")) {
    std::ofstream out(record, std::ios::binary);
    for (const auto& [name, hex] : image) WriteBlock(out, name, hex);
  }
  std::ifstream in(VEL_LESSON_IMAGE, std::ios::binary);
  ASSERT_TRUE(in) << VEL_LESSON_IMAGE;
  const std::map<std::string, std::string> recorded = ReadBlocks(in);
  ASSERT_EQ(recorded.size(), image.size());
  for (const auto& [name, got] : image) {
    ASSERT_TRUE(recorded.count(name)) << name;
    const std::string& want = recorded.at(name);
    EXPECT_EQ(got.size(), want.size()) << name;
    // The first differing byte (of the trace: the second), rather than two
    // screens of hex.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    EXPECT_TRUE(at == got.size() && at == want.size())
        << name << " differs from byte " << at / 2 << (name == "trace" ? " (game second " + std::to_string(at / 16 + 1) + ")" : "");
  }
  EXPECT_FALSE(image.at("units").empty()) << "the lesson's units are in the store";
}

}  // namespace
