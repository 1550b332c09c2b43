#include "com/connection_points.h"

#include <algorithm>

namespace com {
namespace {

// Enumerators over a copy taken when they were made; each item handed out
// carries a new reference. `Put` writes one item into the caller's slot.
template <class Interface, class Element, class Item, void (*Put)(const Item&, Element*)>
class EnumImpl final : public ComObject<Interface> {
 public:
  explicit EnumImpl(std::vector<Item> items, size_t pos = 0) : items_(std::move(items)), pos_(pos) {}

  HRESULT Next(ULONG count, Element* out, ULONG* fetched) override {
    if (!out || (!fetched && count != 1)) return E_POINTER;
    ULONG n = 0;
    for (; n < count && pos_ < items_.size(); ++n, ++pos_) Put(items_[pos_], &out[n]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    size_t left = items_.size() - pos_;
    pos_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(Interface** out) override {
    if (!out) return E_POINTER;
    *out = MakeObject<EnumImpl>(items_, pos_).Detach();
    return S_OK;
  }

 private:
  std::vector<Item> items_;
  size_t pos_;
};

using ConnectionItem = std::pair<ComPtr<IUnknown>, DWORD>;
void PutConnection(const ConnectionItem& item, CONNECTDATA* out) {
  out->pUnk = item.first.Get();
  out->pUnk->AddRef();
  out->dwCookie = item.second;
}
void PutPoint(const ComPtr<IConnectionPoint>& item, IConnectionPoint** out) { item.CopyTo(out); }

using EnumConnectionsImpl = EnumImpl<IEnumConnections, CONNECTDATA, ConnectionItem, &PutConnection>;
using EnumConnectionPointsImpl =
    EnumImpl<IEnumConnectionPoints, IConnectionPoint*, ComPtr<IConnectionPoint>, &PutPoint>;

}  // namespace

ConnectionPointBase::ConnectionPointBase(IConnectionPointContainer& container, const IID& sinkIid, size_t maxSinks)
    : container_(container), sinkIid_(sinkIid), maxSinks_(maxSinks) {}

ConnectionPointBase::~ConnectionPointBase() = default;

HRESULT ConnectionPointBase::QueryInterface(const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IUnknown::iid || riid == IConnectionPoint::iid) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG ConnectionPointBase::AddRef() { return container_.AddRef(); }
ULONG ConnectionPointBase::Release() { return container_.Release(); }

HRESULT ConnectionPointBase::GetConnectionInterface(IID* riid) {
  if (!riid) return E_POINTER;
  *riid = sinkIid_;
  return S_OK;
}

HRESULT ConnectionPointBase::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return E_POINTER;
  *out = &container_;
  container_.AddRef();
  return S_OK;
}

HRESULT ConnectionPointBase::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  ComPtr<IUnknown> typed;
  if (FAILED(sink->QueryInterface(sinkIid_, typed.PutVoid())) || !typed) return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::mutex> lock(mutex_);
  if (connections_.size() >= maxSinks_) return CONNECT_E_ADVISELIMIT;
  DWORD c = nextCookie_;
  // Skip 0 and cookies still in use once the counter has wrapped.
  while (c == 0 || std::any_of(connections_.begin(), connections_.end(), [c](const Connection& x) { return x.cookie == c; }))
    ++c;
  nextCookie_ = c + 1;
  connections_.push_back(Connection{c, std::move(typed)});
  *cookie = c;
  return S_OK;
}

HRESULT ConnectionPointBase::Unadvise(DWORD cookie) {
  ComPtr<IUnknown> released;  // released after the lock is left
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [cookie](const Connection& x) { return x.cookie == cookie; });
    if (cookie == 0 || it == connections_.end()) return CONNECT_E_NOCONNECTION;
    released = std::move(it->sink);
    connections_.erase(it);
  }
  return S_OK;
}

HRESULT ConnectionPointBase::EnumConnections(IEnumConnections** out) {
  if (!out) return E_POINTER;
  std::vector<ConnectionItem> items;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : connections_) items.emplace_back(c.sink, c.cookie);
  }
  *out = MakeObject<EnumConnectionsImpl>(std::move(items)).Detach();
  return S_OK;
}

size_t ConnectionPointBase::SinkCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.size();
}

void ConnectionPointBase::UnadviseAll() {
  std::vector<Connection> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(connections_);
  }
}

std::vector<ComPtr<IUnknown>> ConnectionPointBase::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ComPtr<IUnknown>> sinks;
  sinks.reserve(connections_.size());
  for (const auto& c : connections_) sinks.push_back(c.sink);
  return sinks;
}

HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPointBase*> points, const IID& riid,
                              IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (ConnectionPointBase* p : points) {
    IID iid{};
    p->GetConnectionInterface(&iid);
    if (iid == riid) {
      *out = p;
      p->AddRef();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT EnumConnectionPointsOf(std::initializer_list<ConnectionPointBase*> points, IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  std::vector<ComPtr<IConnectionPoint>> items(points.begin(), points.end());
  *out = MakeObject<EnumConnectionPointsImpl>(std::move(items)).Detach();
  return S_OK;
}

}  // namespace com
