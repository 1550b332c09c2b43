/*
 * Checks how train details are drawn from messages, either from a single one or from all those in
 * a store with the same train index. The results land in numbered slots, each with a present flag,
 * and from there go into a packed crew record with fixed character arrays. Further tests cover the
 * texts built from that record, the decimal parser and the lookup of names by code and language.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Asoup_lang/AsoupTrainInfo.h"

namespace {

// A train-operation message with a repeated locomotive field.
std::shared_ptr<AsoupMessage> Train(const std::string& index, std::vector<std::pair<int32_t, std::string>> values) {
  auto m = std::make_shared<AsoupMessage>();
  m->code = "1042";
  m->valid = true;
  m->trainIndex = index;
  for (auto& [code, value] : values) m->places.push_back(std::make_unique<Place>(code, value));
  return m;
}

TEST(AsoupTrainInfo, OneMessageJoinsLocomotivesOnce) {
  const auto m = Train("I", {{61, "1234А"}, {61, "1234Б"}, {61, ""}, {61, "567В"}, {66, "Петров"}});
  const AsoupTrainInfo info = AsoupTrainInfoFromMessage(*m);
  // The letter after each number is dropped, so the first two values both become 1234 and count
  // once; the empty value is skipped.
  EXPECT_EQ(info.slots[asoup_slot::kLocoNumber], "1234/567");
  // A single message marks every slot present, even those it has no value for.
  // CopyDriverAndCrewTime relies on the flag and then copies the empty value as well.
  for (int s = 0; s < kAsoupInfoSlots; ++s) EXPECT_EQ(info.present[s], 1) << s;

  AsoupLocoCrew crew{};
  std::strcpy(crew.crewTime, "01 00");
  ParseLocoNumbers(crew, info);
  // The record is packed: its numbers are read by value.
  int32_t numbers[3];
  std::memcpy(numbers, crew.numLoc, sizeof numbers);
  EXPECT_EQ(numbers[0], 1234);
  EXPECT_EQ(numbers[1], 567);
  EXPECT_EQ(numbers[2], 0);
  // Each number is padded to four places, hence the blank before 567, and the unused third number
  // is left out.
  EXPECT_EQ(LocoNumbersText(crew), "1234/ 567");
  // Every slot is present: the message without a crew time clears it.
  EXPECT_TRUE(CopyDriverAndCrewTime(crew, info));
  EXPECT_STREQ(crew.driver, "Петров");
  EXPECT_STREQ(crew.crewTime, "");
  // The result tells whether anything changed, so repeating the same copy gives false.
  EXPECT_FALSE(CopyDriverAndCrewTime(crew, info));
}

TEST(AsoupTrainInfo, CollectedFromTheNewestMessageThatHasAValue) {
  AsoupMessageStore store;
  AsoupStoreAdd(store, Train("1234 056 5678", {{41, "маршрут 1"}, {61, "1234А"}, {10, "01"}, {56, "12"}, {57, "5"}}), 100);
  AsoupStoreAdd(store, Train("1234 056 5678", {{61, "777А"}, {10, "02"}, {4, "12340"}}), 200);
  AsoupStoreAdd(store, Train("9999 000 0000", {{41, "чужой"}}), 300);
  AsoupTrainInfo info;
  // The message at 300 is the newest but has another index and is passed over. Each value is
  // looked up on its own: place 61 comes from the message at 200, place 41 from the one at 100.
  CollectAsoupTrainInfo(store, "1234 056 5678", info);
  EXPECT_EQ(info.slots[12], "маршрут 1");
  // Unlike the single-message path, the letter after the number is kept here.
  EXPECT_EQ(info.slots[asoup_slot::kLocoNumber], "777А");
  EXPECT_EQ(info.operation, 2);
  EXPECT_EQ(info.station, 12340);
  ASSERT_EQ(info.rollingStock.size(), 1u);
  // Places 56 and 57 next to each other form one pair, a code and its value.
  EXPECT_EQ(info.rollingStock[0], (std::pair<int32_t, std::string>{12, "5"}));
  EXPECT_EQ(info.present[asoup_slot::kDriver], 0);

  AsoupTrainInfo none;
  CollectAsoupTrainInfo(store, "no such", none);
  EXPECT_EQ(none.operation, 0);
  EXPECT_TRUE(none.slots[12].empty());
}

TEST(AsoupTrainInfo, DriverTextAndNumberTexts) {
  AsoupLocoCrew crew{};
  std::strcpy(crew.driver, "Иванов");
  std::strcpy(crew.crewTime, "07 45");
  EXPECT_EQ(ThreadDriverText(crew, "Явка"), "Иванов\r\nЯвка 07:45");
  // Building the text also rewrites the time inside the record, so the call is not read-only.
  EXPECT_STREQ(crew.crewTime, "07:45");
  std::strcpy(crew.crewTime, "7");
  EXPECT_EQ(ThreadDriverText(crew, "Явка"), "Иванов\r\nЯвка 7");
  crew.crewTime[0] = '\0';
  EXPECT_EQ(ThreadDriverText(crew, "Явка"), "Иванов");
  const int32_t none[3] = {0, 567, 0};
  std::memcpy(crew.numLoc, none, sizeof none);
  // A zero in first position gives an empty text, even with 567 behind it.
  EXPECT_EQ(LocoNumbersText(crew), "");

  struct {
    const char* text;
    int32_t value;
  } cases[] = {{"", 0}, {"abc", 0}, {" 12x", 12}, {"-7", -7}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(AsoupDecimal(c.text), c.value) << c.text;
}

TEST(RpsCodes, NamesByLanguage) {
  // The names after "=" stand in the order 1049, 1062, 1033. A blank or missing name falls back to
  // the code as text, not to another language, and for the repeated code 20 the first line wins.
  const RpsCodeMap codes = RpsCodesParse({"12=Полувагоны,,Gondolas", "15=Цистерны", "20=A", "20=B", "30", "31=,Latv,"});
  struct {
    int32_t code;
    uint16_t language;
    const char* name;
  } cases[] = {{12, 1049, "Полувагоны"}, {12, 1062, "12"}, {12, 1033, "Gondolas"}, {15, 1062, "15"}, {15, 1033, "15"},
               {20, 1049, "A"},          {30, 1049, "30"}, {30, 1033, "30"},       {31, 1049, "31"}, {31, 1062, "Latv"},
               {31, 1033, "31"},         {99, 1049, "99"}};
  for (const auto& c : cases) EXPECT_EQ(RpsName(codes, c.code, c.language), c.name) << c.code << " " << c.language;
}

}  // namespace
