#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// The first write to each page of memory traps into the system, which on a virtual machine
// costs tens of microseconds a page: about 50 ms for the 2000 pages of a matrix of 1000 x 1000
// numbers, more than the library's whole call on it. Pages the program wrote before a worker
// was forked trap once again. A large buffer about to be written is therefore mapped in one
// call (as large pages where the system gives them on request) before it is written.
namespace memorypages {

// Buffers of fewer bytes are left to the traps.
inline constexpr std::size_t kPrepareBytes = std::size_t(1) << 20;

// Maps [data, data + size) writable in one call, in large pages where it is still unmapped.
// Nothing changes the values there; a failure (an old system) leaves the pages to the traps.
void prepareForWriting(void* data, std::size_t size);

// After a fork every page of the program's heap traps at its first write once more, also when
// the forked process has ended: about 2000 traps, tens of milliseconds, for a record of 1000 x
// 1000 that is freed or received. Once the forked process has ended, this makes the heap's pages
// writable again in one call per run of pages in memory; pages not in memory stay so. A heap
// with more than maxBytes in memory is left to the traps (the call takes about a millisecond
// per 8 MB).
inline constexpr std::size_t kWritableHeapBytes = std::size_t(128) << 20;
void makeHeapWritable(std::size_t maxBytes);

// The same for many buffers together (the columns of a record): the buffers that lie close
// together are mapped in one call each.
class Span {
public:
    void add(const void* begin, std::size_t size);
    void prepare();

private:
    std::vector<std::pair<std::size_t, std::size_t>> ranges_; // begin, end
    std::size_t bytes_ = 0;
};

} // namespace memorypages
