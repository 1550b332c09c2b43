/*
 * Checks how parsed messages are stored, saved to a byte stream, cut into blocks for transfer, and
 * dropped with age. Two builders make the input: ordinary messages, and cancels that carry the
 * same station and train number in their places. The tests then drive the store through its free
 * functions and look straight into `entries`, which AsoupStoreAdd keeps newest first. Saving and
 * loading share one stream layout, while sender and receiver share a block layout that is applied
 * entry by entry.
 */
#include <gtest/gtest.h>

#include <string>

#include "Asoup_lang/AsoupMatch.h"
#include "Asoup_lang/AsoupStore.h"
#include "Asoup_lang/AsoupTemplates.h"

namespace {

// Station and number are repeated as places 4 and 5 because a Cancel carries them only there, with
// no trainIndex or trainNumber set. Both builders must keep writing the same station text, or the
// cancel tests stop matching.
std::shared_ptr<AsoupMessage> Message(const std::string& code, const std::string& index, int32_t number) {
  auto m = std::make_shared<AsoupMessage>();
  m->code = code;
  m->valid = true;
  m->trainIndex = index;
  m->trainNumber = number;
  m->places.push_back(std::make_unique<Place>(4, "12340"));
  m->places.push_back(std::make_unique<Place>(5, std::to_string(number)));
  return m;
}

std::shared_ptr<AsoupMessage> Cancel(int32_t number) {
  auto m = std::make_shared<AsoupMessage>();
  m->code = "333";
  m->valid = true;
  // Place 74 holds the code of the message to be cancelled, the same "1042" the tests give to
  // Message.
  m->places.push_back(std::make_unique<Place>(74, "1042"));
  m->places.push_back(std::make_unique<Place>(4, "12340"));
  m->places.push_back(std::make_unique<Place>(5, std::to_string(number)));
  return m;
}

TEST(AsoupStoreBlock, EmptyStoreIsFiftyFourBytesAndReadsBack) {
  AsoupMessageStore store;
  qz::ByteWriter out;
  SaveAsoupStore(store, out);
  // 54 is 4 + 38 for the heading with its length, 4 + 4 for the version with its length, and 4 for
  // the entry count. The 38 counts one byte per character, including the trailing space.
  ASSERT_EQ(out.Out().size(), 54u);
  qz::ByteReader in(out.Out());
  EXPECT_EQ(in.U32(), 38u);
  EXPECT_EQ(std::string(in.View(38)), "Хранилище разобранных сообщений АСОУП ");
  EXPECT_EQ(in.U32(), 4u);
  EXPECT_EQ(std::string(in.View(4)), "1.00");
  EXPECT_EQ(in.U32(), 0u);

  AsoupMessageStore back;
  // An entry is put in beforehand to show that loading replaces the old contents instead of adding
  // to them.
  back.entries.push_back({1, Message("1042", "I", 1)});
  qz::ByteReader again(out.Out());
  EXPECT_TRUE(AsoupStoreLoad(back, again));
  EXPECT_TRUE(back.entries.empty());
}

TEST(AsoupStoreBlock, WrongHeadingAndDamageKeepWhatWasRead) {
  qz::ByteWriter bad;
  // This heading lacks the trailing space, so its length is 37 instead of 38. That alone is enough
  // for error 101.
  asoup_bin::WriteString(bad, "Хранилище разобранных сообщений АСОУП");
  asoup_bin::WriteString(bad, "1.00");
  bad.U32(0);
  AsoupMessageStore store;
  ParseError error;
  qz::ByteReader in(bad.Out());
  EXPECT_FALSE(AsoupStoreLoad(store, in, {}, &error));
  EXPECT_EQ(error.code, 101);

  AsoupMessageStore full;
  for (int i = 0; i < 3; ++i) AsoupStoreAdd(full, Message("1042", "I", 2001 + i), 1000 + i);
  qz::ByteWriter out;
  SaveAsoupStore(full, out);
  // Cut inside the third entry: two stay.
  const std::string bytes = out.Out().substr(0, out.Out().size() - 3);
  qz::ByteReader cut(bytes);
  std::vector<size_t> positions;
  // The callback runs at the start of an entry, before it is known to be readable, so the damaged
  // third one is reported too: three positions but two entries. The first position is 54, just
  // past the heading, version and count.
  EXPECT_FALSE(AsoupStoreLoad(store, cut, [&](size_t at) { positions.push_back(at); }, &error));
  EXPECT_EQ(error.code, 100);
  EXPECT_EQ(store.entries.size(), 2u);
  ASSERT_EQ(positions.size(), 3u);
  EXPECT_EQ(positions[0], 54u);
}

TEST(AsoupStoreBlock, SizeHintFollowsTheSaveUpToOneMegabyte) {
  AsoupMessageStore store;
  auto big = Message("1042", std::string(300, 'x'), 1);
  AsoupStoreAdd(store, big, 1);
  qz::ByteWriter out;
  SaveAsoupStore(store, out);
  EXPECT_EQ(store.saveHint, out.Out().size());
  // The store holds the same message object, so places added here show up in the next save without
  // another AsoupStoreAdd. Eight times 300000 bytes is 2.4 million, well over the cap of 1048576
  // on the hint.
  for (int i = 0; i < 8; ++i) big->places.push_back(std::make_unique<Place>(107, std::string(300000, 'y')));
  qz::ByteWriter large;
  SaveAsoupStore(store, large);
  EXPECT_GT(large.Out().size(), 2000000u);
  EXPECT_EQ(store.saveHint, 1048576u);
}

TEST(AsoupStoreTransfer, ChunksOfThirtyTwoLedByKindFive) {
  AsoupMessageStore store;
  for (int i = 0; i < 70; ++i) AsoupStoreAdd(store, Message("1042", "I", i + 1), i);
  const std::vector<std::string> messages = AsoupTransferMessages(store.entries);
  ASSERT_EQ(messages.size(), 3u);
  // 70 entries split as 32 + 32 + 6, so the last block is short and no empty one follows.
  const uint32_t expected[] = {32, 32, 6};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_GT(messages[i].size(), 5u);
    EXPECT_EQ(messages[i][0], '\x05');
    AsoupEntryList list;
    // The leading kind byte is not part of the block and has to be cut off before reading.
    EXPECT_TRUE(AsoupStoreFromBlock(list, std::string_view(messages[i]).substr(1)));
    EXPECT_EQ(list.size(), expected[i]);
  }
  EXPECT_TRUE(AsoupTransferMessages({}).empty());
  AsoupEntryList none;
  // A start at the end of the list gives a block with just its four-byte count of zero, whereas
  // AsoupTransferMessages sends nothing at all for an empty list.
  EXPECT_EQ(AsoupStoreToBlock(store.entries, 70, 32), std::string(4, '\0'));
}

