/*
 * Sends the D-Bus calls to players and turns their outcomes into news. getAll() ties waiting
 * tokens to a serial in outstanding_, and answered() uses that serial to find them again;
 * joinable_ names the one call per owner that later askers may still be added to. call() sends
 * commands and the identity read, which carry their single token in the reply handler instead.
 * callsOut_ goes up after a send and down in the reply, and sweep() relies on it before it
 * destroys a proxy.
 */
#include "PlayerCalls.h"

#include <sdbus-c++/sdbus-c++.h>

#include <utility>

#include "MprisValues.h"

namespace platform::mpris {

namespace {

// A player without the root properties (an error answer) has no name and can't be raised; one
// that timed out is asked again later. Neither is a failure of the player's.
CommandNews identityNews(const std::string& owner, std::uint64_t token,
                         const std::optional<Failure>& failure, sdbus::MethodReply& reply) {
  CommandNews news{owner, token, std::nullopt, std::nullopt};
  if (failure) {
    if (failure->kind != CallFailure::TimedOut)
      news.identity = PlayerIdentity{};
    return news;
  }
  PlayerIdentity identity;
  // A reply that cannot be read, or a property of another type, leaves the defaults, so the news
  // still goes out with an identity.
  try {
    PropertyMap properties;
    reply >> properties;
    if (auto found = properties.find("Identity");
        found != properties.end() && found->second.containsValueOfType<std::string>())
      identity.identity = found->second.get<std::string>();
    if (auto found = properties.find("CanRaise");
        found != properties.end() && found->second.containsValueOfType<bool>())
      identity.canRaise = found->second.get<bool>();
  } catch (const sdbus::Error&) {
  }
  news.identity = identity;
  return news;
}

}  // namespace

PlayerCalls::PlayerCalls(Handlers handlers, std::chrono::milliseconds silence,
                         std::function<Clock::time_point()> now, MessageGuard& guard)
    : handlers_(std::move(handlers)), silence_(silence), now_(std::move(now)), guard_(guard) {}

sdbus::IProxy& PlayerCalls::proxyFor(sdbus::IConnection& connection, const std::string& owner) {
  // If createProxy() throws, the empty slot stays and the next call tries again; sweep() removes
  // it when idle.
  auto& proxy = proxies_[owner];
  if (!proxy)
    proxy = sdbus::createProxy(connection, owner, kObjectPath);
  return *proxy;
}

std::optional<Failure> PlayerCalls::failureOf(const sdbus::Error* error,
                                              Clock::time_point sentAt) const {
  if (!error)
    return std::nullopt;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now_() - sentAt);
  const CallFailure kind = classify(error->getName(), elapsed, silence_);
  return Failure{kind, errorInfoOf(*error, kind)};
}

void PlayerCalls::getAll(sdbus::IConnection& connection, const std::string& owner,
                         std::vector<std::uint64_t> tokens) {
  if (auto joined = joinable_.find(owner); joined != joinable_.end()) {
    // at() finds its entry because a serial in joinable_ also has one in outstanding_; answered()
    // and dropAll() keep the two in step.
    auto& waiting = outstanding_.at(joined->second).tokens;
    waiting.insert(waiting.end(), tokens.begin(), tokens.end());
    return;
  }
  const Clock::time_point sentAt = now_();
  const std::uint64_t serial = nextSerial_++;
  try {
    auto& proxy = proxyFor(connection, owner);
    auto message = proxy.createMethodCall(kPropertiesInterface, "GetAll");
    message << std::string(kPlayerInterface);
    proxy.callMethod(
        message,
        [this, owner, serial, sentAt](sdbus::MethodReply& reply, const sdbus::Error* error) {
          guard_.run("GetAll reply", [&] { answered(owner, serial, sentAt, reply, error); });
        },
        timeoutUs(silence_));
    // Booked after callMethod() so that, if it throws, there is nothing to undo and the tokens are
    // still here for the news in the catch.
    outstanding_[serial] = Outstanding{owner, std::move(tokens)};
    joinable_[owner] = serial;
    ++callsOut_[owner];
  } catch (const sdbus::Error& error) {
    // The message could not even be made (a name the library rejects): the player is unusable.
    handlers_.publish(AnswerNews{
        owner, std::move(tokens), std::nullopt,
        Failure{CallFailure::Refused, errorInfoOf(error, CallFailure::Refused)}, now_()});
  }
}

