#pragma once
// The store of the parsed ASOUP messages a workstation has accepted or
// received: written into the train-graph file and read back from it, sent
// in blocks to the other workstations and merged from theirs, asked for the
// messages of a train, and rid of messages older than a game day.
//
// Entries hold their messages by shared ownership: a list handed out (a
// train's messages, a dialog's snapshot) keeps its messages alive when the
// upkeep or a reload drops them from the store.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Asoup_lang/AsoupMessage.h"
#include "qzlib/ByteImage.h"

struct AsoupStoreEntry {
  int32_t time = 0;  // game second of the first acceptance
  std::shared_ptr<AsoupMessage> message;
};
using AsoupEntryList = std::vector<AsoupStoreEntry>;

// Constants of the store.
namespace asoup_store {
constexpr int32_t kUpkeepPeriod = 3600;
constexpr int32_t kRetention = 86400;
constexpr size_t kInitialSaveHint = 100;
constexpr size_t kMaxSaveHint = 1048576;
constexpr size_t kChunk = 32;
inline constexpr const char* kHeading = "Хранилище разобранных сообщений АСОУП ";
inline constexpr const char* kVersion = "1.00";
}  // namespace asoup_store

class AsoupMessageStore {
 public:
  // Newest first after an addition; oldest first after the upkeep.
  AsoupEntryList entries;
  // The save buffer's size hint.
  size_t saveHint = asoup_store::kInitialSaveHint;
  // Set by the first save: the upkeep runs from then on.
  bool upkeepRegistered = false;
};

// The game in hand's store.
AsoupMessageStore& AsoupStore();

// Adds a message of the local intake at game time `now`, merging the train
// keys of every stored message with it; nothing when it is stored already.
void AsoupStoreAdd(AsoupMessageStore& store, std::shared_ptr<AsoupMessage> message, int32_t now);
// Adds a received entry with its time; a message stored already takes the
// entry's time.
void AsoupStoreMerge(AsoupMessageStore& store, AsoupStoreEntry entry);
// The newest stored message that `cancel` cancels, or none.
std::shared_ptr<AsoupMessage> AsoupStoreFindCancelled(const AsoupMessageStore& store, const AsoupMessage& cancel);
// Takes the entry of that very message out.
void AsoupStoreRemove(AsoupMessageStore& store, const AsoupMessage* message);
// The entries concerning the train, oldest first; number 0 selects by the
// index alone.
AsoupEntryList AsoupStoreGet(const AsoupMessageStore& store, int32_t number, const std::string& index);
// Drops the entries not later than `now` - one day, after sorting oldest
// first.
void AsoupStoreUpkeep(AsoupMessageStore& store, int32_t now);
// The periodic task of the run's store (every kUpkeepPeriod game seconds):
// the upkeep once the graph has been saved.
void AsoupStorePeriodicUpkeep(int32_t now);

// The store block of the train-graph file, appended to `out`; the size hint
// follows the size written. The first save starts the upkeep.
void SaveAsoupStore(AsoupMessageStore& store, qz::ByteWriter& out);
// Empties the store and reads a store block into it; `progress` (may be
// empty) hears the position before each entry. False on damage, with the
// entries read before it kept and `error` (may be null) telling it.
bool AsoupStoreLoad(AsoupMessageStore& store, qz::ByteReader& in, const std::function<void(size_t)>& progress = {},
                    ParseError* error = nullptr);

// The transfer block of at most `wanted` entries of `list` from `first` on:
// a count, then the entries, built in memory.
std::string AsoupStoreToBlock(const AsoupEntryList& list, size_t first, size_t wanted);
// Fills `list` anew from a transfer block; on damage keeps the entries read
// before it, logs the rest of the block in hexadecimal and answers false.
bool AsoupStoreFromBlock(AsoupEntryList& list, std::string_view block);
// The network messages (kind 5) that carry `list`: chunks of 32 entries,
// each led by the byte 5.
std::vector<std::string> AsoupTransferMessages(const AsoupEntryList& list);
// Applies a received transfer block: a cancelling message removes the
// message it cancels and is not kept; any other is merged.
void ReceiveAsoupMessages(AsoupMessageStore& store, std::string_view block);
void ReceiveAsoupMessages(const uint8_t* bytes, uint32_t count);
