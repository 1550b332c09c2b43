/*
 * Keeps messages with their times, hands out those that concern a train, and moves them through
 * save files and transfer blocks. Adding a new message first exchanges train keys with those
 * already stored, so related trains find each other's messages. The order of `entries` depends on
 * the last operation: adding a new one sorts newest first, upkeep sorts oldest first. Saves and
 * blocks share one entry format, written by AppendEntries, but only saves put a heading and
 * version before it.
 */
#include "Asoup_lang/AsoupStore.h"

#include <algorithm>
#include <cstdio>

#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

void SortNewestFirst(AsoupEntryList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const AsoupStoreEntry& a, const AsoupStoreEntry& b) { return a.time > b.time; });
}

// Compares addresses, not contents: two messages with equal fields are different entries. Returns
// end() when the message is not stored.
AsoupEntryList::iterator FindEntry(AsoupEntryList& list, const AsoupMessage* m) {
  for (auto it = list.end(); it != list.begin();) {
    --it;
    if (it->message.get() == m) return it;
  }
  return list.end();
}

void AppendEntries(qz::ByteWriter& out, const AsoupEntryList& list, size_t first, size_t wanted) {
  // A start past the end gives a count of 0, and the last part may be short: with 10 entries,
  // first = 8 and wanted = 5, two are written.
  const size_t n = first < list.size() ? std::min(wanted, list.size() - first) : 0;
  out.U32(static_cast<uint32_t>(n));
  for (size_t i = first; i < first + n; ++i) {
    out.I32(list[i].time);
    list[i].message->AppendTo(out);
  }
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The game's store: each game starts with no message, and a message of one
// game is never offered in the next.
constinit const GameSlot<AsoupMessageStore> kStoreSlot("ASOUP message store");

}  // namespace

AsoupMessageStore& AsoupStore() { return *kStoreSlot; }

// A null message, or one already stored, changes nothing; the stored time stays as it was, unlike
// in AsoupStoreMerge.
void AsoupStoreAdd(AsoupMessageStore& store, std::shared_ptr<AsoupMessage> message, int32_t now) {
  if (!message || FindEntry(store.entries, message.get()) != store.entries.end()) return;
  // Runs before the insertion, so the message is not merged with itself and `message` has not been
  // moved from yet.
  for (AsoupStoreEntry& e : store.entries) e.message->MergeTrainKeys(*message);
  store.entries.push_back({now, std::move(message)});
  SortNewestFirst(store.entries);
}

void AsoupStoreMerge(AsoupMessageStore& store, AsoupStoreEntry entry) {
  if (!entry.message) return;
  // The same message object arriving again only takes the new time and is not entered twice.
  if (auto it = FindEntry(store.entries, entry.message.get()); it != store.entries.end()) {
    it->time = entry.time;
    return;
  }
  for (AsoupStoreEntry& e : store.entries) e.message->MergeTrainKeys(*entry.message);
  store.entries.push_back(std::move(entry));
  SortNewestFirst(store.entries);
}

// The result shares ownership, so the message stays alive for the caller even after
// AsoupStoreRemove.
std::shared_ptr<AsoupMessage> AsoupStoreFindCancelled(const AsoupMessageStore& store, const AsoupMessage& cancel) {
  for (auto it = store.entries.rbegin(); it != store.entries.rend(); ++it)
    if (cancel.IsCancelOf(*it->message)) return it->message;
  return nullptr;
}

void AsoupStoreRemove(AsoupMessageStore& store, const AsoupMessage* message) {
  if (auto it = FindEntry(store.entries, message); it != store.entries.end()) store.entries.erase(it);
}

// Returns its own list, oldest first, whatever order the store is in. The entries are copies, but
// they share their messages with the store.
AsoupEntryList AsoupStoreGet(const AsoupMessageStore& store, int32_t number, const std::string& index) {
  AsoupEntryList list;
  for (const AsoupStoreEntry& e : store.entries)
    if (e.message->ConcernsTrain(number, index)) list.push_back(e);
  std::stable_sort(list.begin(), list.end(),
                   [](const AsoupStoreEntry& a, const AsoupStoreEntry& b) { return a.time < b.time; });
  return list;
}

void AsoupStoreUpkeep(AsoupMessageStore& store, int32_t now) {
  // 64-bit arithmetic keeps the subtraction from overflowing when `now` is close to the lower
  // limit of int32_t.
  const int64_t cutoff = int64_t(now) - asoup_store::kRetention;
  std::stable_sort(store.entries.begin(), store.entries.end(),
                   [](const AsoupStoreEntry& a, const AsoupStoreEntry& b) { return a.time < b.time; });
  // The limit itself is already too old: an entry at now - kRetention goes, one a single unit
  // later stays.
  std::erase_if(store.entries, [&](const AsoupStoreEntry& e) { return e.time <= cutoff; });
}

