#pragma once

#include <atomic>
#include <cstdint>

// One count that every change a compiled term must bind its names again for raises: a variable
// table gaining or losing names, ending or taking another's entries, a parser reading another
// table, the matrix store changing. A bound term compares one number per run. The count is
// shared by all tables and stores, so a change anywhere makes terms bind again: never wrong,
// only once more than needed.
namespace bindingepoch {

inline std::atomic<std::uint64_t> counter{1};

inline std::uint64_t current()
{
    return counter.load(std::memory_order_relaxed);
}

// Raises the count; the value after the change.
inline std::uint64_t advance()
{
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace bindingepoch
