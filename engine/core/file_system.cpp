// The real file system on POSIX (Linux desktop and Android alike): plain
// open/read/write/fsync/rename, each failure reported with the call, the path
// and strerror so a warning line tells the player's log what went wrong.
#include "engine/core/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace engine {
namespace {

void report(std::string* error, std::string_view call, const std::filesystem::path& path,
            int err, std::string_view detail = {}) {
  if (!error) return;
  *error = std::string(call) + " " + path.string() + ": " + std::strerror(err);
  if (!detail.empty()) *error += " (" + std::string(detail) + ")";
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int fsyncRetrying(int fd) {
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  return rc;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::string> readFile(const std::filesystem::path& path) override {
    int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(size_t(info.st_size));
    char buffer[16384];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {  // EISDIR, EIO...
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return bytes;
  }

  bool exists(const std::filesystem::path& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  }

  std::optional<uint64_t> fileSize(const std::filesystem::path& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return uint64_t(info.st_size);
  }

  bool createDirectories(const std::filesystem::path& path) override {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec;
  }

  bool writeFileDurably(const std::filesystem::path& path, std::string_view bytes,
                        std::string* error) override {
    int fd = openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      report(error, "open", path, errno);
      return false;
    }
    // write() may take fewer bytes than asked (signals, quotas, a nearly full
    // disk); keep going until all are written or it reports why it cannot.
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int err = n < 0 ? errno : EIO;
        ::close(fd);
        report(error, "write", path, err,
               std::to_string(done) + " of " + std::to_string(bytes.size()) + " bytes written");
        return false;
      }
      done += size_t(n);
    }
    if (fsyncRetrying(fd) != 0) {
      int err = errno;
      ::close(fd);
      report(error, "fsync", path, err);
      return false;
    }
    // Some file systems (NFS) report write-back errors only here. EINTR still
    // closes the descriptor on Linux, and the data were already synced.
    if (::close(fd) != 0 && errno != EINTR) {
      report(error, "close", path, errno);
      return false;
    }
    return true;
  }

  bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error) override {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    report(error, "rename", from, errno, "to " + to.string());
    return false;
  }

  bool syncDirectory(const std::filesystem::path& dir, std::string* error) override {
    int fd = openRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      report(error, "open", dir, errno);
      return false;
    }
    int rc = fsyncRetrying(fd);
    int err = errno;
    ::close(fd);
    // EINVAL: this file system cannot sync a folder at all; failing here would
    // make every save fail forever, and the rename is all it can offer.
    if (rc != 0 && err != EINVAL) {
      report(error, "fsync", dir, err);
      return false;
    }
    return true;
  }

  bool remove(const std::filesystem::path& path) override {
    return std::remove(path.c_str()) == 0;
  }

  std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& dir) override {
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    return entries;
  }
};

}  // namespace

FileSystem& FileSystem::real() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace engine
