/*
 * Runs the tests' host as a child process, sends it commands through a FIFO and searches its
 * captured output for an expected line. Both waits read the same stream and drop whatever doesn't
 * match, so a test has to ask for reports in the order they arrive.
 */
#include "SniHost.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DesktopSession.h"

using namespace std::chrono_literals;

namespace {

// A path that already exists counts as made, so a later host can reuse an earlier one's FIFO.
std::string madeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
    ADD_FAILURE() << "no FIFO at " << path;
  }
  return path;
}

}  // namespace

namespace {

std::vector<std::string> hostCommand(const std::string& fifo, const std::string& processName,
                                     const std::vector<std::string>& options) {
  std::vector<std::string> argv{"/usr/bin/python3", SNI_HOST};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(fifo);
  if (!processName.empty()) {
    argv.push_back(processName);
  }
  return argv;
}

}  // namespace

// fifo_ is initialized before process_, so the FIFO is there when the host starts.
SniHost::SniHost(const std::string& fifo, const std::string& processName,
                 const std::vector<std::string>& options)
    : fifo_(madeFifo(fifo)),
      process_(hostCommand(fifo_, processName, options), ChildProcess::Output::Capture) {
  watching_ = waitFor("\"watching\"").has_value();
}

std::optional<std::string> SniHost::waitFor(const std::string& text,
                                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto line = process_.readLine(10ms)) {
      if (line->find(text) != std::string::npos)
        return line;
      continue;
    }
    pumpFor(10ms);
  }
  return std::nullopt;
}

bool SniHost::labelBecomes(const std::string& expected, std::chrono::milliseconds limit) {
  // Whole lines are compared and `expected` goes in unescaped: a label with a quote or backslash,
  // which JSON escapes, would not match.
  const std::string read = R"({"event": "label", "label": ")" + expected + "\"}";
  const std::string signalled = R"({"event": "newLabel", "label": ")" + expected + "\"}";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    auto line = process_.readLine(10ms);
    if (!line) {
      pumpFor(10ms);
    } else if (*line == read || *line == signalled) {
      return true;
    }
  }
  return false;
}

void SniHost::command(const std::string& line) {
  // Opening a FIFO write-only blocks until a reader has it open.
  const int fd = ::open(fifo_.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string text = line + "\n";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}
