// A pupil's workstation in the start-up conversation, for the tests of the
// teacher's side until the pupil's start-up exists:
//   trn_pupil ADDRESS SERVER ID FOLDER SECONDS
// Announces itself from ADDRESS:9998 to SERVER:9999 every second ("CLIENT"
// followed by ID, or bare with "-"; an id offered by "YOU_ARE_CLIENT" is
// taken), prints every datagram it gets as
// "UDP <text>", and on "TRANSFER_START" fetches the game from SERVER:10001
// into FOLDER/game/ with the pupil's transfer thread, printing "FILE <name>
// <size>" for each file of the folder and "END" after a successful end. Status 0 after the end of
// the transfer, 1 when SECONDS pass or the transfer fails.
#include <poll.h>
#include <unistd.h>

#include <utility>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Net/Transfer/ClientTransfer.h"
#include "Net/Transfer/GameFolder.h"
#include "Net/Transfer/TrnKeywords.h"
#include "Net/Transfer/TrnTransfer.h"

namespace asio = boost::asio;
using udp = asio::ip::udp;
using tcp = asio::ip::tcp;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: trn_pupil ADDRESS SERVER ID FOLDER SECONDS\n");
    return 2;
  }
  const auto address = asio::ip::make_address_v4(argv[1]);
  const auto server = asio::ip::make_address_v4(argv[2]);
  std::string id = argv[3] == std::string("-") ? "" : argv[3];
  const std::string folder = argv[4];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  asio::io_context io;
  udp::socket notes(io);
  notes.open(udp::v4());
  notes.bind(udp::endpoint(address, kPupilNotificationPort));
  std::string announce = "CLIENT" + id + std::string(1, '\0');
  auto nextAnnounce = std::chrono::steady_clock::now();
  bool transfer = false;
  while (!transfer && std::chrono::steady_clock::now() < until) {
    if (std::chrono::steady_clock::now() >= nextAnnounce) {
      notes.send_to(asio::buffer(announce), udp::endpoint(server, kServerNotificationPort));
      nextAnnounce += std::chrono::seconds(1);
    }
    pollfd fd{notes.native_handle(), POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char bytes[1024];
    udp::endpoint from;
    const size_t n = notes.receive_from(asio::buffer(bytes), from);
    const std::string text(bytes, n);
    std::printf("UDP %s\n", text.c_str());
    transfer = text == kTransferStartText;
    // The identity offered is taken as the pupil's own: later
    // announcements carry it.
    if (text.rfind("YOU_ARE_CLIENT", 0) == 0) announce = "CLIENT" + text.substr(14) + std::string(1, '\0');
  }
  if (!transfer) {
    std::printf("TIMEOUT\n");
    return 1;
  }
  if (::chdir(folder.c_str()) != 0) return 1;
  tcp::socket s(io);
  s.open(tcp::v4());
  s.bind(tcp::endpoint(address, 0));
  boost::system::error_code ec;
  s.connect(tcp::endpoint(server, kTrnTransferPort), ec);
  if (ec) {
    std::printf("CONNECT %s\n", ec.message().c_str());
    return 1;
  }
  // The pupil's own transfer thread writes the game folder.
  bool success = false;
  ClientTransferSink sink;
  sink.ended = [&](bool ok) { success = ok; };
  CTrnClientTransferThread pupil(std::move(s), std::move(sink));
  pupil.Start();
  pupil.Join();
  if (const std::optional<std::filesystem::path> game = TrnMakeGameDir())
    for (const auto& e : std::filesystem::directory_iterator(*game))
      std::printf("FILE %s %zu\n", e.path().filename().c_str(), static_cast<size_t>(e.file_size()));
  if (!success) {
    std::printf("FAILED\n");
    return 1;
  }
  std::printf("END\n");
  return 0;
}
