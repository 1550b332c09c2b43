// The COM layer end to end with the test component library: registration
// by the real regsvr tool, creation by CLSID and ProgID, interfaces,
// reference counts, connection points and BSTRs across the library boundary.
#include "testcomp.h"

#include "platform/files.h"
#include "com/server.h"
#include "platform/registry.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using com::ComPtr;

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs the real regsvr as a child process with this process's environment
// (and so its VEL_CONFIG_DIR).
ToolRun RunRegsvr(std::vector<std::string> args) {
  // The exit code comes back as the return value while the child's text is written into run.output
  // by reference, so one call fills both fields.
  ToolRun run;
  run.exitCode = testsupport::RunRegsvr(std::move(args), run.output);
  return run;
}

// Keeps each delivered value in order of arrival, so a test can compare the whole history and not
// just the last call. The vector has no lock: the tests read it on the thread that called Add,
// after Add has returned.
class CounterEvents final : public com::ComObject<ICounterEvents> {
 public:
  HRESULT Changed(int32_t value) override {
    values.push_back(value);
    return S_OK;
  }
  std::vector<int32_t> values;
};

// A sink that lacks the outgoing interface.
class NotASink final : public com::ComObject<INamed> {
 public:
  HRESULT SetName(BSTR) override { return S_OK; }
  HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
};

// Release returns the count left after it, so the added reference cancels out and the result is
// the count before the call: with one holder it goes 1, 2, 1 and gives 1. The caller must hold a
// reference, or this Release would be the last one.
ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

class ComponentTest : public ::testing::Test {
 protected:
  // The variable is set before anything touches the registry, and the regsvr child inherits it, so
  // both processes work on the same configuration folder. Each test has its own folder and starts
  // with nothing registered.
  void SetUp() override {
    ::setenv("VEL_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  }
  void TearDown() override {
    // GoogleTest calls this after the test body has returned, so the body's ComPtr locals have
    // already released their objects.
    CoUninitialize();
    ::unsetenv("VEL_CONFIG_DIR");
  }

  ToolRun Regsvr(std::vector<std::string> args) { return RunRegsvr(std::move(args)); }

  void Register() {
    ToolRun run = Regsvr({VEL_TESTCOMP_PATH});
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  // Uses EXPECT_EQ because the ASSERT macros return without a value and so compile only in void
  // functions. A failure is recorded and the caller still gets a pointer, which it has to check
  // itself if it depends on it.
  ComPtr<ICounter> Create() {
    ComPtr<ICounter> c;
    EXPECT_EQ(com::CreateInstance(CLSID_TestCounter, c), S_OK);
    return c;
  }

  testsupport::TempFolder temp_{"vel-com"};
  // Refers into temp_ and must stay declared after it, since members are initialised in
  // declaration order.
  const fs::path& dir_ = temp_.path();
};

TEST_F(ComponentTest, RegsvrRegistersAndUnregisters) {
  // Starts as a non-null dummy so that the null check below proves the failing call cleared its
  // output.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);

  ToolRun run = Regsvr({VEL_TESTCOMP_PATH});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("DllRegisterServer"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("succeeded"), std::string::npos) << run.output;

  plat::RegKey server;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::ClassesRoot,
                               "clsid\\" + com::GuidToString(CLSID_TestCounter) + "\\InprocServer32", server),
            plat::RegOk);
  std::string path, model;
  ASSERT_EQ(server.GetString("", path), plat::RegOk);
  EXPECT_TRUE(fs::path(path).is_absolute()) << path;
  // Compares the files and not the spelling, because the stored path may be written differently
  // from VEL_TESTCOMP_PATH.
  EXPECT_TRUE(fs::equivalent(path, VEL_TESTCOMP_PATH)) << path;
  EXPECT_EQ(server.GetString("ThreadingModel", model), plat::RegOk);
  EXPECT_EQ(model, "Both");

  CLSID clsid{};
  // Spelled in a different case from kTestCounterProgId, so the lookup has to ignore case. The
  // reverse lookup below must give back the registered spelling exactly.
  ASSERT_EQ(CLSIDFromProgID("testcomp.COUNTER", &clsid), S_OK);
  EXPECT_TRUE(clsid == CLSID_TestCounter);
  std::string progId;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCounter, &progId), S_OK);
  EXPECT_EQ(progId, kTestCounterProgId);

  run = Regsvr({"-u", VEL_TESTCOMP_PATH});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("DllUnregisterServer"), std::string::npos) << run.output;
  // Creation and the lookups in both directions are tried, as a leftover of either mapping would
  // still answer here.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CLSIDFromProgID(kTestCounterProgId, &clsid), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(ProgIDFromCLSID(CLSID_TestCounter, &progId), REGDB_E_CLASSNOTREG);
  // Unregistering twice is not an error; "/u" is the same switch.
  EXPECT_EQ(Regsvr({"/u", VEL_TESTCOMP_PATH}).exitCode, 0);
}

