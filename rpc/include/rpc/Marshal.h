#pragma once
// The marshalling engine: a procedure is described once, as its result type
// and the list of its parameter kinds below; from that one description the
// client stub (Stub) and the server's dispatch entry (ServerCall) are made,
// so that both sides always agree on order, direction and wire type.
//
// Parameter kinds (the C++ type each stands for in the routine's signature):
//   Long                 in long                 int32_t
//   Char                 in char                 char
//   String               in string (NUL-ended)   const char*
//   LongOut, LongInOut   out / in-out long       int32_t*
//   InArray<E, S>        in E[n]                 const E*
//   OutArray<E, S>       out E[n]                E*
//   InOutArray<E, S>     in-out E[n]             E*
//   RecordOut<R>         out R                   R*
// with S the size of the array: SizeIs<K> is the value of parameter K
// (1-based, an in long), SizeIsRef<K> the value that parameter K (an out or
// in-out long) holds when the array is marshalled.
//
// The caller's array holds at least as many elements as its size says when
// the call is made: a stub sends that many of an in or in-out array, and it
// takes back at most that many (a reply with more is a bad reply), so
// nothing is written past the caller's array. The pointer carries
// no length of its own, so a size larger than the array is the caller's
// fault that the stub cannot see.
//
// Element types travel by WireCodec<E>: the element's memory bytes unless a
// record specialises it (a record whose wire layout differs from memory).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "qzlib/ByteImage.h"
#include "rpc/Client.h"
#include "rpc/Frame.h"

namespace rpc {

template <class T>
struct WireCodec {
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr size_t kWireSize = sizeof(T);
  static void Write(qz::ByteWriter& w, const T& v) { w.Bytes(&v, sizeof v); }
  static void Read(qz::ByteReader& r, T& v) { r.Bytes(&v, sizeof v); }
};

struct NoSize {};
template <int K>
struct SizeIs {};
template <int K>
struct SizeIsRef {};

namespace detail {

// How a parameter's value can size an array: by value (an in long) or by
// reference (an out or in-out long).
enum class ScalarUse { None, Value, Ref };

inline uint32_t ClampCount(int64_t n) { return n < 0 ? 0 : n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n); }

inline int64_t ClientScalar(int32_t v) { return v; }
inline int64_t ClientScalar(int32_t* p) { return p ? *p : 0; }

template <class Params, int K>
constexpr bool SizeParamValid(ScalarUse use) {
  if constexpr (K < 1 || K > static_cast<int>(std::tuple_size_v<Params>)) return false;
  else return std::tuple_element_t<K - 1, Params>::kUse == use;
}
template <class Params, int K>
constexpr bool SizeParamValid(SizeIs<K>) { return SizeParamValid<Params, K>(ScalarUse::Value); }
template <class Params, int K>
constexpr bool SizeParamValid(SizeIsRef<K>) { return SizeParamValid<Params, K>(ScalarUse::Ref); }
template <class S, class Params>
constexpr bool SizeValid() {
  if constexpr (std::is_same_v<S, NoSize>) return true;
  else return SizeParamValid<Params>(S{});
}

template <class Tuple, int K>
int64_t ClientSizeOf(const Tuple& args, SizeIs<K>) { return ClientScalar(std::get<K - 1>(args)); }
template <class Tuple, int K>
int64_t ClientSizeOf(const Tuple& args, SizeIsRef<K>) { return ClientScalar(std::get<K - 1>(args)); }
template <class Tuple, int K>
int64_t ServerSizeOf(const Tuple& holders, SizeIs<K>) { return std::get<K - 1>(holders).value; }
template <class Tuple, int K>
int64_t ServerSizeOf(const Tuple& holders, SizeIsRef<K>) { return std::get<K - 1>(holders).value; }

}  // namespace detail

// ---------------------------------------------------------------- scalars

