/*
 * Runs a dbus-daemon from a temporary folder that holds its configuration and its socket. The
 * constructor writes the configuration, calls start(), and changes the environment once the daemon
 * has given its address. stop() leaves folder, configuration and environment alone, which is what
 * lets start() bring up a new daemon at the same path. The destructor ends the daemon before it
 * removes the folder.
 */
#include "PrivateSessionBus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@FOLDER@/bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  // mkdtemp replaces the six X in place, so afterwards `pattern` holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "melobar-bus-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  folder_ = pattern;
  std::string config = kConfig;
  // 8 is the length of "@FOLDER@"; the daemon then listens on the socket "bus" inside the folder.
  config.replace(config.find("@FOLDER@"), 8, folder_);
  const std::string configPath = folder_ + "/bus.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(configPath) << config;

  if (!start())
    return;
  if (const char* old = getenv("DBUS_SESSION_BUS_ADDRESS"))
    previousAddress_ = old;
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

bool PrivateSessionBus::start() {
  std::error_code ignored;
  std::filesystem::remove(folder_ + "/bus", ignored);  // a stopped daemon may leave its socket
  // --nofork keeps the daemon as the direct child, so that stopping the child stops the bus.
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"dbus-daemon", "--config-file=" + folder_ + "/bus.conf",
                               "--print-address", "--nofork"},
      ChildProcess::Output::Capture);
  auto line = daemon_->readLine(std::chrono::seconds(10));
  if (!line || line->empty()) {
    ADD_FAILURE() << "dbus-daemon gave no address within 10 s";
    return false;
  }
  // Without the daemon's guid, as a desktop session gives it: the same address reaches a new
  // daemon after a restart.
  address_ = line->substr(0, line->find(",guid="));
  return true;
}

void PrivateSessionBus::stop() {
  if (daemon_)
    daemon_->stop();
  daemon_.reset();
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_)
    daemon_->stop();
  if (previousAddress_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!folder_.empty())
    std::filesystem::remove_all(folder_, ignored);
}
