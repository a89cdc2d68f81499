#include "QueryLeftovers.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace platform::detail {

namespace {

constexpr std::string_view markName = "MELOBAR_OSASCRIPT_QUERY=";

std::atomic<unsigned long> queries{0};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The children of `pid`, over all its threads.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = ::opendir(tasks.c_str());
  if (folder == nullptr) {
    return children;
  }
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::istringstream list(readFile(tasks + "/" + entry->d_name + "/children"));
    pid_t child = 0;
    while (list >> child) {
      children.push_back(child);
    }
  }
  ::closedir(folder);
  return children;
}

// Whether the environment the process started with holds the mark (any query's when empty).
bool carries(pid_t pid, const std::string& mark) {
  const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
  std::size_t start = 0;
  while (start < environment.size()) {
    const std::size_t end = std::min(environment.find('\0', start), environment.size());
    const std::string_view entry(environment.data() + start, end - start);
    if (mark.empty() ? entry.starts_with(markName) : entry == mark) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Stops the tree first, so nothing in it forks past the walk, then kills it.
std::vector<pid_t> killTree(pid_t root) {
  std::vector<pid_t> tree{root};
  ::kill(root, SIGSTOP);
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const pid_t child : childrenOf(tree[i])) {
      if (std::find(tree.begin(), tree.end(), child) == tree.end()) {
        ::kill(child, SIGSTOP);
        tree.push_back(child);
      }
    }
  }
  for (const pid_t pid : tree) {
    ::kill(pid, SIGKILL);
  }
  return tree;
}

// The killed processes that are (or become, as their parents go) children of this one are
// reaped by pid: never waitpid(-1), which would take others' children.
void reapAll(std::vector<pid_t> pids) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
    std::erase_if(pids, [](pid_t pid) {
      const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
      // Reaped, or not a child of ours: the parent it still has reaps it.
      return result == pid || (result < 0 && errno != EINTR);
    });
    if (!pids.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void endAllLeftovers() {
  endLeftoversOf({});
}

}  // namespace

void becomeSubreaperOfQueries() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::atexit(endAllLeftovers);
    std::at_quick_exit(endAllLeftovers);
  });
}

std::string newQueryMark() {
  return std::string(markName) + std::to_string(::getpid()) + "." + std::to_string(++queries);
}

void endLeftoversOf(const std::string& mark) {
  // A few rounds: a process that was in the middle of forking shows up in the next one.
  for (int round = 0; round < 4; ++round) {
    std::vector<pid_t> killed;
    for (const pid_t child : childrenOf(::getpid())) {
      if (carries(child, mark)) {
        const std::vector<pid_t> tree = killTree(child);
        killed.insert(killed.end(), tree.begin(), tree.end());
      }
    }
    if (killed.empty()) {
      return;
    }
    reapAll(std::move(killed));
  }
}

}  // namespace platform::detail