struct Long {
  using Arg = int32_t;
  using Size = NoSize;
  static constexpr auto kUse = detail::ScalarUse::Value;
  static void Request(qz::ByteWriter& w, Arg a, uint32_t) { w.I32(a); }
  static void Reply(qz::ByteReader&, Arg, uint32_t) {}
  static bool Check(Arg) { return true; }
  struct Holder {
    int32_t value = 0;
    void Read(qz::ByteReader& r) { value = r.I32(); }
    bool Prepare(int64_t) { return true; }
    void Allocate() {}
    void Write(qz::ByteWriter&, int64_t) const {}
    size_t ReplyBytes() const { return 0; }
    Arg AsArg() { return value; }
  };
};

struct Char {
  using Arg = char;
  using Size = NoSize;
  static constexpr auto kUse = detail::ScalarUse::None;
  static void Request(qz::ByteWriter& w, Arg a, uint32_t) { w.U8(static_cast<uint8_t>(a)); }
  static void Reply(qz::ByteReader&, Arg, uint32_t) {}
  static bool Check(Arg) { return true; }
  struct Holder {
    char value = 0;
    void Read(qz::ByteReader& r) { value = static_cast<char>(r.U8()); }
    bool Prepare(int64_t) { return true; }
    void Allocate() {}
    void Write(qz::ByteWriter&, int64_t) const {}
    size_t ReplyBytes() const { return 0; }
    Arg AsArg() { return value; }
  };
};

// A text: u32 count of bytes with the terminating NUL, then the bytes. The
// server takes it only when the last byte counted is the NUL.
struct String {
  using Arg = const char*;
  using Size = NoSize;
  static constexpr auto kUse = detail::ScalarUse::None;
  static void Request(qz::ByteWriter& w, Arg a, uint32_t) {
    const std::string_view text = a ? std::string_view(a) : std::string_view();
    w.U32(static_cast<uint32_t>(text.size() + 1));
    w.Bytes(text);
    w.U8(0);
  }
  static void Reply(qz::ByteReader&, Arg, uint32_t) {}
  static bool Check(Arg) { return true; }
  struct Holder {
    std::string text;
    void Read(qz::ByteReader& r) {
      const uint32_t n = r.U32();
      if (n == 0 || !r.Has(n)) return r.Fail();
      const std::string_view bytes = r.View(n);
      if (bytes.back() != '\0') return r.Fail();
      text.assign(bytes.data(), bytes.size());
    }
    bool Prepare(int64_t) { return true; }
    void Allocate() {}
    void Write(qz::ByteWriter&, int64_t) const {}
    size_t ReplyBytes() const { return 0; }
    Arg AsArg() { return text.c_str(); }
  };
};

template <bool kIn>
struct LongRef {
  using Arg = int32_t*;
  using Size = NoSize;
  static constexpr auto kUse = detail::ScalarUse::Ref;
  static void Request(qz::ByteWriter& w, Arg a, uint32_t) {
    if constexpr (kIn) w.I32(*a);
  }
  static void Reply(qz::ByteReader& r, Arg a, uint32_t) { *a = r.I32(); }
  static bool Check(Arg a) { return a != nullptr; }
  struct Holder {
    int32_t value = 0;
    void Read(qz::ByteReader& r) {
      if constexpr (kIn) value = r.I32();
    }
    bool Prepare(int64_t) { return true; }
    void Allocate() {}
    void Write(qz::ByteWriter& w, int64_t) const { w.I32(value); }
    size_t ReplyBytes() const { return 4; }
    Arg AsArg() { return &value; }
  };
};
using LongOut = LongRef<false>;
using LongInOut = LongRef<true>;

// ----------------------------------------------------------------- arrays

// A conformant array: u32 element count, then the elements. The server
// checks that the count sent matches the array's size parameter and that
// the elements are there before it allocates anything; out arrays are
// allocated at the size parameter's value, within the frame's maximum.
template <class E, class S, bool kIn, bool kOut>
struct Array {
  using Codec = WireCodec<E>;
  using Arg = std::conditional_t<kOut, E*, const E*>;
  using Size = S;
  static constexpr auto kUse = detail::ScalarUse::None;
  static constexpr size_t kMaxCount = kMaxPayload / Codec::kWireSize;

