#include "platform/core/memorypages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Mapping pages ahead changes no value, neither in the buffers nor in the memory around them
// that shares their pages: buffers that start and end inside a page, close together or apart.
TEST(MemoryPagesTest, PreparingBuffersKeepsEveryValue)
{
    std::vector<std::uint64_t> memory((std::size_t(6) << 20) / sizeof(std::uint64_t));
    for (std::size_t k = 0; k < memory.size(); ++k)
        memory[k] = k * 0x9E3779B97F4A7C15ull;
    memorypages::prepareForWriting(memory.data() + 3, (std::size_t(3) << 20) + 5);
    memorypages::Span span;
    for (std::size_t at = 1000; at + 1100 < memory.size(); at += 9000)
        span.add(memory.data() + at, 1100 * sizeof(std::uint64_t));
    span.add(memory.data() + memory.size() - 7, 7 * sizeof(std::uint64_t));
    span.prepare();
    for (std::size_t k = 0; k < memory.size(); ++k)
        ASSERT_EQ(memory[k], k * 0x9E3779B97F4A7C15ull) << k;
}

// Once a forked process has ended, making the heap writable again changes no value of it, and
// it takes writes as before.
TEST(MemoryPagesTest, TheHeapMadeWritableAfterAForkKeepsEveryValue)
{
    std::vector<std::vector<std::uint64_t>> columns(300, std::vector<std::uint64_t>(1000));
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t k = 0; k < columns[c].size(); ++k)
            columns[c][k] = (c * 1000 + k) * 0x9E3779B97F4A7C15ull;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    memorypages::makeHeapWritable(std::numeric_limits<std::size_t>::max());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (std::size_t k = 0; k < columns[c].size(); ++k)
            ASSERT_EQ(columns[c][k], (c * 1000 + k) * 0x9E3779B97F4A7C15ull) << c << ' ' << k;
        columns[c].back() = c;
    }
    for (std::size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(columns[c].back(), c);
}

} // namespace
