#pragma once
// Writing a whole buffer to a connected stream socket.
#include <string_view>

namespace plat {

// Sends every byte of `bytes` to the socket `fd`, going on after partial
// writes and interrupted calls. A peer that went away gives false, never a
// SIGPIPE.
bool SendAll(int fd, std::string_view bytes);

}  // namespace plat