  static void Request(qz::ByteWriter& w, Arg a, uint32_t count) {
    if constexpr (kIn) {
      w.U32(count);
      for (uint32_t i = 0; i < count; ++i) Codec::Write(w, a[i]);
    }
  }
  // `capacity`: the size of the caller's array when the call was made.
  static void Reply(qz::ByteReader& r, Arg a, uint32_t capacity) {
    if constexpr (kOut) {
      const uint32_t n = r.U32();
      if (n > capacity || !r.HasElements(n, Codec::kWireSize)) return r.Fail();
      for (uint32_t i = 0; i < n; ++i) Codec::Read(r, a[i]);
    }
  }
  static bool Check(Arg) { return true; }

  struct Holder {
    std::vector<E> items;  // never empty, so that the routine gets a pointer
    uint32_t count = 0;
    uint32_t sent = 0;
    void Read(qz::ByteReader& r) {
      if constexpr (kIn) {
        sent = r.U32();
        if (!r.HasElements(sent, Codec::kWireSize)) return r.Fail();
        items.resize(std::max<size_t>(sent, 1));
        for (uint32_t i = 0; i < sent; ++i) Codec::Read(r, items[i]);
      }
    }
    bool Prepare(int64_t size) {
      if (size < 0 || static_cast<uint64_t>(size) > kMaxCount) return false;
      if constexpr (kIn) {
        if (size != sent) return false;
      }
      count = static_cast<uint32_t>(size);
      return true;
    }
    // Out arrays get their zero-filled room once the whole reply is known
    // to fit.
    void Allocate() {
      if constexpr (!kIn) items.assign(std::max<size_t>(count, 1), E{});
    }
    // `size`: the size parameter after the call, cut to what was allocated.
    void Write(qz::ByteWriter& w, int64_t size) const {
      if constexpr (kOut) {
        const uint32_t n = size < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(size, count));
        w.U32(n);
        for (uint32_t i = 0; i < n; ++i) Codec::Write(w, items[i]);
      }
    }
    size_t ReplyBytes() const { return kOut ? 4 + size_t{count} * Codec::kWireSize : 0; }
    Arg AsArg() { return items.data(); }
  };
};
template <class E, class S>
using InArray = Array<E, S, true, false>;
template <class E, class S>
using OutArray = Array<E, S, false, true>;
template <class E, class S>
using InOutArray = Array<E, S, true, true>;

template <class R>
struct RecordOut {
  using Codec = WireCodec<R>;
  using Arg = R*;
  using Size = NoSize;
  static constexpr auto kUse = detail::ScalarUse::None;
  static void Request(qz::ByteWriter&, Arg, uint32_t) {}
  static void Reply(qz::ByteReader& r, Arg a, uint32_t) { Codec::Read(r, *a); }
  static bool Check(Arg a) { return a != nullptr; }
  struct Holder {
    R value{};
    void Read(qz::ByteReader&) {}
    bool Prepare(int64_t) { return true; }
    void Allocate() {}
    void Write(qz::ByteWriter& w, int64_t) const { Codec::Write(w, value); }
    size_t ReplyBytes() const { return Codec::kWireSize; }
    Arg AsArg() { return &value; }
  };
};

// ------------------------------------------------------------ procedures

template <class Ret, class... P>
struct Procedure {
  static_assert(std::is_same_v<Ret, void> || std::is_same_v<Ret, int32_t>, "results are long or nothing");
  using Fn = Ret(typename P::Arg...);
  using Params = std::tuple<P...>;
  static constexpr size_t kCount = sizeof...(P);

  static_assert((detail::SizeValid<typename P::Size, Params>() && ... && true),
                "an array's size must name an in long ([pK]) or an out or in-out long ([*pK])");
};

