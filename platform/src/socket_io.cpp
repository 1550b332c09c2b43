/*
 * Sends a whole buffer over a socket, continuing after partial sends and repeating interrupted
 * ones until everything is out or one fails.
 */
#include "platform/socket_io.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>

namespace plat {

bool SendAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace plat