TEST_F(ComponentTest, RegsvrFailuresExitWithOne) {
  const std::string missing = (dir_ / "libMissing.so").string();
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "usage"},
      {{"a.so", "b.so"}, "usage"},
      {{missing}, "cannot load"},
      // A library without the entry points.
      {{(fs::path(VEL_TESTCOMP_PATH).parent_path() / "libcom.so").string()}, "no entry point DllRegisterServer"},
  };
  for (const auto& c : cases) {
    ToolRun run = Regsvr(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // The configuration folder is new for this test, so the file could only come from one of the
  // failed runs: a refused command must not write to the registry.
  EXPECT_FALSE(fs::exists(dir_ / "config" / "HKLM.xml"));
}

TEST_F(ComponentTest, CreatesByClsidAndProgIdWithWorkingInterfaces) {
  Register();
  // Live objects are compared with this baseline and not with fixed numbers, so whatever was alive
  // earlier does not matter.
  const long before = com::LiveObjectCount();
  {
    ComPtr<ICounter> counter = Create();
    ASSERT_TRUE(counter);
    EXPECT_EQ(com::LiveObjectCount(), before + 1) << "the class factory must be gone, the object alive";
    EXPECT_EQ(RefCount(counter.Get()), 1u);

    ASSERT_EQ(counter->Add(5), S_OK);
    int32_t v = 0;
    ASSERT_EQ(counter->Get(&v), S_OK);
    EXPECT_EQ(v, 5);

    // The second interface is the same object.
    ComPtr<INamed> named;
    // The pointers share one count: counter alone gives 1, named makes it 2, again makes it 3, and
    // the two Resets bring it back to 1.
    ASSERT_EQ(counter.As(named), S_OK);
    EXPECT_EQ(RefCount(counter.Get()), 2u);
    ComPtr<ICounter> again;
    ASSERT_EQ(named.As(again), S_OK);
    // The way back to ICounter is needed for this comparison, because under multiple inheritance
    // the INamed pointer of the same object can have another address.
    EXPECT_EQ(again.Get(), counter.Get());
    EXPECT_EQ(RefCount(counter.Get()), 3u);
    again.Reset();
    named.Reset();
    EXPECT_EQ(RefCount(counter.Get()), 1u);

    // Unsupported interfaces.
    for (const IID& iid : {ICounterEvents::iid, IClassFactory::iid, IConnectionPoint::iid}) {
      void* p = reinterpret_cast<void*>(1);
      EXPECT_EQ(counter->QueryInterface(iid, &p), E_NOINTERFACE);
      EXPECT_EQ(p, nullptr);
    }

    // By ProgID: a second, separate object.
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kTestCounterProgId, &clsid), S_OK);
    ComPtr<ICounter> other;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, ICounter::iid, other.PutVoid()), S_OK);
    EXPECT_NE(other.Get(), counter.Get());
    // The first object stands at 5 by now, so 0 shows that the value belongs to the object and not
    // to the class.
    ASSERT_EQ(other->Get(&v), S_OK);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(com::LiveObjectCount(), before + 2);
    EXPECT_EQ(com::CanUnloadNow(), S_FALSE);
  }
  // The last Release deleted both objects.
  EXPECT_EQ(com::LiveObjectCount(), before);
}

