#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the program may still allocate before the system, or the memory group it runs in, ends
// it: past a group's limit the kernel kills the program without a word, where a large request
// refused beforehand only fails the line that made it.
namespace memoryroom {

// Requests of fewer bytes are not looked at.
inline constexpr std::uint64_t kCheckedBytes = std::uint64_t(4) << 20;
// What stays free after a granted request: the copies and texts around a large value, and the
// room to say "Out of memory".
inline constexpr std::uint64_t kReserveBytes = std::uint64_t(64) << 20;

// The bytes left: the smallest of the system's available memory and, for the program's memory
// group and every group above it, its limit less what it holds (less the file pages, active or
// inactive, it could give back). Empty when nothing tells.
std::optional<std::uint64_t> room();

// Out of memory (checked::ArithmeticError) when a request of this many bytes leaves less than
// the reserve.
void check(std::uint64_t bytes);

// The files are read below this folder ("/proc/meminfo" becomes root + "/proc/meminfo"); an
// empty text is the system itself.
void setRootForTests(const std::string& root);

} // namespace memoryroom