TEST(AsoupStoreTransfer, DamagedBlockAppliesTheEntriesBeforeTheDamage) {
  AsoupMessageStore sender;
  for (int i = 0; i < 3; ++i) AsoupStoreAdd(sender, Message("1042", "I", 2001 + i), 500 + i);
  std::string block = AsoupStoreToBlock(sender.entries, 0, 3);
  // Two bytes less leaves the third entry incomplete; the two before it are already applied and
  // stay.
  block.resize(block.size() - 2);
  AsoupMessageStore store;
  ReceiveAsoupMessages(store, block);
  EXPECT_EQ(store.entries.size(), 2u);
}

TEST(AsoupStoreTransfer, CancelAppliesInTheBlocksOrder) {
  // The sender's intake lists a text's messages before its cancels and has
  // removed the cancelled one itself: the receiver must end the same.
  const std::string both = AsoupStoreToBlock({{100, Message("1042", "I", 2001)}, {101, Cancel(2001)}}, 0, 2);
  AsoupMessageStore empty;
  ReceiveAsoupMessages(empty, both);
  // Empty also means that the cancel itself is not kept as an entry.
  EXPECT_TRUE(empty.entries.empty());

  // A cancel ahead of its message finds nothing; the message stays.
  const std::string reversed = AsoupStoreToBlock({{101, Cancel(2001)}, {100, Message("1042", "I", 2001)}}, 0, 2);
  AsoupMessageStore store;
  ReceiveAsoupMessages(store, reversed);
  ASSERT_EQ(store.entries.size(), 1u);
  EXPECT_EQ(store.entries[0].message->code, "1042");
  EXPECT_EQ(store.entries[0].time, 100);

  AsoupMessageStore holding;
  AsoupStoreAdd(holding, Message("1042", "I", 2001), 50);
  AsoupStoreAdd(holding, Message("1042", "I", 2002), 51);
  // Only train 2001 goes. Train 2002 has the same code and station, so the number decides.
  ReceiveAsoupMessages(holding, AsoupStoreToBlock({{101, Cancel(2001)}}, 0, 1));
  ASSERT_EQ(holding.entries.size(), 1u);
  EXPECT_EQ(holding.entries[0].message->trainNumber, 2002);
}

