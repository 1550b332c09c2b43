/*
 * Follows ASOUP messages from text to record: templates are loaded, AsoupMessageBatch matches a
 * text against them and sorts the outcome into messages, cancels and rejected ones, and
 * AsoupToTrainRecord converts a message. The matcher's rules are shown with small template sets,
 * the rest with the sample lesson's templates. Further tests cover train keys, flattening and the
 * binary form, where damaged input has to end in a ParseError.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupMatch.h"
#include "Asoup_lang/AsoupTemplates.h"
#include "Asoup_lang/AsoupTrainInfo.h"

namespace {

using asoup_code::kStation;
using asoup_code::kTrainIndex;
using asoup_code::kTrainNumber;

// The sample lesson's templates, loaded by the real loader.
const AsoupTemplateList& SampleTemplates() {
  // Loaded once, on the first call, and shared by the tests after that; the checks inside the
  // lambda therefore report only in the test that happens to call first.
  static const AsoupTemplateList list = [] {
    AsoupTemplateList l;
    const AsoupTemplateLoad load = LoadAsoupTemplatesInto(l, std::string(VEL_SAMPLE_DIR) + "/lesson/asoup.tpl");
    EXPECT_TRUE(load.opened);
    EXPECT_TRUE(load.box.empty()) << load.box;
    return l;
  }();
  return list;
}

// 02.09.2024 08:05 local time.
int32_t GameTime() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 8;
  t.tm_mday = 2;
  t.tm_hour = 8;
  t.tm_min = 5;
  t.tm_isdst = 0;
  return static_cast<int32_t>(std::mktime(&t));
}

// Takes the month from 1 and leaves daylight saving off, as AsoupToTrainRecord does, so the two
// times can be compared directly.
int32_t At(int day, int month, int hour, int minute) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = 0;
  return static_cast<int32_t>(std::mktime(&t));
}

// In order: type, station, train number, the index in three parts, operation, day, month, hours,
// minutes, arrival and departure direction, park, track and heavy mark.
const char* const kCase1 = "(:1042 12340 2001 1234 056 5678 02 02 09 08 06 1 2 1 4 00:)";

// The same message with another operation or heavy mark, so a difference in the record comes from
// that field alone.
std::string WithOp(const char* op, const char* heavy = "00") {
  return std::string("(:1042 12340 2001 1234 056 5678 ") + op + " 02 09 08 06 1 2 1 4 " + heavy + ":)";
}

TEST(AsoupSampleTemplates, HoldTheTrainOperationAndTheCancel) {
  const AsoupTemplateList& list = SampleTemplates();
  ASSERT_NE(FindAsoupTemplate(list, "1042"), nullptr);
  ASSERT_NE(FindAsoupTemplate(list, "333"), nullptr);
  EXPECT_EQ(FindAsoupTemplate(list, "1042")->namedBlocks.size(), 1u);
}

// The numbers count only when record is true; the test leaves a refused case before it compares
// them.
struct RecordCase {
  const char* what;
  std::string text;
  bool record;  // AsoupToTrainRecord answers true
  int32_t arrival, departure, action, marks;
};

TEST(AsoupMessageCases, ParsedAndTurnedIntoRecords) {
  const RecordCase cases[] = {
      {"arrival op 02", kCase1, true, 1, 2, 35, 0},
      {"departure op 03 takes field 12", WithOp("03"), true, 0, 1, 35, 0},
      {"op 20 has no row", WithOp("20"), false, 0, 0, 0, 0},
      {"heavy mark", WithOp("02", "01"), true, 1, 2, 35, 2},
      {"op 52 repeats 2", WithOp("52"), true, 1, 2, 35, 0},
      {"op 64 has no row", WithOp("64"), false, 0, 0, 0, 0},
      {"op 10 without its part", "(:1042 12340 2001 1234 056 5678 10 02 09 08 06 1 2 1 4 00\n:)", false, 0, 0, 0, 0},
  };
  for (const RecordCase& c : cases) {
    // The record is made from the batch's own message, which the conversion changes, so each case
    // parses its text anew.
    AsoupMessageBatch batch(c.text, SampleTemplates());
    ASSERT_EQ(batch.messages.size(), 1u) << c.what;
    AsoupMessage& m = *batch.messages[0];
    EXPECT_TRUE(m.valid);
    AsoupTrainRecord r;
    EXPECT_EQ(AsoupToTrainRecord(m, r, GameTime()), c.record) << c.what;
    if (!c.record) continue;
    EXPECT_EQ(r.station, 12340) << c.what;
    EXPECT_EQ(r.trainNumber, 2001) << c.what;
    EXPECT_EQ(r.trainIndex, "1234 056 5678") << c.what;
    EXPECT_EQ(r.arrival, c.arrival) << c.what;
    EXPECT_EQ(r.departure, c.departure) << c.what;
    EXPECT_EQ(r.action, c.action) << c.what;
    EXPECT_EQ(r.marks, c.marks) << c.what;
    EXPECT_EQ(r.park, 1) << c.what;
    EXPECT_EQ(r.track, 4) << c.what;
    // The message says 08:06 and the game time is 08:05, so this shows that the message's time was
    // taken.
    EXPECT_EQ(r.time, At(2, 9, 8, 6)) << c.what;
    // The conversion has to write the key back into the message, where later searches for the
    // train look.
    EXPECT_EQ(m.trainIndex, "1234 056 5678");
    EXPECT_EQ(m.trainNumber, 2001);
  }
}

// Operation 10 makes a record only with its part Ю1, which stands on a line of its own and is
// parsed as a phrase of the message.
TEST(AsoupMessageCases, PartU1GivesTheTrainAnotherKey) {
  const std::string text =
      "(:1042 12340 2001 1234 056 5678 10 02 09 08 06 1 2 1 4 00\n"
      "Ю1 1234 056 5679 2003:)\n";
  AsoupMessageBatch batch(text, SampleTemplates());
  ASSERT_EQ(batch.messages.size(), 1u);
  AsoupMessage& m = *batch.messages[0];
  ASSERT_EQ(m.phrases.size(), 1u);
  EXPECT_EQ(m.phrases[0]->valid, 1);
  AsoupTrainRecord r;
  ASSERT_TRUE(AsoupToTrainRecord(m, r, GameTime()));
  // The row for operation 10 has no train-graph action.
  EXPECT_EQ(r.action, 0);
  ASSERT_EQ(m.trainKeys.size(), 1u);
  EXPECT_EQ(m.trainKeys[0], (AsoupTrainKey{"1234 056 5679", 2003}));
  EXPECT_TRUE(m.ConcernsTrain(2003, "1234 056 5679"));
  // Number 0 stands for any number, so the index decides. With a number given both must agree,
  // which is why 2002 fails on the next line although the index is right.
  EXPECT_TRUE(m.ConcernsTrain(0, "1234 056 5678"));
  EXPECT_FALSE(m.ConcernsTrain(2002, "1234 056 5678"));
}

TEST(AsoupMessageCases, AMessageThatDoesNotFitIsSkippedWhole) {
  // Five characters for the train number's four: no message; its phrase
  // line is not searched, the message after its ":)" is found.
  const std::string text =
      "noise before\n"
      "(:1042 12340 20011 1234 056 5678 02 02 09 08 06 1 2 1 4 00\n"
      "(:333 1042 12340 2001:)\n"
      ":)\n"
      "between\r(:333 ignored after CR\n" +
      std::string(kCase1) + "\n";
  AsoupMessageBatch batch(text, SampleTemplates());
  ASSERT_EQ(batch.messages.size(), 1u);
  EXPECT_TRUE(batch.cancels.empty());
  EXPECT_EQ(batch.messages[0]->FieldText(kTrainNumber), "2001");
  // The rejected entry says where matching stopped: the type, the line of the opening, the code of
  // the field that did not fit and its text.
  ASSERT_EQ(batch.rejected.size(), 1u);
  EXPECT_EQ(batch.rejected[0].type, "1042");
  EXPECT_EQ(batch.rejected[0].line, 2);
  EXPECT_EQ(batch.rejected[0].code, kTrainNumber);
  EXPECT_EQ(batch.rejected[0].value, "20011");
}

// An unknown type and an opening without the rest are passed over like plain text.
TEST(AsoupMessageCases, TextsWithoutMessages) {
  for (const char* text : {"", "\n\n", "no message here\n(:9999 unknown type:)", "(:1042"}) {
    AsoupMessageBatch batch(text, SampleTemplates());
    EXPECT_TRUE(batch.messages.empty()) << text;
    EXPECT_TRUE(batch.cancels.empty()) << text;
  }
}

// The two cancels differ only in the train number, so the second shows that the type and station
// alone are not enough.
TEST(AsoupMessageCases, CancelNamesTheMessageItCancels) {
  AsoupMessageBatch batch(std::string(kCase1) + "\n(:333 1042 12340 2001:)\n(:333 1042 12340 2002:)", SampleTemplates());
  ASSERT_EQ(batch.messages.size(), 1u);
  ASSERT_EQ(batch.cancels.size(), 2u);
  EXPECT_EQ(batch.cancels[0]->FieldText(asoup_code::kCancelledType), "1042");
  EXPECT_TRUE(batch.cancels[0]->IsCancelOf(*batch.messages[0]));
  EXPECT_FALSE(batch.cancels[1]->IsCancelOf(*batch.messages[0]));
  // A cancel has no train of its own, not even for number 0 and an empty index.
  EXPECT_FALSE(batch.cancels[0]->ConcernsTrain(0, ""));
}

// A small template set to show the matcher's rules one at a time.
AsoupTemplateList Templates(const std::string& text) {
  AsoupTemplateList list;
  BuildAsoupTemplates(SplitAsoupTemplateLines(text), list);
  return list;
}

// One text shows several rules: a value that runs up to a literal, a block that repeats for two
// stations, and two phrases of which the second has a word too many.
TEST(AsoupMatcher, LiteralsRepeatedBlocksAndPhrases) {
  const AsoupTemplateList list = Templates(
      "(:7\n"
      "\"примечание\",0-20\n"
      "=\n"
      "[\n"
      "  \"код станции\",5\n"
      "]\n"
      "[Ю1\n"
      "  \"нoмep пoeздa\",4\n"
      "]\n"
      ":)\n");
  // The value before a literal runs, blanks included, up to the literal.
  AsoupMessageBatch batch("(:7 two words= 12340 12341\nЮ1 2001\nЮ1 2002 extra\nother line:)", list);
  ASSERT_EQ(batch.messages.size(), 1u);
  const AsoupMessage& m = *batch.messages[0];
  EXPECT_EQ(m.FieldText(107), "two words");
  EXPECT_EQ(m.CountField(kStation), 2);
  EXPECT_EQ(m.NthFieldText(kStation, 1), "12341");
  EXPECT_EQ(m.NthField(kStation, 2), nullptr);
  ASSERT_EQ(m.phrases.size(), 2u);
  EXPECT_EQ(m.phrases[0]->valid, 1);
  // The phrase is marked invalid but keeps what it matched: 2002 can still be read, and
  // NthFieldText counts on from the first phrase into the second.
  EXPECT_EQ(m.phrases[1]->valid, 0);
  EXPECT_EQ(m.NthFieldText(kTrainNumber, 1), "2002");

  // The flat list opens with 114 and the type. 115 separates the phrases from the fields, 31 opens
  // each phrase here, literals have code 0, and an "ERROR" literal stands before the invalid
  // phrase.
  const AsoupFlatFields flat = m.FlattenFields();
  const AsoupFlatFields expected = {{114, "7"},  {107, "two words"}, {0, "="},          {4, "12340"}, {4, "12341"},
                                    {115, ""},   {31, ""},           {5, "2001"},       {0, "ERROR"}, {31, ""},
                                    {5, "2002"}};
  EXPECT_EQ(flat, expected);
}

// With a lower limit of 0 the value also matches nothing at the end of the text. The block has to
// stop once a pass does not move forward, or it would repeat for ever.
TEST(AsoupMatcher, RepeatedBlockThatDoesNotMoveEnds) {
  const AsoupTemplateList list = Templates("(:7\n[\n\"код станции\",0-5\n]\n:)\n");
  AsoupMessageBatch batch("(:7 12340:)", list);
  ASSERT_EQ(batch.messages.size(), 1u);
  EXPECT_EQ(batch.messages[0]->FieldText(kStation), "12340");
}

TEST(AsoupMessages, TextOfCompoundsAndHeaderOnlyFlattening) {
  Place compound(kTrainIndex, "");
  compound.children.push_back(std::make_unique<Place>(7, "1234"));
  compound.children.push_back(std::make_unique<Place>(0, "-"));
  compound.children.push_back(std::make_unique<Place>(8, "056"));
  compound.children.push_back(std::make_unique<Place>(9, "5678"));
  // The separator goes only between two values. The literal "-" has code 0 and joins its
  // neighbours directly.
  EXPECT_EQ(compound.Text(), "1234-056 5678");
  EXPECT_EQ(compound.Text("."), "1234-056.5678");

  AsoupMessage m;
  m.code = "1042";
  m.places.push_back(std::make_unique<Place>(kStation, "12340"));
  // Without phrases the 115 entry is left out.
  EXPECT_EQ(m.FlattenFields(), (AsoupFlatFields{{114, "1042"}, {4, "12340"}}));
}

// The number 0 in a key matches any number, but the index still has to agree.
TEST(AsoupMessages, TrainKeys) {
  EXPECT_TRUE((AsoupTrainKey{"X", 0}).Matches({"X", 7}));
  EXPECT_FALSE((AsoupTrainKey{"X", 5}).Matches({"X", 7}));
  EXPECT_FALSE((AsoupTrainKey{"X", 0}).Matches({"Y", 0}));

  AsoupMessage a, b, c;
  a.trainIndex = "A";
  a.trainNumber = 1;
  b.trainIndex = "B";
  b.trainNumber = 2;
  b.trainKeys.push_back({"A", 1});
  b.trainKeys.push_back({"C", 3});
  c.trainIndex = "Z";
  // The two are linked because b lists a's own key. Then a takes over {"C", 3} and b's own key but
  // not {"A", 1}, which is its own already.
  EXPECT_TRUE(a.MergeTrainKeys(b));
  EXPECT_EQ(a.trainKeys, (std::vector<AsoupTrainKey>{{"C", 3}, {"B", 2}}));
  // B's own key is in neither collection: its keys stay.
  EXPECT_EQ(b.trainKeys, (std::vector<AsoupTrainKey>{{"A", 1}, {"C", 3}}));
  // With no key in common nothing is merged, and c is left without keys.
  EXPECT_FALSE(a.MergeTrainKeys(c));
  EXPECT_TRUE(c.trainKeys.empty());
}

// The form has to keep the invalid phrase too, which the extra word "left" in the text provides.
TEST(AsoupMessages, BinaryFormRoundTripsAndRefusesDamage) {
  const std::string text =
      "(:1042 12340 2001 1234 056 5678 10 02 09 08 06 1 2 1 4 00\n"
      "Ю1 1234 056 5679 2003 left:)\n";
  AsoupMessageBatch batch(text, SampleTemplates());
  ASSERT_EQ(batch.messages.size(), 1u);
  AsoupMessage& m = *batch.messages[0];
  // The key is set by hand, as no conversion to a record runs here to fill it.
  m.trainIndex = "1234 056 5678";
  m.trainNumber = 2001;
  m.trainKeys.push_back({"1234 056 5679", 2003});
  qz::ByteWriter out;
  m.AppendTo(out);
  qz::ByteReader in(out.Out());
  const std::unique_ptr<AsoupMessage> back = AsoupMessage::ReadFrom(in);
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(back->code, m.code);
  EXPECT_EQ(back->valid, m.valid);
  EXPECT_EQ(back->OwnKey(), m.OwnKey());
  EXPECT_EQ(back->trainKeys, m.trainKeys);
  EXPECT_EQ(back->FlattenFields(), m.FlattenFields());
  ASSERT_EQ(back->phrases.size(), 1u);
  EXPECT_EQ(back->phrases[0]->valid, 0);

  // The same form through an open file.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(m.WriteTo(file));
  std::rewind(file);
  // One byte more than expected, so that a file that is too long shows up as a difference.
  std::string written(out.Out().size() + 1, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), file));
  std::fclose(file);
  EXPECT_EQ(written, out.Out());
  EXPECT_FALSE(m.WriteTo(nullptr));

  // Every cut of the form is a ParseError 100, never a crash.
  for (size_t cut = 0; cut < out.Out().size(); ++cut) {
    qz::ByteReader part(std::string_view(out.Out()).substr(0, cut));
    try {
      AsoupMessage::ReadFrom(part);
      ADD_FAILURE() << "read a message cut at " << cut;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.code, 100);
    }
  }
  // A place count of 32001.
  qz::ByteWriter big;
  asoup_bin::WriteString(big, "1042");
  big.U8(1);
  asoup_bin::WriteString(big, "");
  big.I32(0);
  big.U32(32001);
  qz::ByteReader bigIn(big.Out());
  try {
    AsoupMessage::ReadFrom(bigIn);
    ADD_FAILURE() << "took a count of 32001";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.code, 100);
    EXPECT_NE(e.detail.find("=0x7D01"), std::string::npos) << e.detail;
  }
}

// Each place claims one child, which would take a recursive reader 10000 levels down. The reader
// has to answer with a ParseError instead of using up the stack.
TEST(AsoupMessages, NestingIsCapped) {
  qz::ByteWriter deep;
  asoup_bin::WriteString(deep, "7");
  deep.U8(1);
  asoup_bin::WriteString(deep, "");
  deep.I32(0);
  deep.U32(1);
  for (int i = 0; i < 10000; ++i) {
    deep.I32(4);
    asoup_bin::WriteString(deep, "");
    deep.U32(1);
  }
  qz::ByteReader in(deep.Out());
  EXPECT_THROW(AsoupMessage::ReadFrom(in), ParseError);
}

}  // namespace
