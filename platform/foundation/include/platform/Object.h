#pragma once

#include "platform/Export.h"

namespace platform {

// The root of the platform's object classes: anything that can be a sender, an observer or a
// target. Identity is the object's address.
class PLATFORM_API Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();
};

}  // namespace platform
