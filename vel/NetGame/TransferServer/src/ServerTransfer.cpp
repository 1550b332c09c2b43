/*
 * Serves game data to clients over TCP and writes the same data locally for the teacher. A
 * listener thread accepts connections and gives each its own transfer thread, which reads one path
 * packet, passes the path to the controller and sends back the blocks the controller posts. Both
 * the network and the local route follow one sequence per address: BeginPostedData once, then
 * GetPostedData and NextClientData in turn until a call fails. Stopping is cooperative: flags are
 * set, the loops notice them, and the listener thread ends after its transfers are joined.
 */
#include "Net/TransferServer/ServerTransfer.h"

#include <poll.h>

#include <chrono>
#include <cstring>

#include "Net/ParticipantManager.h"
#include "Net/Transfer/GameFolder.h"
#include "com/Orchestrix.h"
#include "platform/codepage.h"
#include "qzlib/error.h"

namespace {

constexpr size_t kPupilPathLimit = 260;

// The 4 bytes an address crosses the controller's interfaces in.
// Holds one block of the data stream and releases it.
class CMemoryBlock {
 public:
  ~CMemoryBlock() { Reset(); }
  // Releases any held block first, so that filling the returned pointer cannot overwrite a
  // reference that is still owed a Release.
  IMemoryBlock** Put() {
    Reset();
    return &block_;
  }
  void Reset() {
    if (block_) block_->Release();
    block_ = nullptr;
  }
  // The block's bytes; false when it has no view.
  bool Bytes(const uint8_t*& data, int32_t& size) const {
    uint8_t* begin = nullptr;
    size = 0;
    if (!block_ || FAILED(block_->GetSize(&size)) || size < 0) return false;
    // An empty block is a success with a null pointer, which is why callers test data before they
    // build a view from it.
    if (size == 0) {
      data = nullptr;
      return true;
    }
    if (FAILED(block_->GetBeginMemory(&begin)) || !begin) return false;
    // The pointer is borrowed from the block, so it must not be used once Reset or Put has
    // released that block.
    data = begin;
    return true;
  }

 private:
  IMemoryBlock* block_ = nullptr;
};

// Code page 1251 leaves 0x98 unassigned; control characters other than tab
// have no place in a path.
bool Is1251PathByte(unsigned char c) { return c != 0x98 && (c >= 0x20 || c == '\t'); }

}  // namespace

// Accepts exactly one closing zero and strips it: the five bytes of "C:/G" and its zero give a
// four-character path. A further zero inside the text fails the byte check, being below 0x20. A
// packet holding only the zero gives an empty path, not nullopt.
std::optional<std::string> AcceptablePupilPath(std::string_view packet) {
  if (packet.empty() || packet.back() != '\0') return std::nullopt;
  const std::string_view text = packet.substr(0, packet.size() - 1);
  // The limit counts bytes without the closing zero: 260 pass, 261 are refused.
  if (text.size() > kPupilPathLimit) return std::nullopt;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '[' || c == ']' || !Is1251PathByte(u)) return std::nullopt;
  }
  return std::string(text);
}

// ---- CTrnServerTransferThread ----

int CTrnServerTransferThread::SendBlock(const uint8_t* data, int32_t size, int32_t kind) {
  return SendFile(kind, std::string_view(reinterpret_cast<const char*>(data), data ? static_cast<size_t>(size) : 0));
}

int CTrnServerTransferThread::Run() {
  // Declared before the maker and the blocks, so it is destroyed after they have let go of their
  // interfaces.
  const ComApartment apartment;
  const std::string& who = PeerText();
  TrnTrace(who + " - CTrnServerTransferThread::RUN transfer process");
  std::string packet;
  for (;;) {
    const int wait = AnswerWait();
    if (wait == TrnWaitFailed || wait == TrnWaitClose) {
      TrnTrace(who + " - ServerThread: соединение с клиентом потеряно");
      Close();
      return 1;
    }
    if (wait != TrnWaitRead) continue;
    // A false result is fatal only when Failed() says so. Otherwise the loop goes back to waiting,
    // with the packet string kept across rounds.
    if (ReadPacket(packet, kMaxPathParcel)) break;
    if (Failed()) {
      Close();
      return 0;
    }
  }
  const std::optional<std::string> path = AcceptablePupilPath(packet);
  if (!path) {
    TrnTrace(who + " - ServerThread: путь клиента отвергнут");
    // A refused client still gets the end mark, with no data before it, and the result tells
    // whether that mark went out.
    const int sent = SendPacket(TrnMarkTransferEnd);
    Close();
    return sent;
  }
  const Ip4 address(PeerAddress());
  CDataMaker maker;
  if (FAILED(maker.Attach())) {
    TrnTrace(who + " - ServerThread: DataMaker.Initialization() failed");
    Close();
    return 1;
  }
  // The controller takes a mutable buffer whose length includes the closing zero, so a path of 10
  // bytes is passed as 11.
  std::string zeroEnded = *path;
  zeroEnded.push_back('\0');
  if (FAILED(maker.pIDM->BeginPostedData(address.bytes, reinterpret_cast<uint8_t*>(zeroEnded.data()),
                                         static_cast<int32_t>(zeroEnded.size())))) {
    TrnTrace(who + " - ServerThread: DataMaker.BeginPostedData() - failed");
    Close();
    return 1;
  }
  // Termination is tested between blocks, before the next one is fetched.
  while (!TerminationRequested()) {
    PostedDataEnum kind = NO_DATA_;
    CMemoryBlock block;
    if (FAILED(maker.pIDM->GetPostedData(address.bytes, &kind, block.Put()))) {
      TrnTrace(who + " - ServerThread: GetPostedData() - failed");
      break;
    }
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (!block.Bytes(data, size) || !SendBlock(data, size, kind)) {
      TrnTrace(who + " - ServerThread: SendBlock() - failed, close connection");
      break;
    }
    // Without this the block would stay referenced across the NextClientData call, until the end
    // of the round.
    block.Reset();
    // Running out of data is also reported as a failure, so a complete transfer leaves the loop
    // here too and goes on to the end mark.
    if (FAILED(maker.pIDM->NextClientData(address.bytes))) {
      TrnTrace(who + " - ServerThread: NextClientData() - failed or end data");
      break;
    }
  }
  // A terminated transfer sends nothing more.
  if (TerminationRequested() || !SendPacket(TrnMarkTransferEnd)) {
    Close();
    return 0;
  }
  TrnTrace(who + " - ServerThread: Закончена передача данных клиенту " + who);
  TrnTrace(who + " - ServerThread: Обработка клиента завершена");
  Close();
  return 1;
}