void PlayerCalls::answered(const std::string& owner, std::uint64_t serial, Clock::time_point sentAt,
                           sdbus::MethodReply& reply, const sdbus::Error* error) {
  AnswerNews answer{owner, {}, std::nullopt, failureOf(error, sentAt), now_()};
  if (auto out = outstanding_.find(serial); out != outstanding_.end()) {
    answer.tokens = std::move(out->second.tokens);
    outstanding_.erase(out);
  }
  // The serial check protects a newer call: if GetAll 1 is out, a command unlinks it and GetAll 2
  // is sent, the answer to 1 must leave the entry for 2 in place.
  if (auto joined = joinable_.find(owner); joined != joinable_.end() && joined->second == serial)
    joinable_.erase(joined);
  if (!error) {
    try {
      PropertyMap properties;
      reply >> properties;
      answer.properties = propertyUpdateOf(properties);
      // GetAll gives every property: a Volume it leaves out is gone, not unchanged.
      if (!answer.properties->volume)
        answer.properties->volume.emplace();
    } catch (const sdbus::Error&) {
    }
    // Still unset means that reading threw. This is reported as a refusal, so the waiting tokens
    // get a failure rather than an empty success.
    if (!answer.properties) {
      answer.failure =
          Failure{CallFailure::Refused,
                  errorInfoOf("org.freedesktop.DBus.Error.InvalidSignature",
                              "The player's properties could not be read.", CallFailure::Refused)};
    }
  }
  // getAllEnded runs before the count drops, so a sweep() made from it still sees this call as
  // out; publish comes last because it moves the answer away.
  handlers_.getAllEnded(answer);
  --callsOut_[owner];
  handlers_.publish(std::move(answer));
}

void PlayerCalls::call(sdbus::IConnection& connection, const std::string& owner,
                       std::uint64_t token, const PlayerCall& call) {
  const Clock::time_point sentAt = now_();
  // After this a new getAll() sends its own call, while the one on its way still answers its
  // tokens through outstanding_. Reading the identity does not alter the player, so it leaves the
  // link.
  if (call.method != "ReadIdentity")
    joinable_.erase(owner);
  try {
    auto& proxy = proxyFor(connection, owner);
    // Volume is a property: it is written with Properties.Set, as a double.
    const bool setsVolume = call.method == "SetVolume";
    const bool readsIdentity = call.method == "ReadIdentity";
    auto message =
        setsVolume || readsIdentity
            ? proxy.createMethodCall(kPropertiesInterface, setsVolume ? "Set" : "GetAll")
            : proxy.createMethodCall(call.method == "Raise" ? kRootInterface : kPlayerInterface,
                                     call.method);
    if (readsIdentity) {
      message << std::string(kRootInterface);
    } else if (setsVolume) {
      message << std::string(kPlayerInterface) << std::string("Volume")
              << sdbus::Variant(call.volume);
    } else if (call.method == "SetPosition") {
      // The path argument is required, so a missing track id goes out as "/", which is a valid
      // object path.
      message << sdbus::ObjectPath(call.trackId.value_or("/")) << call.microseconds;
    } else if (call.method == "Seek") {
      message << call.microseconds;
    }
    proxy.callMethod(
        message,
        [this, owner, token, sentAt, readsIdentity](sdbus::MethodReply& reply,
                                                    const sdbus::Error* error) {
          guard_.run("reply", [&] {
            --callsOut_[owner];
            if (readsIdentity) {
              handlers_.publish(identityNews(owner, token, failureOf(error, sentAt), reply));
            } else {
              handlers_.publish(CommandNews{owner, token, failureOf(error, sentAt)});
            }
          });
        },
        timeoutUs(silence_));
    ++callsOut_[owner];
  } catch (const sdbus::Error& error) {
    handlers_.publish(CommandNews{
        owner, token, Failure{CallFailure::Refused, errorInfoOf(error, CallFailure::Refused)}});
  }
}

void PlayerCalls::sweep(const std::function<bool(const std::string& owner)>& planned) {
  // A proxy goes once nothing is on its way to its player and nothing is planned.
  for (auto proxy = proxies_.begin(); proxy != proxies_.end();) {
    const std::string& owner = proxy->first;
    // An owner may have no count, when its proxy could not be made or its first send threw; that
    // is idle as well.
    const auto out = callsOut_.find(owner);
    const bool idle = out == callsOut_.end() || out->second <= 0;
    if (idle && !planned(owner) && !joinable_.count(owner)) {
      // owner refers to the key inside the proxy's map entry, so it must be used before that entry
      // is erased.
      callsOut_.erase(owner);
      proxy = proxies_.erase(proxy);
    } else {
      ++proxy;
    }
  }
}

// Tokens waiting for a GetAll are answered with Gone. publish must not start a new getAll() from
// within the loop: the clears below would drop it without news.
void PlayerCalls::dropAll() {
  proxies_.clear();
  callsOut_.clear();
  for (auto& [serial, outstanding] : outstanding_) {
    handlers_.publish(AnswerNews{
        outstanding.owner, std::move(outstanding.tokens), std::nullopt,
        Failure{CallFailure::Gone, errorInfoOf("org.freedesktop.DBus.Error.Disconnected",
                                               "The session bus went away.", CallFailure::Gone)},
        now_()});
  }
  outstanding_.clear();
  joinable_.clear();
}

}  // namespace platform::mpris
