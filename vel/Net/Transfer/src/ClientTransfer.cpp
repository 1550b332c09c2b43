/*
 * Runs the pupil's end of the transfer on its own thread: it clears and remakes the game folder,
 * sends its path, then obeys marker packets until the end marker, a close, a failure or a
 * termination request. A file-start marker hands the connection to the receive routine, which
 * reads the kind and then chunks and markers by turns. That routine writes to a staged file and
 * commits it at the last marker, so a broken reception leaves nothing under the real name. One
 * failed file ends the whole run, and the sink hears of progress and outcome on this thread.
 */
#include "Net/Transfer/ClientTransfer.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>

#include "Net/Transfer/GameFolder.h"
#include "com/Orchestrix.h"
#include "platform/codepage.h"
#include "qzlib/error.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"

namespace fs = std::filesystem;

namespace {

std::atomic<uint32_t> runCount{0};

// The value of a value packet; -1 for a packet of another length.
int64_t ValueOf(const std::string& data) {
  // The unsigned value is widened to 64 bits, so a packet holding 0xFFFFFFFF gives 4294967295 and
  // is never mistaken for the -1 of a wrong length.
  if (data.size() != 4) return -1;
  uint32_t v;
  std::memcpy(&v, data.data(), 4);
  return v;
}

}  // namespace

// A kind admitted here also needs a name in TrnDbFileName; TrnReceiveFile refuses it otherwise.
bool PupilReceivesKind(int32_t kind) {
  switch (kind) {
    case INIFILE:
    case COMPOSITION:
    case TOPOLOGY:
    case NORMGRA:
    case VVPVX:
    case WNDFOLD:
    case SHIPYARDINIT:
    case TYPECARGO:
    case NORM_GU_GR:
    case NORM_GU_PR:
    case NORM_GU_PS:
    case ESN_NAME:
      return true;
    default:
      return false;
  }
}

CTrnClientTransferThread::CTrnClientTransferThread(tcp::socket socket, ClientTransferSink sink,
                                                   TransferTimings timings)
    : CTrnTransfer(std::move(socket), timings), sink_(std::move(sink)) {}

uint32_t CTrnClientTransferThread::RunCount() { return runCount.load(); }

void CTrnClientTransferThread::Status(const std::string& text) {
  // Calling an empty std::function throws, so an unset sink member is skipped.
  if (sink_.status) sink_.status(text);
}

int CTrnClientTransferThread::Run() {
  // fetch_add returns the old count: the first run is traced as 0, and RunCount gives 1 from then
  // on.
  TrnTrace(PeerText() + " - ClientThread: RUN transfer process " + std::to_string(runCount.fetch_add(1)));
  const std::optional<fs::path> folder = TrnMakeGameDir();
  if (!folder) return 0;
  // Files of an earlier game must not survive into this one.
  ClearFolder(*folder);
  // ClearFolder removes the folder itself as well, so it must be made again before the files come.
  if (!TrnMakeGameDir()) return 0;
  Status("Посылаем серверу путь к файлам");
  // The folder with its closing separator, in the program's narrow text.
  std::string path = plat::FromUtf8(folder->string()) + "/";
  // The zero counts in the string's size and is sent with the text: "/a/game/" goes out as 9
  // bytes.
  path.push_back('\0');
  bool success = false;
  if (SendPacket(path)) {
    for (bool done = false; !done && !TerminationRequested();) {
      const int wait = AnswerWait();
      if (wait == TrnWaitClose || wait == TrnWaitFailed) break;
      if (wait != TrnWaitRead) continue;
      // -1 stands for an incomplete parcel as well as for a packet of another length; only
      // Failed() tells a broken connection, and without it the loop just waits again.
      const int64_t value = ReadPacketValue();
      if (Failed()) break;
      if (value == TrnMarkFileStart) {
        if (!TrnReceiveFile()) {
          TrnTrace(PeerText() + " - ClientThread: при получении нового файла возникла ошибка");
          break;
        }
        TrnTrace(PeerText() + " - ClientThread: файл получен успешно");
      } else if (value == TrnMarkTransferEnd) {
        TrnTrace(PeerText() + " - ClientThread: заканчиваем передачу");
        success = true;
        done = true;
      }
      // Every other value (the empty trailing chunk, a repeated last
      // marker) passes between files.
    }
  }
  TrnTrace(PeerText() + " - ClientThread: закончен прием данных с сервера, nTransferResult=" +
           std::to_string(success ? 1 : 0));
  if (sink_.ended) sink_.ended(success);
  return 1;
}

int CTrnClientTransferThread::TrnReceiveFile() {
  int64_t kind = -1;
  for (;;) {
    const int wait = AnswerWait();
    if (wait == TrnWaitTimeout) continue;
    if (wait != TrnWaitRead) return 0;
    std::string data;
    if (ReadPacket(data)) {
      kind = ValueOf(data);
      break;
    }
    if (Failed()) return 0;
  }
  if (kind < 0) return 0;
  const int32_t k = static_cast<int32_t>(kind);
  if (!PupilReceivesKind(k) || !TrnDbFileName(k)) {
    LogError("TrnReceiveFile: файл вида %d не принимается рабочим местом обучаемого", static_cast<int>(k));
    return 0;
  }
  CTrnFile file(k);
  if (!file.OpenStaged()) return 0;
  TrnTrace(PeerText() + " - ClientThread: создан файл типа " + std::to_string(k));
  const std::string name = TrnDbFileName(k);
  size_t received = 0;
  // Chunks and markers share one packet form, so only the turn tells them apart. A file of 5000
  // bytes comes as 4096 bytes, TrnMarkNextChunk, 904 bytes, TrnMarkLastChunk.
  enum { Chunk, Marker } state = Chunk;
  while (!TerminationRequested()) {
    const int wait = AnswerWait();
    if (wait == TrnWaitTimeout) {
      TrnTrace(PeerText() + " - ClientThread: timeout(2)");
      // Inside a file whatever the connection holds is stale: the sender
      // sends its parcel again.
      Shake();
      continue;
    }
    if (wait == TrnWaitClose) {
      // Also while a marker is awaited: the file can never end.
      TrnTrace(PeerText() + " - ClientThread: закрываем соединение");
      return 0;
    }
    if (wait != TrnWaitRead) return 0;
    if (state == Chunk) {
      Status("Файл:" + name + " - " + std::to_string(received) + " byte");
      std::string data;
      if (!ReadPacket(data)) {
        if (Failed()) return 0;
        continue;
      }
      size_t written = 0;
      if (!file.Write(data, written) || written < data.size()) {
        TrnErrorBox("Количество записанных байт меньше проверьте свободное место на диске", "Ошибка записи на диск",
                    wl::MB_ICONERROR);
        return 0;
      }
      received += data.size();
      state = Marker;
      continue;
    }
    std::string data;
    if (!ReadPacket(data)) {
      if (Failed()) return 0;
      continue;
    }
    const int64_t value = ValueOf(data);
    if (value == TrnMarkNextChunk) {
      state = Chunk;
    } else if (value == TrnMarkLastChunk) {
      // For a file of 8192 bytes the last marker already follows the second chunk; the empty third
      // chunk and its marker are left for the loop in Run.
      return file.Commit() ? 1 : 0;
    } else {
      // The state stays at Marker, so the next packet is again read as a marker and not written to
      // the file.
      TrnTrace(PeerText() + " - ClientThread: пришло событие=" + std::to_string(value));
    }
  }
  return 0;
}
