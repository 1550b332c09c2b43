// The sound device sink on ALSA's "null" device, which takes the samples of
// a machine without sound hardware and plays them nowhere in real time:
// refused files, a short wave that plays to its end, a cut-off one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/sound.h"
#include "test_support.h"

namespace {

// A mono 16-bit wave of `frames` silent frames at 8000 Hz.
std::string SilentWave(size_t frames) {
  std::string w;
  auto u32 = [&w](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<char>(v >> (8 * i))); };
  auto u16 = [&w](uint16_t v) { w.push_back(static_cast<char>(v)); w.push_back(static_cast<char>(v >> 8)); };
  const uint32_t data = static_cast<uint32_t>(frames * 2);
  w += "RIFF";
  u32(36 + data);
  w += "WAVEfmt ";
  u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
  w += "data";
  u32(data);
  w.append(data, '\0');
  return w;
}

TEST(SoundDevice, RefusesWhatItCannotPlayAndReportsTheEndOfAWave) {
  std::string why;
  std::unique_ptr<plat::SoundSink> device = plat::OpenSoundDevice(&why, "null");
  ASSERT_TRUE(device) << why;
  EXPECT_EQ(device->Describe(), "sound device \"null\"");
  EXPECT_FALSE(plat::OpenSoundDevice(&why, "no-such-device"));
  EXPECT_FALSE(why.empty()) << "a device that cannot be opened says why";
  plat_test::ScratchFolder folder;
  const std::string wave = folder.Write("silence.wav", SilentWave(800));  // 0.1 s
  const std::string junk = folder.Write("junk.wav", "not a wave");
  std::atomic<int> ends{0};
  EXPECT_FALSE(device->Start(junk, [&ends] { ++ends; }));
  EXPECT_FALSE(device->Start(folder.path().string() + "/none.wav", [&ends] { ++ends; }));
  ASSERT_TRUE(device->Start(wave, [&ends] { ++ends; }));
  for (int i = 0; i < 100 && ends == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ends, 1);
  // A wave cut off by Stop reports no end.
  ASSERT_TRUE(device->Start(folder.Write("long.wav", SilentWave(80000)), [&ends] { ++ends; }));
  device->Stop();
  EXPECT_EQ(ends, 1);
}

}  // namespace
