#pragma once

#include <memory>

#include "panel/Url.h"
#include "platform/UrlSession.h"
#include "platform/ui/ImageView.h"

// Loads an image view's picture from an address: returns at once; when the transfer ends the
// picture is set on the main thread. A failed transfer keeps the current picture; a body that
// is no decodable image empties the view. No cache: every call downloads again. The view is
// kept alive until the completion has run.
void downloadImage(const std::shared_ptr<platform::ui::ImageView>& imageView, const Url& url);

// Starts a transfer on the shared URL loader; `completion` gets its data, response and error
// unchanged, on a worker thread.
void getDataFromUrl(const Url& url, platform::UrlSession::Completion completion);