void SaveAsoupStore(AsoupMessageStore& store, qz::ByteWriter& out) {
  qz::ByteWriter block;
  block.Out().reserve(store.saveHint);
  asoup_bin::WriteString(block, asoup_store::kHeading);
  asoup_bin::WriteString(block, asoup_store::kVersion);
  AppendEntries(block, store.entries, 0, store.entries.size());
  out.Bytes(block.Out().data(), block.Out().size());
  // The largest block so far sets the next reservation, capped so that one huge save does not make
  // later ones reserve as much.
  store.saveHint = std::min(std::max(store.saveHint, block.Out().size()), asoup_store::kMaxSaveHint);
  // AsoupStorePeriodicUpkeep passes over a store until this flag is set.
  store.upkeepRegistered = true;
}

void AsoupStorePeriodicUpkeep(int32_t now) {
  AsoupMessageStore& store = AsoupStore();
  if (store.upkeepRegistered) AsoupStoreUpkeep(store, now);
}

// The store is emptied before anything is read. When a ParseError stops the reading, the result is
// false and the entries read up to then remain in the store.
bool AsoupStoreLoad(AsoupMessageStore& store, qz::ByteReader& in, const std::function<void(size_t)>& progress,
                    ParseError* error) {
  store.entries.clear();
  try {
    // The two reads must happen in this order, as SaveAsoupStore writes the heading first; ||
    // guarantees it.
    if (asoup_bin::ReadString(in) != asoup_store::kHeading || asoup_bin::ReadString(in) != asoup_store::kVersion)
      throw ParseErrorText(101, true);
    const uint32_t n = asoup_bin::ReadCount(in);
    for (uint32_t i = 0; i < n; ++i) {
      if (progress) progress(in.Position());
      AsoupStoreEntry e;
      e.time = asoup_bin::ReadI32(in);
      e.message = AsoupMessage::ReadFrom(in);
      store.entries.push_back(std::move(e));
    }
  } catch (const ParseError& e) {
    if (error) *error = e;
    return false;
  }
  return true;
}

std::string AsoupStoreToBlock(const AsoupEntryList& list, size_t first, size_t wanted) {
  qz::ByteWriter out;
  AppendEntries(out, list, first, wanted);
  return std::move(out.Out());
}

// Replaces the list. On a damaged block it returns false but keeps the entries read before the
// damage, and ReceiveAsoupMessages goes on with those.
bool AsoupStoreFromBlock(AsoupEntryList& list, std::string_view block) {
  list.clear();
  qz::ByteReader in(block);
  try {
    const uint32_t n = asoup_bin::ReadCount(in);
    for (uint32_t i = 0; i < n; ++i) {
      AsoupStoreEntry e;
      e.time = asoup_bin::ReadI32(in);
      e.message = AsoupMessage::ReadFrom(in);
      list.push_back(std::move(e));
    }
  } catch (const ParseError& e) {
    // The bytes go to the log in hexadecimal: a damaged block is no text.
    LogError("%s", ("Ошибка разбора сообщений АСОУП. " + ParseErrorAtLine(e) + " szBuff=0x" +
                    [&] {
                      char size[16];
                      std::snprintf(size, sizeof size, "%zX", block.size());
                      return std::string(size);
                    }() +
                    " Buff=[" + Hex(block) + "]")
                       .c_str());
    return false;
  }
  return true;
}

// Each message is one leading byte and a block of at most kChunk entries with its own count, so
// each can be read alone. With 2 * kChunk + 1 entries there are three messages, the last with one
// entry; an empty list gives none.
std::vector<std::string> AsoupTransferMessages(const AsoupEntryList& list) {
  std::vector<std::string> messages;
  for (size_t first = 0; first < list.size(); first += asoup_store::kChunk) {
    std::string message(1, '\x05');
    message += AsoupStoreToBlock(list, first, asoup_store::kChunk);
    messages.push_back(std::move(message));
  }
  return messages;
}

// The block must start at its count, without the leading byte added by AsoupTransferMessages.
// Entries are handled in block order, so a cancel acts only on what is in the store by then. It
// removes at most one message and is not stored itself.
void ReceiveAsoupMessages(AsoupMessageStore& store, std::string_view block) {
  AsoupEntryList received;
  AsoupStoreFromBlock(received, block);
  for (AsoupStoreEntry& e : received) {
    if (e.message->code == kAsoupCancelType) {
      if (auto cancelled = AsoupStoreFindCancelled(store, *e.message)) AsoupStoreRemove(store, cancelled.get());
      continue;
    }
    AsoupStoreMerge(store, std::move(e));
  }
}

void ReceiveAsoupMessages(const uint8_t* bytes, uint32_t count) {
  if (bytes == nullptr) return;
  ReceiveAsoupMessages(AsoupStore(), std::string_view(reinterpret_cast<const char*>(bytes), count));
}
