// Stands in for osascript: `osascript_standin -e SCRIPT` answers according to SCRIPT.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Lists the open descriptors above 2, which a well-behaved parent does not pass on.
void printInheritedDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) {
    std::printf("cannot list descriptors\n");
    return;
  }
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd > 2 && fd != own) {
      std::printf("%d ", fd);
    }
  }
  closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "-e") {
    std::fprintf(stderr, "usage: osascript_standin -e SCRIPT\n");
    return 64;
  }
  const std::string script = argv[2];
  if (script == "empty") {
    return 0;
  }
  if (script == "newline") {
    std::fputs("\n", stdout);
    return 0;
  }
  if (script == "text") {
    std::fputs("text\n", stdout);
    return 0;
  }
  if (script == "bare") {
    std::fputs("text", stdout);
    return 0;
  }
  if (script == "lines") {
    std::fputs("a\nb\n\n", stdout);
    return 0;
  }
  if (script == "fail") {
    std::fputs("partial", stdout);
    std::fputs("0:5: syntax error: Expected expression but found end of script. (-2741)\n", stderr);
    return 1;
  }
  if (script == "fail-silently") {
    return 3;
  }
  if (script == "signal") {
    ::signal(SIGTERM, SIG_DFL);
    raise(SIGTERM);
    return 0;
  }
  if (script == "sleep") {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
  }
  // "hang-while PATH": hangs as "sleep" while PATH exists, else answers "awake".
  if (script.starts_with("hang-while ")) {
    if (::access(script.substr(11).c_str(), F_OK) == 0) {
      std::this_thread::sleep_for(std::chrono::seconds(30));
      return 0;
    }
    std::printf("awake\n");
    return 0;
  }
  if (script == "big") {
    // Both pipes fill up far beyond their buffers, in turns, before the program ends.
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 256; ++i) {
      std::fwrite(chunk.data(), 1, chunk.size(), stdout);
      std::fwrite(chunk.data(), 1, chunk.size(), stderr);
    }
    return 0;
  }
  if (script == "descriptors") {
    printInheritedDescriptors();
    return 0;
  }
  if (script == "stdin") {
    std::printf("%s", std::getchar() == EOF ? "eof" : "data");
    return 0;
  }
  std::printf("argc=%d|%s", argc, script.c_str());
  return 0;
}
