#include "platform/Image.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <new>

#include "ImageDecoder.h"
#include "platform/Resources.h"

namespace platform {

namespace {

// Pixels must match the size, or every reader would run past the end: a short buffer is padded
// with transparent black, a long one cut, and negative sizes read as empty.
std::vector<std::uint8_t> fitted(int& width, int& height, std::vector<std::uint8_t> rgba) {
  if (width <= 0 || height <= 0) {
    width = 0;
    height = 0;
  }
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return rgba;
}

// Resource pictures are small files of the program itself; anything bigger than this is not one.
constexpr std::uintmax_t kMaxResourceBytes = 16u * 1024u * 1024u;

std::shared_ptr<Image> loadFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > kMaxResourceBytes || error) {
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return file.bad() ? nullptr : Image::fromData(bytes);
}

}  // namespace

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, double scale)
    : width_(width),
      height_(height),
      rgba_(fitted(width_, height_, std::move(rgba))),
      scale_(scale) {}

std::shared_ptr<Image> Image::fromData(const Bytes& data) {
  return decode(data, 0, 0).image;
}

Image::Decoded Image::decode(const Bytes& data, int maxWidth, int maxHeight) {
  try {
    if (looksLikePng(data.data(), data.size())) {
      return decodePng(data.data(), data.size(), maxWidth, maxHeight);
    }
    if (looksLikeJpeg(data.data(), data.size())) {
      return decodeJpeg(data.data(), data.size(), maxWidth, maxHeight);
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for one picture is "no picture", not the end of the program.
  }
  return {};
}

std::shared_ptr<Image> Image::named(const std::string& name) {
  // A name, not a path: nothing outside the resource folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return nullptr;
  }
  const std::filesystem::path directory = resourceDirectory();
  if (directory.empty()) {
    return nullptr;  // no program named its resources: nothing relative to the working folder
  }
  const std::filesystem::path path = directory / (name + ".png");

  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<Image>> cache;
  std::lock_guard lock(mutex);
  if (const auto cached = cache.find(path); cached != cache.end()) {
    return cached->second;
  }
  std::shared_ptr<Image> image = loadFile(path);
  if (!image) {
    return nullptr;  // not cached: a resource added later is still found
  }
  image->setName(name);
  if (std::shared_ptr<Image> large = loadFile(directory / (name + "@2x.png"))) {
    large = std::make_shared<Image>(large->width(), large->height(), large->rgba(), 2.0);
    large->setName(name);
    image->setHighResolution(std::move(large));
  }
  cache.emplace(path, image);
  return image;
}

}  // namespace platform
