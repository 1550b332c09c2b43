// The keywords of the pupils' datagrams as the server takes them, and the
// server's own texts.
#include <gtest/gtest.h>

#include "Net/Transfer/TrnKeywords.h"

namespace {

using Kind = PupilDatagram::Kind;

// In the rows that are refused, kind, bare and id are mere fillers, as the loop never compares
// them.
TEST(TrnKeywords, PupilDatagramsAreComparedExactly) {
  struct Case {
    // Rows with a zero byte inside give their length explicitly; built from a plain literal, the
    // string would end at that zero.
    std::string text;
    bool taken;
    Kind kind;
    // Tells "CLIENT" from "CLIENT0": both have id 0, but only the first came without a number.
    // TRN_REFRESH, which takes no number, still reads as false.
    bool bare;
    // The largest accepted id is 2147483647, the top of int32_t; one more refuses the whole
    // datagram instead of wrapping or clamping.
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
    // ASSERT ends the whole test at the first row that is wrongly taken or refused, so later rows
    // are not tried then.
    ASSERT_EQ(d.has_value(), c.taken) << c.text;
    if (!d) continue;
    EXPECT_EQ(d->kind, c.kind) << c.text;
    EXPECT_EQ(d->bare, c.bare) << c.text;
    EXPECT_EQ(d->id, c.id) << c.text;
  }
}

TEST(TrnKeywords, ServerTexts) {
  EXPECT_EQ(VersionDatagram(), "VERSION5.2.1214");
  // The word between the two numbers becomes a single dot, and what follows the second number is
  // dropped.
  EXPECT_EQ(DottedVersion("5.2 build 1214 beta"), "5.2.1214");
  EXPECT_EQ(DottedVersion("5.2"), "5.2");
  // A text cut off inside that word still gets the dot, but no number after it.
  EXPECT_EQ(DottedVersion("5.2 bu"), "5.2.");
  EXPECT_EQ(AuthenticationStartDatagram(1, "10.77.0.1"), "TRN_AUTENTIFICATION_START110.77.0.1");
  EXPECT_EQ(AuthenticationStartDatagram(0, "127.0.0.1"), "TRN_AUTENTIFICATION_START0127.0.0.1");
  EXPECT_EQ(YouAreClientDatagram(42), "YOU_ARE_CLIENT42");
  // The highest byte comes first: 0x0A is 10, 0x4D is 77, 0x00 is 0 and 0x0B is 11.
  EXPECT_EQ(ParticipantAddressText(0x0A4D000B), "10.77.0.11");
}

TEST(TrnKeywords, ServerDatagramsAreTakenWholeWithTheirArguments) {
  using S = ServerDatagram::Kind;
  struct Case {
    std::string text;
    bool taken;
    S kind;
    std::string argument;  // version, dotted host or id text
    int32_t value;         // registration flag or id
  } cases[] = {
      {"TRANSFER_START", true, S::TransferStart, "", 0},
      {std::string("TRANSFER_START\0junk", 19), true, S::TransferStart, "", 0},
      // A prefix, or more than the keyword, is not the keyword.
      {"TRAN", false, S::TransferStart, "", 0},
      {"TRANSFER", false, S::TransferStart, "", 0},
      {"TRANSFER_STARTED", false, S::TransferStart, "", 0},
      {"TRN_REFRESH", true, S::Refresh, "", 0},
      {"TRN_ROLES_REFRESH", true, S::RolesRefresh, "", 0},
      {"TRN_ASSIGNMENT_START", true, S::AssignmentStart, "", 0},
      {"TRN_ASSIGNMENT_STARTx", false, S::AssignmentStart, "", 0},
      {"SERVER_IS_CLOSED", true, S::ServerClosed, "", 0},
      {"VERSION5.2.1214", true, S::Version, "5.2.1214", 0},
      {"VERSION", true, S::Version, "", 0},
      {"VERSION5.2\n", false, S::Version, "", 0},
      {"VERSION" + std::string(64, '9'), false, S::Version, "", 0},
      {"TRN_AUTENTIFICATION_START0127.0.0.1", true, S::Authentication, "127.0.0.1", 0},
      {"TRN_AUTENTIFICATION_START110.77.0.1VERSION5.2.1214", true, S::Authentication, "10.77.0.1", 1},
      {"TRN_AUTENTIFICATION_START1", false, S::Authentication, "", 0},
      {"TRN_AUTENTIFICATION_STARTx10.0.0.1", false, S::Authentication, "", 0},
      {"TRN_AUTENTIFICATION_START1db.example", false, S::Authentication, "", 0},
      {"TRN_AUTENTIFICATION_START1256.0.0.1", false, S::Authentication, "", 0},
      {"TRN_AUTENTIFICATION_START110.0.0", false, S::Authentication, "", 0},
      {"TRN_AUTENTIFICATION_START110.0.0.1.", false, S::Authentication, "", 0},
      {"YOU_ARE_CLIENT42", true, S::YouAreClient, "42", 42},
      {"YOU_ARE_CLIENT", false, S::YouAreClient, "", 0},
      {"YOU_ARE_CLIENT0", false, S::YouAreClient, "", 0},
      {"YOU_ARE_CLIENT4x", false, S::YouAreClient, "", 0},
      {"YOU_ARE_CLIENT2147483648", false, S::YouAreClient, "", 0},
      {"CLIENT42", false, S::TransferStart, "", 0},
      {"TRANSFER_START" + std::string(kMaxDatagram, '\0'), false, S::TransferStart, "", 0},
  };
  for (const Case& c : cases) {
    // Cut to 60 bytes, since the last row is a keyword followed by kMaxDatagram zero bytes.
    SCOPED_TRACE(c.text.substr(0, 60));
    const std::optional<ServerDatagram> d = ReadServerDatagram(c.text);
    ASSERT_EQ(d.has_value(), c.taken);
    if (!d) continue;
    EXPECT_EQ(d->kind, c.kind);
    // Which fields are compared depends on the kind; for the keywords without an argument the
    // columns argument and value go unread.
    switch (d->kind) {
      case S::Version: EXPECT_EQ(d->version, c.argument); break;
      case S::Authentication:
        // The host is held as a number, so it is turned back into dotted text for the comparison.
        // For "START0127.0.0.1" the flag is 0 and the host 127.0.0.1.
        EXPECT_EQ(ParticipantAddressText(d->databaseHost), c.argument);
        EXPECT_EQ(d->registration, c.value);
        break;
      case S::YouAreClient:
        // The id is kept both as the text received and as a number, and the two must agree: "42"
        // and 42.
        EXPECT_EQ(d->idText, c.argument);
        EXPECT_EQ(d->id, c.value);
        break;
      default: break;
    }
  }
}

}  // namespace
