#pragma once
// Connection points: how a server calls back the sinks of its clients.
//
// A server that fires events implements IConnectionPointContainer and holds
// one com::ConnectionPoint<Sink> member per outgoing interface:
//
//   class Thing : public com::ComObject<IThing, IConnectionPointContainer> {
//     com::ConnectionPoint<IThingEvents> events_{*this};
//     HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
//       return com::EnumConnectionPointsOf({&events_}, out);
//     }
//     HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** out) override {
//       return com::FindConnectionPointIn({&events_}, riid, out);
//     }
//     void Changed() { events_.Fire([&](IThingEvents* s) { s->Changed(); }); }
//   };
//
// A connection point lives inside its container: its AddRef and Release are
// the container's, so a client holding the point keeps the container alive.
#include "com/base.h"
#include "com/object.h"

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

struct IConnectionPointContainer;
struct IConnectionPoint;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

// The enumerators hand out new references; the caller releases them.
// Next: S_OK when `count` items were fetched, else S_FALSE; `fetched` may be
// null only when `count` is 1.
struct IEnumConnections : IUnknown {
  static constexpr IID iid = com::GuidLiteral("B196B287-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** out) = 0;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr IID iid = com::GuidLiteral("B196B285-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** out) = 0;
};

struct IConnectionPoint : IUnknown {
  static constexpr IID iid = com::GuidLiteral("B196B286-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetConnectionInterface(IID* riid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
  // CONNECT_E_CANNOTCONNECT when the sink lacks the outgoing interface,
  // CONNECT_E_ADVISELIMIT when the point is full. Cookies are never 0.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // CONNECT_E_NOCONNECTION for a cookie that is not advised.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** out) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID iid = com::GuidLiteral("B196B284-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) = 0;
  // CONNECT_E_NOCONNECTION when the container has no point for `riid`.
  virtual HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** out) = 0;
};

namespace com {

// The untyped part of a connection point (see ConnectionPoint below).
class ConnectionPointBase : public IConnectionPoint {
 public:
  ConnectionPointBase(IConnectionPointContainer& container, const IID& sinkIid, size_t maxSinks);
  ~ConnectionPointBase();
  ConnectionPointBase(const ConnectionPointBase&) = delete;
  ConnectionPointBase& operator=(const ConnectionPointBase&) = delete;

  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* riid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** out) override;

  size_t SinkCount() const;
  // Drops every sink (a server shutting down).
  void UnadviseAll();

 protected:
  // The sinks at this moment, each the result of QueryInterface(sinkIid).
  std::vector<ComPtr<IUnknown>> Snapshot() const;

 private:
  struct Connection {
    DWORD cookie;
    ComPtr<IUnknown> sink;
  };
  IConnectionPointContainer& container_;
  const IID sinkIid_;
  const size_t maxSinks_;
  mutable std::mutex mutex_;
  std::vector<Connection> connections_;
  DWORD nextCookie_ = 1;
};

// The connection point for the outgoing interface Sink. Fire calls `call`
// with each sink advised at the moment of the call, outside the point's lock
// (a sink may advise or unadvise from inside), and returns how many it
// called.
template <class Sink>
class ConnectionPoint final : public ConnectionPointBase {
 public:
  static constexpr size_t kUnlimited = static_cast<size_t>(-1);
  explicit ConnectionPoint(IConnectionPointContainer& container, size_t maxSinks = kUnlimited)
      : ConnectionPointBase(container, Sink::iid, maxSinks) {}

  template <class F>
  size_t Fire(F&& call) {
    auto sinks = Snapshot();
    for (auto& s : sinks) call(static_cast<Sink*>(s.Get()));
    return sinks.size();
  }
};

// The two methods of IConnectionPointContainer over a server's points.
HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPointBase*> points, const IID& riid,
                              IConnectionPoint** out);
HRESULT EnumConnectionPointsOf(std::initializer_list<ConnectionPointBase*> points, IEnumConnectionPoints** out);

}  // namespace com
