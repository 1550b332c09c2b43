// The keywords of the pupils' datagrams as the server takes them, and the
// server's own texts.
#include <gtest/gtest.h>

#include "Net/Transfer/TrnKeywords.h"

namespace {

using Kind = PupilDatagram::Kind;

TEST(TrnKeywords, PupilDatagramsAreComparedExactly) {
  struct Case {
    std::string text;
    bool taken;
    Kind kind;
    bool bare;
    int32_t id;
  } cases[] = {
      {std::string("CLIENT\0", 7), true, Kind::Client, true, 0},
      {"CLIENT", true, Kind::Client, true, 0},
      {std::string("CLIENT42\0", 9), true, Kind::Client, false, 42},
      {"CLIENT0", true, Kind::Client, false, 0},
      {"CLIENT2147483647", true, Kind::Client, false, 2147483647},
      {"CLIENT2147483648", false, Kind::Client, false, 0},
      {"CLIENT42x", false, Kind::Client, false, 0},
      {"CLIENT 42", false, Kind::Client, false, 0},
      {"CLIENT-1", false, Kind::Client, false, 0},
      {"CLIENTELE", false, Kind::Client, false, 0},
      {"client", false, Kind::Client, false, 0},
      {std::string("TRN_REFRESH\0", 12), true, Kind::Refresh, false, 0},
      {"TRN_REFRESHX", false, Kind::Refresh, false, 0},
      {"PLAYER_EXIT42", true, Kind::PlayerExit, false, 42},
      {"PLAYER_EXIT", false, Kind::PlayerExit, false, 0},
      {"PLAYER_EXIT4a", false, Kind::PlayerExit, false, 0},
      {"", false, Kind::Client, false, 0},
      {std::string("\0CLIENT", 7), false, Kind::Client, false, 0},
      // What follows the zero byte is not the text.
      {std::string("CLIENT7\0junk", 12), true, Kind::Client, false, 7},
      // 512 bytes are read, 513 dropped.
      {"CLIENT7" + std::string(kMaxDatagram - 7, '\0'), true, Kind::Client, false, 7},
      {"CLIENT7" + std::string(kMaxDatagram - 6, '\0'), false, Kind::Client, false, 0},
  };
  for (const Case& c : cases) {
    const std::optional<PupilDatagram> d = ReadPupilDatagram(c.text);
    ASSERT_EQ(d.has_value(), c.taken) << c.text;
    if (!d) continue;
    EXPECT_EQ(d->kind, c.kind) << c.text;
    EXPECT_EQ(d->bare, c.bare) << c.text;
    EXPECT_EQ(d->id, c.id) << c.text;
  }
}

TEST(TrnKeywords, ServerTexts) {
  EXPECT_EQ(VersionDatagram(), "VERSION5.2.1214");
  EXPECT_EQ(DottedVersion("5.2 build 1214 beta"), "5.2.1214");
  EXPECT_EQ(DottedVersion("5.2"), "5.2");
  EXPECT_EQ(DottedVersion("5.2 bu"), "5.2.");
  EXPECT_EQ(AuthenticationStartDatagram(1, "10.77.0.1"), "TRN_AUTENTIFICATION_START110.77.0.1");
  EXPECT_EQ(AuthenticationStartDatagram(0, "127.0.0.1"), "TRN_AUTENTIFICATION_START0127.0.0.1");
  EXPECT_EQ(YouAreClientDatagram(42), "YOU_ARE_CLIENT42");
  EXPECT_EQ(ParticipantAddressText(0x0A4D000B), "10.77.0.11");
}

}  // namespace
