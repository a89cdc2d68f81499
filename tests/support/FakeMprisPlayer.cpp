/*
 * Runs a Python script as a media player in a child process and steers it over D-Bus. The
 * constructor waits for the script's ready line, looks up its unique bus name and builds a proxy
 * for that name. The steering methods then share one pattern: control makes the message, the
 * arguments are streamed in, and a blocking call sends it. A failed call throws sdbus::Error out
 * of the method.
 */
#include "FakeMprisPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The system's interpreter: the one python3-dbus and python3-gi are installed for.
constexpr const char* kPython = "/usr/bin/python3";
// In microseconds, the unit sdbus-c++ takes for a call timeout: 5 seconds.
constexpr std::uint64_t kControlTimeoutUs = 5'000'000;

// Beside this file. __FILE__ is relative to the folder it was compiled in, which is not the
// folder a benchmark runs in: the build names the folder when it can.
std::string scriptPath() {
#ifdef MELOBAR_TEST_SUPPORT_DIR
  const std::filesystem::path folder = MELOBAR_TEST_SUPPORT_DIR;
#else
  const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path();
#endif
  return (folder / "fake_mpris_player.py").string();
}

}  // namespace

FakeMprisPlayer::FakeMprisPlayer(std::string name) : name_(std::move(name)) {
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{kPython, scriptPath(), name_},
                                            ChildProcess::Output::Capture);
  // The script must have reported before the owner is looked up. EXPECT_EQ records a failure
  // without ending the constructor, so the steps below still run.
  auto line = process_->readLine(std::chrono::seconds(10));
  EXPECT_EQ(line, "ready") << "the fake player " << name_ << " did not start within 10 s";
  connection_ = sdbus::createSessionBusConnection();
  // Steered through its unique name, which stays while the well-known one comes and goes.
  std::string owner = busName();
  try {
    auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // On success this replaces the well-known name in owner with a unique one of the form :1.42;
    // on an error the well-known name stays as the fallback.
    bus->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(busName())
        .storeResultsTo(owner);
  } catch (const sdbus::Error& error) {
    ADD_FAILURE() << "no owner of " << busName() << ": " << error.getMessage();
  }
  proxy_ = sdbus::createProxy(*connection_, owner, "/org/mpris/MediaPlayer2");
}

FakeMprisPlayer::~FakeMprisPlayer() {
  // The proxy works through the connection, so it goes first; the process is stopped once nothing
  // here talks to it.
  proxy_.reset();
  connection_.reset();
  process_->stop();
}

sdbus::MethodCall FakeMprisPlayer::control(const char* method) {
  // Only builds the message. The caller adds the arguments and sends it.
  return proxy_->createMethodCall("org.melobar.FakePlayer", method);
}

void FakeMprisPlayer::setProperty(const std::string& property, const sdbus::Variant& value,
                                  bool announce) {
  auto call = control("SetProperty");
  // The order and C++ types of the streamed values form the D-Bus signature, here string, variant,
  // boolean, which the script's method has to accept.
  call << property << value << announce;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::removeProperty(const std::string& property) {
  auto call = control("RemoveProperty");
  call << property;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::setMetadata(const Metadata& metadata, bool announce) {
  auto call = control("SetMetadata");
  // The map travels as a{sv}, a dictionary from string to variant, so each entry keeps the D-Bus
  // type its Variant was made with.
  call << metadata << announce;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::playTracks(const std::vector<Metadata>& tracks) {
  auto call = control("PlayTracks");
  // Sent as an array of such dictionaries, in the order of the vector.
  call << tracks;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::hang(bool hung) {
  auto call = control("Hang");
  call << hung;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::setDelay(std::chrono::milliseconds delay) {
  auto call = control("SetDelay");
  // The cast fixes the wire type to an unsigned 32-bit integer, in milliseconds: a delay of 2 s is
  // sent as 2000.
  call << static_cast<std::uint32_t>(delay.count());
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::vanishOnNextCall() {
  auto call = control("VanishOnNextCall");
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::fail(const std::string& message) {
  auto call = control("Fail");
  call << message;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::failCommands(const std::string& message) {
  auto call = control("FailCommands");
  call << message;
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::storm(unsigned perSecond, unsigned seconds) {
  auto call = control("Storm");
  call << static_cast<std::uint32_t>(perSecond) << static_cast<std::uint32_t>(seconds);
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::changeTrack(const Metadata& metadata, std::chrono::milliseconds gap) {
  auto call = control("ChangeTrack");
  // The gap is sent in whole milliseconds after the metadata.
  call << metadata << static_cast<std::uint32_t>(gap.count());
  proxy_->callMethod(call, kControlTimeoutUs);
}

void FakeMprisPlayer::flap(std::chrono::milliseconds period, unsigned count) {
  auto call = control("Flap");
  call << static_cast<std::uint32_t>(period.count()) << static_cast<std::uint32_t>(count);
  proxy_->callMethod(call, kControlTimeoutUs);
}

bool FakeMprisPlayer::flapping() {
  auto call = control("Flapping");
  // Unlike the setters, this needs the reply: the value is read out of it in the type the script
  // sent, and a mismatch throws.
  auto reply = proxy_->callMethod(call, kControlTimeoutUs);
  bool going = false;
  reply >> going;
  return going;
}

std::vector<std::string> FakeMprisPlayer::callLog() {
  auto call = control("CallLog");
  auto reply = proxy_->callMethod(call, kControlTimeoutUs);
  std::vector<std::string> log;
  // Expects an array of strings; the log stays in the script until clearLog asks for its removal.
  reply >> log;
  return log;
}

void FakeMprisPlayer::clearLog() {
  auto call = control("ClearLog");
  proxy_->callMethod(call, kControlTimeoutUs);
}
