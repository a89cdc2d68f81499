#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "panel/Url.h"
#include "platform/Image.h"
#include "platform/UrlSession.h"
#include "platform/ui/ImageView.h"

// What a download may know of the view it loads for; both may be left empty.
struct ArtworkDownload {
  // Asked on the main thread when the picture is ready: false drops it, because the view has
  // moved on to another address since the download started.
  std::function<bool()> stillWanted;
  // Shown instead of a picture too large to decode.
  std::shared_ptr<platform::Image> tooLargeImage;
};

// An artwork address longer than this (a picture inlined as a data: address, mostly) is not
// loaded: the placeholder shows instead, and one line on standard error says why.
inline constexpr std::size_t maxArtworkAddressBytes = 1u << 20;

// Loads an image view's picture from an address: returns at once; the transfer's worker
// decodes the bytes, scaled down to what the view shows (twice its size in points, for dense
// screens), and the picture is set on the main thread. A failed transfer keeps the current
// picture; a body that is no decodable image empties the view. No cache: every call
// downloads again. The view is kept alive until the completion has run.
void downloadImage(const std::shared_ptr<platform::ui::ImageView>& imageView, const Url& url,
                   ArtworkDownload options = {});

// Starts a transfer on the shared URL loader; `completion` gets its data, response and error
// unchanged, on a worker thread.
void getDataFromUrl(const Url& url, platform::UrlSession::Completion completion);
