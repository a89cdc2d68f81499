/*
 * Stores a rectangle with its tracking options, owner and user pointer, and does nothing further.
 */
#include "platform/ui/TrackingArea.h"

namespace platform::ui {

TrackingArea::TrackingArea(Rect rect, TrackingOptions options, Responder* owner, void* userInfo)
    : rect_(rect), options_(options), owner_(owner), userInfo_(userInfo) {}

TrackingArea::~TrackingArea() = default;

}  // namespace platform::ui
