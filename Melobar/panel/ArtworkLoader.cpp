#include "panel/ArtworkLoader.h"

#include <cmath>
#include <optional>
#include <utility>

#include "platform/RunLoop.h"

using platform::Bytes;
using platform::UrlError;
using platform::UrlResponse;
using platform::ui::ImageView;

namespace {

// Pixels per point of the densest screen the panel is drawn on.
constexpr double kDensestScale = 2.0;

int pixelsFor(double points) {
  return points > 0.0 ? static_cast<int>(std::ceil(points * kDensestScale)) : 0;
}

}  // namespace

void getDataFromUrl(const Url& url, platform::UrlSession::Completion completion) {
  platform::UrlSession::shared().dataTask(
      url.absoluteString(), [completion = std::move(completion)](
                                std::optional<Bytes> data, std::optional<UrlResponse> response,
                                std::optional<UrlError> error) {
        completion(std::move(data), std::move(response), std::move(error));
      });
}

void downloadImage(const std::shared_ptr<ImageView>& imageView, const Url& url,
                   ArtworkDownload options) {
  const platform::ui::Size shown = imageView->frame().size;
  const int maxWidth = pixelsFor(shown.width);
  const int maxHeight = pixelsFor(shown.height);
  getDataFromUrl(url, [imageView, maxWidth, maxHeight, options = std::move(options)](
                          std::optional<Bytes> data, std::optional<UrlResponse>,
                          std::optional<UrlError> error) mutable {
    // On a worker: the decoding, which can take a while for a big picture, happens here, so the
    // main thread only sets the result.
    std::optional<platform::Image::Decoded> decoded;
    if (data && !error) {
      decoded = platform::Image::decode(*data, maxWidth, maxHeight);
      data.reset();
    }
    // The main thread touches the view and takes the last references with it, so that a view
    // whose tree has gone meanwhile ends on the main thread.
    platform::dispatchSyncMain([&imageView, &options, &decoded] {
      const std::shared_ptr<ImageView> view = std::move(imageView);
      const ArtworkDownload download = std::move(options);
      if (!decoded || (download.stillWanted && !download.stillWanted())) {
        return;
      }
      if (decoded->image) {
        view->setImage(std::move(decoded->image));
      } else {
        view->setImage(decoded->tooLarge ? download.tooLargeImage : nullptr);
      }
    });
  });
}
