#include "FileUrl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "DataUrl.h"

namespace platform {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Percent escapes decoded; none for a broken escape or an encoded NUL, which no path holds.
std::optional<std::string> percentDecoded(std::string_view text) {
  const std::optional<Bytes> bytes = percentDecode(text);
  if (!bytes || std::find(bytes->begin(), bytes->end(), 0) != bytes->end()) {
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

// The decoded local path of a file: address (RFC 8089: file:/path, file:///path or
// file://localhost/path, without query or fragment), or none when it is malformed or names
// another host.
std::optional<std::string> localPath(const std::string& url) {
  std::string_view rest(url);
  rest.remove_prefix(rest.find(':') + 1);  // the scheme, already known to be file
  for (const char c : rest) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      return std::nullopt;  // spaces and controls are escaped in an address
    }
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::string_view host = rest.substr(0, rest.find('/'));
    if (!host.empty() && host != "localhost") {
      return std::nullopt;
    }
    rest.remove_prefix(host.size());
  }
  std::optional<std::string> decoded = percentDecoded(rest);
  if (!decoded || decoded->empty() || decoded->front() != '/') {
    return std::nullopt;
  }
  return decoded;
}

std::string mimeTypeForPath(std::string_view path) {
  struct Entry {
    std::string_view extension;
    std::string_view mimeType;
  };
  static constexpr Entry kTypes[] = {
      {".png", "image/png"},  {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},  {".webp", "image/webp"}, {".bmp", "image/bmp"},
      {".txt", "text/plain"}, {".html", "text/html"},  {".json", "application/json"},
  };
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
    const std::string extension = mimeTypeWithoutParameters(path.substr(dot));
    for (const Entry& entry : kTypes) {
      if (extension == entry.extension) {
        return std::string(entry.mimeType);
      }
    }
  }
  return "application/octet-stream";
}

UrlResult systemFailure(int error, const std::string& path) {
  const auto code =
      (error == ENOENT || error == ENOTDIR) ? UrlError::Code::FileNotFound : UrlError::Code::Other;
  return UrlResult::failure(code, path + ": " + std::strerror(error));
}

}  // namespace

UrlResult readFileUrl(const std::string& url, std::size_t maxBytes) {
  const std::optional<std::string> path = localPath(url);
  if (!path) {
    return UrlResult::failure(UrlError::Code::BadUrl, "not a local file address: \"" + url + "\"");
  }
  // O_NONBLOCK: opening a pipe without a writer must not hang the loader.
  const FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) {
    return systemFailure(errno, *path);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    return systemFailure(errno, *path);
  }
  if (S_ISDIR(status.st_mode)) {
    return UrlResult::failure(UrlError::Code::FileNotFound, *path + ": is a folder");
  }
  if (!S_ISREG(status.st_mode)) {
    return UrlResult::failure(UrlError::Code::Other, *path + ": not a regular file");
  }
  if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
    return UrlResult::failure(UrlError::Code::TooLarge, *path + ": over the size limit");
  }

  // Some files (/proc) report size 0 and still have content, so the cap is applied while reading.
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(status.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return systemFailure(errno, *path);
    }
    if (count == 0) {
      break;
    }
    if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
      return UrlResult::failure(UrlError::Code::TooLarge, *path + ": over the size limit");
    }
    bytes.insert(bytes.end(), chunk, chunk + count);
  }

  UrlResult result;
  result.data = std::move(bytes);
  result.response = UrlResponse{url, 0, mimeTypeForPath(*path)};
  return result;
}

}  // namespace platform
