/*
 * Gives the notifier's destructor its one out-of-line definition, with default behaviour.
 */
#include "platform/DesktopNotifier.h"

namespace platform {

DesktopNotifier::~DesktopNotifier() = default;

}  // namespace platform
