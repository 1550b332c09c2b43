// The saved-game blocks of the route lists: requests and auto-action
// routes (each record followed by the named block of its manual-cancel
// elements), the auto-action switches, the double claims and the departure
// routes. The layouts are in the folder's README ("Saved route blocks").
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "interlocking/Routes.h"
#include "qzlib/ByteImage.h"

namespace {

constexpr size_t kNamedBlockLeast = 1 + 4;  // the name's end zero and the byte count

void WriteNamedBlock(qz::ByteWriter& out, const char* name, const std::vector<uint32_t>& elements) {
  out.Bytes(name, std::strlen(name) + 1);
  out.I32(static_cast<int32_t>(elements.size() * 4));
  for (const uint32_t e : elements) out.U32(e);
}

bool ReadNamedBlock(qz::ByteReader& in, const char* name, std::vector<uint32_t>& elements) {
  const size_t length = std::strlen(name) + 1;
  if (in.View(length) != std::string_view(name, length)) return false;
  const int32_t bytes = in.I32();
  if (!in.ok() || bytes < 0 || bytes % 4 != 0 || !in.Has(static_cast<size_t>(bytes))) return false;
  elements.resize(static_cast<size_t>(bytes) / 4);
  for (uint32_t& e : elements) e = in.U32();
  return in.ok();
}

// A count read from the block that the bytes left can hold.
bool ReadCount(qz::ByteReader& in, size_t least, size_t& count) {
  const int32_t n = in.I32();
  if (!in.ok() || n < 0 || !in.HasElements(static_cast<uint64_t>(n), least)) return false;
  count = static_cast<size_t>(n);
  return true;
}

bool Refuse(std::string& error) {
  error = kSavedGameRefusal;
  return false;
}

// The fields that a request and its saved image share, listed once for
// both ways. `field(imageValue, requestField)` gives the image field's new
// value: the request's when saving; when restoring it sets the request's
// field and gives the image's back. The image is packed: its fields go by
// value, never by reference.
template <class Request, class Field>
void RequestImageFields(RouteRequestImage& image, Request& r, Field&& field) {
  image.obstacle1 = field(image.obstacle1, r.obstacle[0]);
  image.obstacleState1 = field(image.obstacleState1, r.obstacleState[0]);
  image.obstacle2 = field(image.obstacle2, r.obstacle[1]);
  image.obstacleState2 = field(image.obstacleState2, r.obstacleState[1]);
  image.route = field(image.route, r.route);
  image.stage = field(image.stage, r.stage);
  image.routeType = field(image.routeType, r.routeType);
  image.noLock = field(image.noLock, r.noLock);
  image.station = field(image.station, r.station);
  image.stationCode = field(image.stationCode, r.stationCode);
  image.signalIndex = field(image.signalIndex, r.signalIndex);
  image.buttons = field(image.buttons, r.buttons);
}

}  // namespace

std::string SaveRequestBlock(const std::vector<RouteRequest>& list) {
  qz::ByteWriter out;
  out.I32(static_cast<int32_t>(list.size()));
  for (const RouteRequest& r : list) {
    RouteRequestImage image{};
    RequestImageFields(image, r, [](auto imageValue, const auto& requestField) {
      return static_cast<decltype(imageValue)>(requestField);
    });
    image.manualCancelList = static_cast<uint32_t>(r.manualCancel.size());
    out.Bytes(&image, sizeof image);
    WriteNamedBlock(out, kManualCancelBlockName, r.manualCancel);
  }
  return out.Take();
}

bool RestoreRequestBlock(std::string_view block, std::vector<RouteRequest>& list, std::string& error) {
  qz::ByteReader in(block);
  size_t count = 0;
  const size_t least = sizeof(RouteRequestImage) + std::strlen(kManualCancelBlockName) + kNamedBlockLeast;
  if (!ReadCount(in, least, count)) return Refuse(error);
  std::vector<RouteRequest> read(count);
  for (RouteRequest& r : read) {
    auto image = in.Record<RouteRequestImage>();
    if (!ReadNamedBlock(in, kManualCancelBlockName, r.manualCancel)) return Refuse(error);
    RequestImageFields(image, r, [](auto imageValue, auto& requestField) {
      requestField = static_cast<std::remove_reference_t<decltype(requestField)>>(imageValue);
      return imageValue;
    });
  }
  if (!in.ok() || !in.AtEnd()) return Refuse(error);
  list = std::move(read);
  return true;
}

namespace {

// The blocks of entries of 32-bit fields: an int32 count, then the entries.
template <typename T>
std::string SaveEntries(const std::vector<T>& list) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
  qz::ByteWriter out;
  out.I32(static_cast<int32_t>(list.size()));
  for (const T& entry : list) out.Bytes(&entry, sizeof entry);
  return out.Take();
}

template <typename T>
bool RestoreEntries(std::string_view block, std::vector<T>& list, std::string& error) {
  qz::ByteReader in(block);
  size_t count = 0;
  if (!ReadCount(in, sizeof(T), count)) return Refuse(error);
  std::vector<T> read(count);
  for (T& entry : read) entry = in.Record<T>();
  if (!in.ok() || !in.AtEnd()) return Refuse(error);
  list = std::move(read);
  return true;
}

}  // namespace

std::string SaveAddressBlock(const std::vector<uint32_t>& list) { return SaveEntries(list); }

bool RestoreAddressBlock(std::string_view block, std::vector<uint32_t>& list, std::string& error) {
  if (!RestoreEntries(block, list, error)) return false;
  // The list is searched by bisection.
  std::sort(list.begin(), list.end());
  return true;
}

std::string SaveDoubleClaimBlock() { return SaveEntries(DoubleClaimList()); }
bool RestoreDoubleClaimBlock(std::string_view block, std::string& error) {
  return RestoreEntries(block, DoubleClaimList(), error);
}
std::string SaveDepartureBlock() { return SaveEntries(DepartureRouteList()); }
bool RestoreDepartureBlock(std::string_view block, std::string& error) {
  return RestoreEntries(block, DepartureRouteList(), error);
}
