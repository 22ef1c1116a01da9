#include "platform/core/memorypages.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace memorypages {

void prepareForWriting(void* data, std::size_t size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data) & ~(pageSize - 1);
    const std::uintptr_t end =
        (reinterpret_cast<std::uintptr_t>(data) + size + pageSize - 1) & ~(pageSize - 1);
    // Both calls are advice: where the kernel refuses one, the pages come in as they are
    // written. Large pages only within the buffer: the memory around it keeps its pages.
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const std::uintptr_t largeBegin = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t largeEnd = end & ~(kLargePage - 1);
    if (largeEnd > largeBegin)
        ::madvise(reinterpret_cast<void*>(largeBegin), largeEnd - largeBegin, MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

void Span::add(const void* begin, std::size_t size)
{
    if (size == 0)
        return;
    const auto at = reinterpret_cast<std::size_t>(begin);
    ranges_.emplace_back(at, at + size);
    bytes_ += size;
}

void Span::prepare()
{
    if (bytes_ < kPrepareBytes)
        return;
    // Buffers at most this far apart share a call (the gap's pages are mapped too).
    constexpr std::size_t kGap = std::size_t(64) << 10;
    std::sort(ranges_.begin(), ranges_.end());
    std::size_t begin = ranges_.front().first, end = ranges_.front().second;
    const auto flush = [&] {
        if (end - begin >= kGap)
            prepareForWriting(reinterpret_cast<void*>(begin), end - begin);
    };
    for (const auto& [b, e] : ranges_) {
        if (b > end + kGap) {
            flush();
            begin = b;
        }
        end = std::max(end, e);
    }
    flush();
}

} // namespace memorypages
