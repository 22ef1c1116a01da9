#include "platform/core/stoppablecall.h"

#include "platform/core/keystate.h"

namespace stoppable::detail {

namespace {

std::mutex& gateMutex()
{
    static std::mutex mutex;
    return mutex;
}

Gate& installedGate()
{
    static Gate gate;
    return gate;
}

} // namespace

void setGate(Gate gate)
{
    const std::lock_guard lock(gateMutex());
    installedGate() = std::move(gate);
}

Gate gate()
{
    const std::lock_guard lock(gateMutex());
    return installedGate();
}

bool stopRequested()
{
    return keystate::escapePoller().escapePressed();
}

} // namespace stoppable::detail
