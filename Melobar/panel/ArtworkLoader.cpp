#include "panel/ArtworkLoader.h"

#include <optional>
#include <utility>

#include "platform/Image.h"
#include "platform/RunLoop.h"

using platform::Bytes;
using platform::UrlError;
using platform::UrlResponse;
using platform::ui::ImageView;

void getDataFromUrl(const Url& url, platform::UrlSession::Completion completion) {
  platform::UrlSession::shared().dataTask(
      url.absoluteString(), [completion = std::move(completion)](
                                std::optional<Bytes> data, std::optional<UrlResponse> response,
                                std::optional<UrlError> error) {
        completion(std::move(data), std::move(response), std::move(error));
      });
}

void downloadImage(const std::shared_ptr<ImageView>& imageView, const Url& url) {
  getDataFromUrl(url, [imageView](std::optional<Bytes> data, std::optional<UrlResponse>,
                                  std::optional<UrlError> error) mutable {
    // On a worker: the main thread touches the view and decodes, and takes the last reference
    // with it, so that a view whose tree has gone meanwhile ends on the main thread.
    platform::dispatchSyncMain([&imageView, &data, &error] {
      const std::shared_ptr<ImageView> view = std::move(imageView);
      if (!data || error) {
        return;
      }
      view->setImage(platform::Image::fromData(*data));
    });
  });
}
