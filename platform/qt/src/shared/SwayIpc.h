#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace platform::qt {

// sway's IPC message types that the backend sends.
constexpr std::uint32_t swayRunCommand = 0;
constexpr std::uint32_t swayGetWorkspaces = 1;

// One request over sway's IPC socket (SWAYSOCK) and the payload of its reply; none where
// SWAYSOCK is not set or sway does not answer within a short bound (sway answers a local
// request at once; a compositor that hangs must not hold up a click).
std::optional<QByteArray> swayRequest(std::uint32_t type, const QByteArray& payload = {});

}  // namespace platform::qt