TEST(AsoupStoreUpkeep, DropsAfterOneDayAndListsOutliveIt) {
  AsoupMessageStore store;
  AsoupStoreAdd(store, Message("1042", "I", 2001), 1000);
  const AsoupEntryList handedOut = AsoupStoreGet(store, 2001, "I");
  ASSERT_EQ(handedOut.size(), 1u);
  // An entry is dropped once its age reaches 86400 seconds: 1000 + 86400 = 87400, so at 87399 it
  // still stays.
  AsoupStoreUpkeep(store, 87400 - 1);
  EXPECT_EQ(store.entries.size(), 1u);
  AsoupStoreUpkeep(store, 87400);
  EXPECT_TRUE(store.entries.empty());
  // The list handed out still holds its message.
  EXPECT_EQ(handedOut[0].message->trainNumber, 2001);
}

TEST(AsoupStoreOrder, AddMergeGetFindRemove) {
  AsoupMessageStore store;
  auto a = Message("1042", "I", 2001);
  auto b = Message("1042", "I", 0);
  auto other = Message("1042", "J", 2001);
  AsoupStoreAdd(store, a, 10);
  AsoupStoreAdd(store, b, 30);
  AsoupStoreAdd(store, other, 20);
  AsoupStoreAdd(store, a, 99);  // that very message again: nothing
  ASSERT_EQ(store.entries.size(), 3u);
  EXPECT_EQ(store.entries[0].time, 30);
  EXPECT_EQ(store.entries[2].time, 10);

  const AsoupEntryList train = AsoupStoreGet(store, 2001, "I");
  // Index "I" brings in both a and b: b has train number 0, which does not rule it out for 2001.
  // The other way round, asking for number 0 below finds the "J" message numbered 2001.
  ASSERT_EQ(train.size(), 2u);
  EXPECT_EQ(train[0].message, a);  // oldest first
  EXPECT_EQ(AsoupStoreGet(store, 0, "J").size(), 1u);

  // Merge differs from Add for a message already stored: Add left the time at 10, but Merge takes
  // the new time 5 and moves the entry to the back.
  AsoupStoreMerge(store, {5, a});
  EXPECT_EQ(store.entries.size(), 3u);
  EXPECT_EQ(store.entries.back().message, a);
  EXPECT_EQ(store.entries.back().time, 5);  // the received time

  // Both a and other fit this cancel, as the last check shows once a is gone. Here the older of
  // the two wins, although other stands nearer the front.
  EXPECT_EQ(AsoupStoreFindCancelled(store, *Cancel(2001)), a);
  EXPECT_EQ(AsoupStoreFindCancelled(store, *Cancel(2009)), nullptr);
  AsoupStoreRemove(store, a.get());
  EXPECT_EQ(store.entries.size(), 2u);
  EXPECT_EQ(AsoupStoreFindCancelled(store, *Cancel(2001)), other);  // station and number agree
}

}  // namespace