// ---- CTrnServerTransferSystem ----

CTrnServerTransferSystem::CTrnServerTransferSystem(uint16_t port, TransferTimings timings)
    : port_(port), timings_(timings), acceptor_(io_) {}

CTrnServerTransferSystem::~CTrnServerTransferSystem() {
  // A thread left running would end the process with its object: wait on.
  if (!Stop(5000) && thread_.joinable()) thread_.join();
}

bool CTrnServerTransferSystem::Start() {
  using tcp = boost::asio::ip::tcp;
  boost::system::error_code ec;
  acceptor_.open(tcp::v4(), ec);
  if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor_.bind(tcp::endpoint(boost::asio::ip::address_v4::any(), port_), ec);
  if (!ec) acceptor_.listen(5, ec);
  if (ec) {
    // Logged before the close below, which overwrites ec and with it the reason.
    LogError("CTrnServerTransferSystem: порт %u не открыт: %s", static_cast<unsigned>(port_), ec.message().c_str());
    acceptor_.close(ec);
    return false;
  }
  // Reads back the port actually bound, which matters when port 0 let the system choose one.
  port_ = acceptor_.local_endpoint(ec).port();
  thread_ = std::thread([this] {
    Run();
    // Set as the thread's last act, so that a join after seeing it has next to nothing to wait
    // for.
    ended_ = true;
  });
  return true;
}

int CTrnServerTransferSystem::Run() {
  while (!terminate_) {
    pollfd fd{acceptor_.native_handle(), POLLIN, 0};
    // The 300 ms timeout bounds how long an idle listener takes to notice terminate_, which a
    // blocking accept would not do.
    if (::poll(&fd, 1, 300) <= 0 || !(fd.revents & POLLIN)) continue;
    boost::system::error_code ec;
    boost::asio::ip::tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (ec) {
      TrnTrace("CTrnServerTransferSystem::Accept: " + ec.message());
      continue;
    }
    auto transfer = std::make_unique<CTrnServerTransferThread>(std::move(socket), timings_);
    transfer->Start();
    transfers_.Add(std::move(transfer));
  }
  transfers_.JoinAll();
  return 1;
}

// Asks the listener and its transfers to end, then checks every 10 ms until waitMs has passed.
// False means the thread is still running and the acceptor still open, and the call may be
// repeated. A system never started, or already stopped, returns true at once.
bool CTrnServerTransferSystem::Stop(uint32_t waitMs) {
  terminate_ = true;
  transfers_.TerminateAll();
  if (!thread_.joinable()) return true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!ended_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!ended_) return false;
  thread_.join();
  boost::system::error_code ec;
  // Closed only after the join, because the listener thread polls this handle.
  acceptor_.close(ec);
  return true;
}

size_t CTrnServerTransferSystem::RunningTransfers() {
  transfers_.Reap();
  return transfers_.Size();
}

// ---- the teacher's own streaming ----

int StreamGameDataLocally() {
  const std::optional<std::filesystem::path> folder = TrnMakeGameDir();
  if (!folder) return -1;
  // Files left from an earlier game would otherwise lie beside the new ones.
  ClearFolder(*folder);
  CDataMaker maker;
  if (FAILED(maker.Attach())) return -1;
  const Ip4 address(kLocalParticipantAddress);
  std::string path = plat::FromUtf8(folder->string() + "/");
  path.push_back('\0');
  if (FAILED(maker.pIDM->BeginPostedData(address.bytes, reinterpret_cast<uint8_t*>(path.data()),
                                         static_cast<int32_t>(path.size()))))
    return -1;
  int written = 0;
  for (;;) {
    PostedDataEnum kind = NO_DATA_;
    CMemoryBlock block;
    if (FAILED(maker.pIDM->GetPostedData(address.bytes, &kind, block.Put()))) break;
    CTrnFile file(kind);
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (block.Bytes(data, size) && file.Open()) {
      size_t done = 0;
      if (file.Write(std::string_view(reinterpret_cast<const char*>(data), data ? static_cast<size_t>(size) : 0), done))
        ++written;
      else
        LogError("StreamGameDataLocally: файл вида %d записан не весь", static_cast<int>(kind));
      file.Close();
    }
    block.Reset();
    if (FAILED(maker.pIDM->NextClientData(address.bytes))) break;
  }
  // Counts only the files written in full: three blocks with one failed write give 2. The -1
  // results above come from failures before the first block is fetched, so 0 means the stream
  // began but wrote nothing.
  return written;
}
