/*
 * Keeps a game's client records, its connected peers, a rights matrix and one pending slice, all
 * behind a single mutex. The matrix is one flat byte vector, rightsWidth_ bytes to a row, and
 * erasing a record takes out the rights row of the same index. Every method except Instance locks
 * for itself and the list getters return copies, so a count or index may be out of date by the
 * next call.
 */
#include <algorithm>

#include "Net/PeerExchange.h"
#include "qzlib/GameSlots.h"

namespace {

constinit const GameSlot<ClientTable> kClientTableSlot("client table");

}  // namespace

ClientTable& ClientTable::Instance() { return *kClientTableSlot; }

size_t ClientTable::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return records_.size();
}

std::vector<ClientTable::Record> ClientTable::Records() const {
  std::lock_guard<std::mutex> guard(lock_);
  return records_;
}

ClientTable::Record ClientTable::Get(size_t index) const {
  std::lock_guard<std::mutex> guard(lock_);
  // An index past the end yields a default record, so a caller whose count has gone stale reads no
  // foreign memory.
  if (index >= records_.size()) return Record{};
  return records_[index];
}

void ClientTable::Set(size_t index, const Record& record) {
  std::lock_guard<std::mutex> guard(lock_);
  // Setting past the end fills the gap with default records: with 2 records, index 5 makes 6, and
  // 2 to 4 are blank.
  if (index >= records_.size()) records_.resize(index + 1, Record{});
  records_[index] = record;
}

size_t ClientTable::Add(const Record& record) {
  std::lock_guard<std::mutex> guard(lock_);
  records_.push_back(record);
  return records_.size() - 1;
}

void ClientTable::Erase(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= records_.size()) return;
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
  // Later rows must move up along with their records. The test asks for a complete row: with width
  // 3 and 6 bytes, index 1 removes bytes 3 to 5, while index 2 has no row to remove.
  if (rightsWidth_ > 0 && (index + 1) * rightsWidth_ <= rights_.size()) {
    auto at = rights_.begin() + static_cast<std::ptrdiff_t>(index * rightsWidth_);
    rights_.erase(at, at + static_cast<std::ptrdiff_t>(rightsWidth_));
  }
}

void ClientTable::AddConnected(const NxPeer& peer) {
  std::lock_guard<std::mutex> guard(lock_);
  if (std::find(connected_.begin(), connected_.end(), peer) == connected_.end()) connected_.push_back(peer);
}

size_t ClientTable::RemoveConnected(const NxPeer& peer) {
  std::lock_guard<std::mutex> guard(lock_);
  size_t before = connected_.size();
  connected_.erase(std::remove(connected_.begin(), connected_.end(), peer), connected_.end());
  return before - connected_.size();
}

std::vector<NxPeer> ClientTable::Connected() const {
  std::lock_guard<std::mutex> guard(lock_);
  return connected_;
}

void ClientTable::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  records_.clear();
  connected_.clear();
  rights_.clear();
  rightsWidth_ = 0;
}

// The connected peers and the rights matrix stay as they are.
void ClientTable::ClearRecords() {
  std::lock_guard<std::mutex> guard(lock_);
  records_.clear();
}

size_t ClientTable::RightsWidth() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rightsWidth_;
}

size_t ClientTable::RightsRows() const {
  std::lock_guard<std::mutex> guard(lock_);
  return rightsWidth_ ? rights_.size() / rightsWidth_ : 0;
}

uint8_t ClientTable::RightsAt(size_t row, size_t station) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Without this test a station beyond the width would read the next row: at width 3, row 0
  // station 3 is byte 3, the start of row 1.
  if (station >= rightsWidth_) return 0;
  const size_t at = row * rightsWidth_ + station;
  return at < rights_.size() ? rights_[at] : 0;
}

void ClientTable::SetRightsAt(size_t row, size_t station, uint8_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  if (station >= rightsWidth_) return;
  const size_t at = row * rightsWidth_ + station;
  if (at < rights_.size()) rights_[at] = value;
}

size_t ClientTable::AddRightsRow(size_t width) {
  std::lock_guard<std::mutex> guard(lock_);
  if (rightsWidth_ != width) {
    // A matrix of another station count is of another game: start afresh.
    rights_.clear();
    rightsWidth_ = width;
  }
  rights_.resize(rights_.size() + width, 0);
  return width ? rights_.size() / width - 1 : 0;
}

void ClientTable::ResetRights(size_t rows, size_t width) {
  std::lock_guard<std::mutex> guard(lock_);
  rightsWidth_ = width;
  rights_.assign(rows * width, 0);
}

void ClientTable::StoreSlice(std::vector<uint8_t> slice) {
  std::lock_guard<std::mutex> guard(lock_);
  slice_ = std::move(slice);
  // The flag, not the size, marks a waiting slice, so an empty one counts too.
  hasSlice_ = true;
}

bool ClientTable::TakeSlice(std::vector<uint8_t>& slice) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!hasSlice_) return false;
  slice = std::move(slice_);
  slice_.clear();
  hasSlice_ = false;
  return true;
}
