#include "qzpack/pack_stream.h"

#include <unistd.h>

#include "qzlib/ByteImage.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr int kReadBuffer = 10240;
constexpr int kWriteBuffer = 1024;

bool ReadAll(int fd, uint8_t* into, size_t want, size_t& got) {
  got = 0;
  while (got < want) {
    const ssize_t r = ::read(fd, into + got, want - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* from, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, from + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

int32_t Here(int fd) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  return at < 0 ? 0 : static_cast<int32_t>(at);
}

int32_t Fail(PackStream& s, PackError why) {
  s.error = why;
  if (s.descriptor >= 0) s.position = Here(s.descriptor);
  return -1;
}

// The writer's output: collected in pieces of 1024 bytes.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  bool Put(uint8_t b) {
    buf_[used_++] = b;
    return used_ < kWriteBuffer || Flush();
  }
  bool Unit(uint8_t value, uint8_t count) {
    if (!Put(value)) return false;
    if (count > 1) return Put(value) && Put(count);
    return true;
  }
  bool Flush() {
    const bool ok = WriteAll(fd_, buf_, used_);
    used_ = 0;
    return ok;
  }

 private:
  int fd_;
  uint8_t buf_[kWriteBuffer];
  size_t used_ = 0;
};

}  // namespace

void PackStream::Attach(int fd) {
  descriptor = fd;
  const off_t at = fd >= 0 ? ::lseek(fd, 0, SEEK_SET) : -1;
  position = at < 0 ? 0 : static_cast<int32_t>(at);
  count = 0;
  error = PackError::None;
}

int PackStream::Detach() {
  const int fd = descriptor;
  descriptor = -1;
  return fd;
}

int32_t QZPackRead(PackStream& s, void* destination, int32_t n) {
  s.error = PackError::None;
  if (s.descriptor < 0 || n < 0 || (n > 0 && !destination)) return Fail(s, PackError::Io);
  const int fd = s.descriptor;
  if (::lseek(fd, s.position, SEEK_SET) < 0) return Fail(s, PackError::Io);
  if (s.position <= 0) {
    uint8_t head[7];
    size_t got = 0;
    if (!ReadAll(fd, head, 7, got)) return Fail(s, PackError::Io);
    s.packed = got == 7 && std::memcmp(head, kPackHeader, 7) == 0 ? 1 : 0;
    if (!s.packed && ::lseek(fd, 0, SEEK_SET) < 0) return Fail(s, PackError::Io);
    s.count = 0;
  }
  auto* out = static_cast<uint8_t*>(destination);
  if (!s.packed) {
    size_t got = 0;
    if (!ReadAll(fd, out, static_cast<size_t>(n), got)) return Fail(s, PackError::Io);
    s.position = Here(fd);
    return static_cast<int32_t>(got);
  }
  if (n == 0) {
    s.position = Here(fd);
    return 0;
  }

  const off_t fileEnd = [fd] {
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, here, SEEK_SET);
    return end;
  }();
  uint8_t buf[kReadBuffer];
  size_t begin = 0, end = 0;  // unread bytes of buf
  int32_t delivered = 0;
  while (delivered < n) {
    if (s.count == 0) {
      if (end - begin < 3 && ::lseek(fd, 0, SEEK_CUR) != fileEnd) {
        std::memmove(buf, buf + begin, end - begin);
        end -= begin;
        begin = 0;
        size_t got = 0;
        if (!ReadAll(fd, buf + end, kReadBuffer - end, got)) return Fail(s, PackError::Io);
        end += got;
      }
      if (end == begin) break;  // the data have ended
      // One unit: a literal, or a byte twice and its count. One or two
      // bytes left at the end of the data are literals.
      qz::ByteReader unit(buf + begin, end - begin);
      s.value = unit.U8();
      s.count = 1;
      if (unit.Left() >= 2 && buf[begin + 1] == s.value) {
        unit.Skip(1);
        s.count = unit.U8();
      }
      begin += unit.Position();
      // No writer makes a run of fewer than two copies: the file is damaged.
      if (unit.Position() == 3 && s.count < 2) {
        s.count = 0;
        ::lseek(fd, -static_cast<off_t>(end - begin), SEEK_CUR);
        return Fail(s, PackError::Damaged);
      }
    }
    out[delivered++] = s.value;
    --s.count;
  }
  // Give back what was buffered but not taken, so the file position stands
  // just behind the last unit used.
  if (end > begin) ::lseek(fd, -static_cast<off_t>(end - begin), SEEK_CUR);
  s.position = Here(fd);
  return delivered;
}

int32_t QZPackWrite(PackStream& s, const void* source, int32_t n) {
  s.error = PackError::None;
  if (n <= 0 || !source || s.descriptor < 0) {
    s.error = n <= 0 ? PackError::None : PackError::Io;
    return -1;
  }
  const int fd = s.descriptor;
  const auto* in = static_cast<const uint8_t*>(source);
  if (::lseek(fd, s.position, SEEK_SET) < 0) return Fail(s, PackError::Io);
  Output out(fd);
  int32_t i = 0;
  if (s.position <= 0) {
    for (char c : kPackHeader)
      if (!out.Put(static_cast<uint8_t>(c))) return Fail(s, PackError::Io);
    s.value = in[0];
    s.count = 1;
    i = 1;
  } else if (in[0] != s.value) {
    s.value = in[0];
    s.count = 1;
    i = 1;
  } else if (s.count >= 2 && s.count <= 254 && s.position >= 10) {
    // Reopen the last run: it is written again with its count carried on.
    if (::lseek(fd, -3, SEEK_CUR) < 0) return Fail(s, PackError::Io);
  } else if (s.count == 1 && s.position >= 8) {
    // The last literal becomes the start of a run.
    if (::lseek(fd, -1, SEEK_CUR) < 0) return Fail(s, PackError::Io);
  } else {
    s.value = in[0];
    s.count = 1;
    i = 1;
  }
  // A reopened unit counts the first byte in the loop below.
  for (; i < n; ++i) {
    if (in[i] == s.value && s.count < 255) {
      ++s.count;
      continue;
    }
    if (!out.Unit(s.value, s.count)) return Fail(s, PackError::Io);
    s.value = in[i];
    s.count = 1;
  }
  if (!out.Unit(s.value, s.count) || !out.Flush()) return Fail(s, PackError::Io);
  s.position = Here(fd);
  return n;
}
