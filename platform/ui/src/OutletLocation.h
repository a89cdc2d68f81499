#pragma once

#include <string>

namespace platform::ui {

// Where the outlet being connected is written ("ViewController.ui:8"), so that a controller's
// report of a kind mismatch can name the line. Set by the loader around each connection; main
// thread only.
class ScopedOutletLocation {
 public:
  explicit ScopedOutletLocation(std::string location);
  ~ScopedOutletLocation();
  ScopedOutletLocation(const ScopedOutletLocation&) = delete;
  ScopedOutletLocation& operator=(const ScopedOutletLocation&) = delete;

  // The location being connected now, or empty.
  static const std::string& current();

 private:
  std::string location_;
  const ScopedOutletLocation* previous_;
};

}  // namespace platform::ui
