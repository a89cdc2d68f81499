#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// A virtual X display of the test's own (Xvfb, a free display number chosen by the server).
// While it lives, DISPLAY of the test process names it (the old value comes back after), so
// programs and toolkits the test starts draw there.
class XvfbDisplay {
 public:
  explicit XvfbDisplay(int width = 1280, int height = 800);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ready() const { return !name_.empty(); }
  const std::string& name() const { return name_; }  // ":N"
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::optional<std::string> previousDisplay_;
  int width_;
  int height_;
};

// Runs a command line (through the shell) on the test's display; its exit status.
int runOnDisplay(const std::string& commandLine);
// The standard output of a command line, less trailing line feeds; none when it fails.
std::optional<std::string> outputOf(const std::string& commandLine);
