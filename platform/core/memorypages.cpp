#include "platform/core/memorypages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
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

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
namespace {

// Where the heap begins (the line "[heap]" of the program's map), 0 when it has none.
std::uintptr_t heapBegin()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::vector<char> text;
    char piece[8192];
    ssize_t got = 0;
    while ((got = ::read(fd, piece, sizeof piece)) > 0 && text.size() < (std::size_t(4) << 20))
        text.insert(text.end(), piece, piece + got);
    ::close(fd);
    text.push_back('\0');
    const char* heap = std::strstr(text.data(), "[heap]");
    if (!heap)
        return 0;
    const char* line = heap;
    while (line > text.data() && line[-1] != '\n')
        --line;
    return std::uintptr_t(std::strtoull(line, nullptr, 16));
}

} // namespace
#endif

void makeHeapWritable(std::size_t maxBytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    static const std::uintptr_t begin = heapBegin();
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(pageSize - 1);
    if (begin == 0 || begin % pageSize != 0 || end <= begin)
        return;
    std::vector<unsigned char> present((end - begin) / pageSize);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, present.data()) != 0)
        return;
    std::size_t pages = 0;
    for (const unsigned char p : present)
        pages += p & 1;
    if (pages * pageSize > maxBytes)
        return;
    // Advice again: where the kernel refuses it, the pages trap as before.
    for (std::size_t k = 0; k < present.size();) {
        if (!(present[k] & 1)) {
            ++k;
            continue;
        }
        const std::size_t first = k;
        while (k < present.size() && (present[k] & 1))
            ++k;
        ::madvise(reinterpret_cast<void*>(begin + first * pageSize), (k - first) * pageSize,
                  MADV_POPULATE_WRITE);
    }
#else
    (void)maxBytes;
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