TEST_F(ComponentTest, CreationFailures) {
  Register();
  void* p = reinterpret_cast<void*>(1);
  // Differs from CLSID_TestCounter in the last byte only. It is unregistered at first and gets a
  // hand-written entry further down.
  const CLSID unknown = com::GuidLiteral("{5C1D2E7A-3B4F-4A61-9E0D-7F2C8B1A6DFF}");
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(p, nullptr);
  // The class is registered, yet a context without the in-process server is answered as if it were
  // not.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_LOCAL_SERVER, ICounter::iid, &p), REGDB_E_CLASSNOTREG);
  // ICounterEvents is what the counter calls on its sinks, not something it implements, so the
  // class is found but the interface is refused.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, ICounterEvents::iid, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, nullptr), E_POINTER);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IClassFactory::iid, factory.PutVoid()),
            S_OK);
  ComPtr<ICounter> outer = Create();
  // COM lets an aggregated object be requested only as IUnknown. Asking for just that leaves the
  // outer object as the sole reason for the refusal.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IUnknown::iid, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);

  CLSID clsid{};
  // Malformed names (empty, with a backslash or a space, or starting with a digit) get
  // CO_E_CLASSSTRING, while a well-formed but unknown one gets REGDB_E_CLASSNOTREG.
  for (const char* bad : {"", "..\\CLSID", "Testcomp\\Counter", "1Testcomp.Counter", "Testcomp Counter"})
    EXPECT_EQ(CLSIDFromProgID(bad, &clsid), CO_E_CLASSSTRING) << bad;
  EXPECT_EQ(CLSIDFromProgID("Testcomp.Nothing", &clsid), REGDB_E_CLASSNOTREG);

  // A registered library that is not there.
  plat::RegKey server;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::ClassesRoot, "CLSID\\" + com::GuidToString(unknown) + "\\InprocServer32",
                                 server),
            plat::RegOk);
  // The unnamed value holds the library's path. No ThreadingModel is written, and creation still
  // gets as far as looking for the library.
  ASSERT_EQ(server.SetString("", (dir_ / "libGone.so").string()), plat::RegOk);
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, &p), CO_E_DLLNOTFOUND);
  // A library that does not serve the class.
  ASSERT_EQ(server.SetString("", VEL_TESTCOMP_PATH), plat::RegOk);
  // The library loads this time, but its DllGetClassObject knows only CLSID_TestCounter and
  // refuses the other id.
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, ICounter::iid, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(ComponentTest, ConnectionPointDeliversToAdvisedSinks) {
  Register();
  const long before = com::LiveObjectCount();
  {
    ComPtr<ICounter> counter = Create();
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(container), S_OK);
    ComPtr<IConnectionPoint> cp;
    // The counter does implement INamed, but only outgoing interfaces have a connection point.
    EXPECT_EQ(container->FindConnectionPoint(INamed::iid, cp.Put()), CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(cp);
    ASSERT_EQ(container->FindConnectionPoint(ICounterEvents::iid, cp.Put()), S_OK);
    IID iid{};
    ASSERT_EQ(cp->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(iid == ICounterEvents::iid);
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(cp->GetConnectionPointContainer(back.Put()), S_OK);
    EXPECT_EQ(back.Get(), container.Get());
    // Dropped so that it does not keep the server alive in the last part of the test.
    back.Reset();

    ComPtr<CounterEvents> sink1 = com::MakeObject<CounterEvents>();
    ComPtr<CounterEvents> sink2 = com::MakeObject<CounterEvents>();
    DWORD c1 = 0, c2 = 0, c3 = 0;
    ASSERT_EQ(cp->Advise(static_cast<ICounterEvents*>(sink1.Get()), &c1), S_OK);
    ASSERT_EQ(cp->Advise(static_cast<ICounterEvents*>(sink2.Get()), &c2), S_OK);
    EXPECT_NE(c1, 0u);
    EXPECT_NE(c1, c2);
    EXPECT_EQ(RefCount(sink1.Get()), 2u) << "the point holds one reference to its sink";

    // The test server takes two sinks at most.
    ComPtr<CounterEvents> sink3 = com::MakeObject<CounterEvents>();
    EXPECT_EQ(cp->Advise(static_cast<ICounterEvents*>(sink3.Get()), &c3), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(c3, 0u);
    ComPtr<NotASink> wrong = com::MakeObject<NotASink>();
    // Both places are still taken, so this code, and not CONNECT_E_ADVISELIMIT, shows that the
    // sink's interface is checked before the limit.
    EXPECT_EQ(cp->Advise(static_cast<INamed*>(wrong.Get()), &c3), CONNECT_E_CANNOTCONNECT);

    ASSERT_EQ(counter->Add(3), S_OK);
    EXPECT_EQ(sink1->values, (std::vector<int32_t>{3}));
    EXPECT_EQ(sink2->values, (std::vector<int32_t>{3}));

    // Enumeration lists both connections with their cookies.
    ComPtr<IEnumConnections> en;
    ASSERT_EQ(cp->EnumConnections(en.Put()), S_OK);
    CONNECTDATA data[3] = {};
    ULONG fetched = 0;
    // Three are asked for and two exist: S_FALSE reports the short count, and only the first
    // `fetched` entries are filled.
    EXPECT_EQ(en->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, c1);
    EXPECT_EQ(data[1].dwCookie, c2);
    // Each pUnk arrives with a reference that the caller owns. Without this Release the count of
    // sink1 would not fall to 1 after Unadvise.
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    // The count pointer may be null only when a single element is asked for, as in the
    // points->Next calls below.
    EXPECT_EQ(en->Next(2, data, nullptr), E_POINTER);
    en.Reset();  // it holds its own references to the sinks

    // Unadvise stops the calls; an unknown cookie is refused.
    ASSERT_EQ(cp->Unadvise(c1), S_OK);
    EXPECT_EQ(cp->Unadvise(c1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cp->Unadvise(0), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(cp->Unadvise(c2 + 100), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(RefCount(sink1.Get()), 1u);
    ASSERT_EQ(counter->Add(4), S_OK);
    EXPECT_EQ(sink1->values, (std::vector<int32_t>{3}));
    // The counter goes from 3 to 7, and only the sink still advised hears of it.
    EXPECT_EQ(sink2->values, (std::vector<int32_t>{3, 7}));

    // The container's list of points.
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.Put()), S_OK);
    ComPtr<IConnectionPoint> first;
    ASSERT_EQ(points->Next(1, first.Put(), nullptr), S_OK);
    EXPECT_EQ(first.Get(), cp.Get());
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(points->Next(1, none.Put(), nullptr), S_FALSE);

    // A held connection point keeps its server alive.
    counter.Reset();
    container.Reset();
    first.Reset();
    points.Reset();
    // With these pointers dropped, cp is the test's only remaining hold on the counter.
    EXPECT_GE(com::LiveObjectCount(), before + 1);
    ComPtr<IConnectionPointContainer> still;
    ASSERT_EQ(cp->GetConnectionPointContainer(still.Put()), S_OK);
    ComPtr<ICounter> alive;
    ASSERT_EQ(still.As(alive), S_OK);
    ASSERT_EQ(alive->Add(1), S_OK);
    // The value went on from 7 to 8, so this is the original counter with its state and its
    // remaining sink.
    EXPECT_EQ(sink2->values, (std::vector<int32_t>{3, 7, 8}));
  }
  // Server gone, and with it its reference to the remaining sink.
  EXPECT_EQ(com::LiveObjectCount(), before);
}

TEST_F(ComponentTest, BstrCrossesTheLibraryBoundary) {
  Register();
  ComPtr<INamed> named;
  // The ComPtr returned by Create dies at the end of this statement; the reference in named keeps
  // the object alive.
  ASSERT_EQ(Create().As(named), S_OK);
  const std::string name = "Станция Ёлкино-Сортировочная";  // 1251
  com::UniqueBstr in(com::BstrFrom1251(name));
  ASSERT_EQ(named->SetName(in.get()), S_OK);
  BSTR out = nullptr;
  ASSERT_EQ(named->GetName(&out), S_OK);
  // The string was allocated inside the library and is freed on this side, so both must use the
  // same BSTR allocator.
  com::UniqueBstr hold(out);
  // A different address shows that the server hands out a copy and not the caller's own string.
  EXPECT_NE(out, in.get());
  EXPECT_EQ(SysStringLen(out), SysStringLen(in.get()));
  EXPECT_EQ(com::BstrTo1251(out), name);
}

}  // namespace
