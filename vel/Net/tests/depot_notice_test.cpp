// The depot-change notice between the server and its pupils: its bytes and
// its reading, which takes exactly its 39 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Net/DepotNotice.h"

namespace {

TEST(DepotNotice, ItReadsBackWhatItWroteAndOnlyAPayloadOfItsSize) {
  const struct {
    std::string name;
    std::string read;  // the name as read back
  } cases[] = {
      {"ТЧ-Березино", "ТЧ-Березино"},
      {std::string(35, 'D'), std::string(35, 'D')},  // the whole field, no zero
      {std::string(40, 'E'), std::string(35, 'E')},  // cut to the field
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = DepotNoticeBytes({c.name, 12340});
    ASSERT_EQ(bytes.size(), kDepotNoticeSize) << c.name;
    const auto notice = ReadDepotNotice(bytes.data(), bytes.size());
    ASSERT_TRUE(notice.has_value()) << c.name;
    EXPECT_EQ(notice->name, c.read);
    EXPECT_EQ(notice->stationCode, 12340);
  }
  const std::vector<uint8_t> longer(kDepotNoticeSize + 1, 'x');
  for (size_t size : {size_t{0}, kDepotNoticeSize - 1, kDepotNoticeSize + 1})
    EXPECT_FALSE(ReadDepotNotice(longer.data(), size).has_value()) << size;
  EXPECT_FALSE(ReadDepotNotice(nullptr, kDepotNoticeSize).has_value());
}

}  // namespace