namespace detail {

template <class S, class Tuple>
int64_t ClientSize(const Tuple& args) {
  if constexpr (std::is_same_v<S, NoSize>) {
    return 0;
  } else {
    return ClientSizeOf(args, S{});
  }
}
template <class S, class Tuple>
int64_t ServerSize(const Tuple& holders) {
  if constexpr (std::is_same_v<S, NoSize>) {
    return 0;
  } else {
    return ServerSizeOf(holders, S{});
  }
}
}  // namespace detail

// The client stub of procedure `Num` of `Proc` on the binding that
// `GetBinding` returns. Hands its arguments to the engine unchanged and
// returns the procedure's result; a failed call throws CallError.
template <auto GetBinding, uint16_t Num, class Ret, class... P>
struct Stub {
  using Proc = Procedure<Ret, P...>;

  static Ret Call(typename P::Arg... args) {
    std::tuple<typename P::Arg...> t(args...);
    return Run(t, std::index_sequence_for<P...>{});
  }

 private:
  template <size_t... I>
  static Ret Run(std::tuple<typename P::Arg...>& t, std::index_sequence<I...>) {
    if (!(P::Check(std::get<I>(t)) && ... && true)) throw CallError(CallStatus::BadArguments);
    // Sizes as they are when the call is made: they bound what the reply may
    // write into the caller's arrays.
    [[maybe_unused]] const std::array<uint32_t, sizeof...(P) + 1> sizes{
        detail::ClampCount(detail::ClientSize<typename P::Size>(t))..., 0};
    qz::ByteWriter w;
    (P::Request(w, std::get<I>(t), sizes[I]), ...);
    const std::string reply = GetBinding().Call(Num, w.Out());
    qz::ByteReader r(reply);
    (P::Reply(r, std::get<I>(t), sizes[I]), ...);
    if constexpr (std::is_void_v<Ret>) {
      if (!r.AtEnd()) throw CallError(CallStatus::BadReply);
    } else {
      const int32_t result = r.I32();
      if (!r.AtEnd()) throw CallError(CallStatus::BadReply);
      return result;
    }
  }
};

// One call on the server: Read the arguments from the call's payload,
// Invoke the routine, Write the reply's payload.
template <class Ret, class... P>
class ServerCall {
 public:
  using Proc = Procedure<Ret, P...>;

  // False when the payload does not decode exactly, an array's count does
  // not match its size, or a size is out of range.
  bool Read(qz::ByteReader& r) { return ReadAll(r, std::index_sequence_for<P...>{}); }
  void Invoke(typename Proc::Fn* fn) { InvokeAll(fn, std::index_sequence_for<P...>{}); }
  void Write(qz::ByteWriter& w) const { WriteAll(w, std::index_sequence_for<P...>{}); }

 private:
  template <size_t... I>
  bool ReadAll(qz::ByteReader& r, std::index_sequence<I...>) {
    (std::get<I>(h_).Read(r), ...);
    if (!r.AtEnd()) return false;
    // Sizes are taken once every parameter is read: an array may be sized
    // by a parameter that comes after it.
    if (!(std::get<I>(h_).Prepare(detail::ServerSize<typename P::Size>(h_)) && ... && true)) return false;
    // The reply must fit one frame, however the out arrays add up.
    const size_t reply = (std::get<I>(h_).ReplyBytes() + ... + size_t{4});
    if (reply > kMaxPayload) return false;
    (std::get<I>(h_).Allocate(), ...);
    return true;
  }
  template <size_t... I>
  void InvokeAll(typename Proc::Fn* fn, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<Ret>) fn(std::get<I>(h_).AsArg()...);
    else result_ = fn(std::get<I>(h_).AsArg()...);
  }
  template <size_t... I>
  void WriteAll(qz::ByteWriter& w, std::index_sequence<I...>) const {
    (std::get<I>(h_).Write(w, detail::ServerSize<typename P::Size>(h_)), ...);
    if constexpr (!std::is_void_v<Ret>) w.I32(result_);
  }

  std::tuple<typename P::Holder...> h_;
  int32_t result_ = 0;
};

}  // namespace rpc
