#include "FileUrl.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "CurlGlobal.h"

namespace platform {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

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

// The decoded local path of a file: address, or none when it is malformed or names another host.
std::optional<std::string> localPath(const std::string& url) {
  ensureCurlInitialised();
  std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* rawHost = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_HOST, &rawHost, 0) == CURLUE_OK) {
    const std::unique_ptr<char, CurlTextDeleter> host(rawHost);
    if (std::string_view(host.get()) != "" && std::string_view(host.get()) != "localhost") {
      return std::nullopt;
    }
  }
  char* rawPath = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_PATH, &rawPath, CURLU_URLDECODE) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::unique_ptr<char, CurlTextDeleter> path(rawPath);
  std::string decoded(path.get());
  if (decoded.empty() || decoded.front() != '/') {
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
