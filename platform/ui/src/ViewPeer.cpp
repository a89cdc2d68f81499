/*
 * Gives the peer interface's destructor its one out-of-line definition.
 */
#include "platform/ui/ViewPeer.h"

namespace platform::ui {

ViewPeer::~ViewPeer() = default;

}  // namespace platform::ui
