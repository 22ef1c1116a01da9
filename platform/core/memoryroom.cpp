#include "platform/core/memoryroom.h"

#include "platform/core/checked.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace memoryroom {
namespace {

std::string& root()
{
    static std::string folder;
    return folder;
}

std::optional<std::string> readText(const std::string& path)
{
    std::ifstream in(root() + path);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file of one number; "max" (no limit) and anything else that is no number give nothing.
std::optional<std::uint64_t> readNumber(const std::string& path)
{
    const std::optional<std::string> text = readText(path);
    if (!text || text->empty() || text->front() < '0' || text->front() > '9')
        return std::nullopt;
    return std::uint64_t(std::stoull(*text));
}

// The value of a "name value" line of a file of such lines.
std::optional<std::uint64_t> field(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    std::string key;
    std::uint64_t value = 0;
    while (lines >> key >> value) {
        if (key == name)
            return value;
        lines.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::nullopt;
}

// The group's folder and its parents up to the hierarchy's top.
std::vector<std::string> groupAndParents(const std::string& top, std::string path)
{
    std::vector<std::string> folders;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    for (;;) {
        folders.push_back(top + path);
        if (path.empty())
            break;
        path.erase(path.rfind('/'));
    }
    return folders;
}

// What a group still allows: its limit less its usage, the file pages counted free (active and
// inactive alike: the kernel takes both back before it kills anyone).
std::optional<std::uint64_t> groupRoom(const std::string& folder, const char* limitFile,
                                       const char* usageFile, const char* activeField,
                                       const char* inactiveField)
{
    const std::optional<std::uint64_t> limit = readNumber(folder + '/' + limitFile);
    const std::optional<std::uint64_t> usage = readNumber(folder + '/' + usageFile);
    if (!limit || !usage || *limit >= (std::uint64_t(1) << 62)) // v1 writes "no limit" as huge
        return std::nullopt;
    std::uint64_t used = *usage;
    if (const std::optional<std::string> stat = readText(folder + "/memory.stat"))
        for (const char* name : {activeField, inactiveField})
            if (const std::optional<std::uint64_t> pages = field(*stat, name))
                used -= std::min(used, *pages);
    return *limit > used ? *limit - used : 0;
}

// What a limit of the address space (ulimit -v) still leaves: its limit less the pages the
// program has mapped.
std::optional<std::uint64_t> addressSpaceRoom() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const std::optional<std::string> statm = readText("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!statm || !(std::istringstream(*statm) >> pages)) return std::nullopt;
    const std::uint64_t mapped = pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

} // namespace

std::optional<std::uint64_t> room()
{
    std::optional<std::uint64_t> least;
    const auto take = [&least](std::optional<std::uint64_t> bytes) {
        if (bytes && (!least || *bytes < *least))
            least = bytes;
    };
    if (const std::optional<std::string> meminfo = readText("/proc/meminfo"))
        if (const std::optional<std::uint64_t> kb = field(*meminfo, "MemAvailable:"))
            take(*kb * 1024);
    take(addressSpaceRoom());
    const std::optional<std::string> groups = readText("/proc/self/cgroup");
    if (!groups)
        return least;
    // Lines "id:controllers:path": the memory controller of the first hierarchy ("4:memory:/a"),
    // or the unified one ("0::/a").
    std::istringstream lines(*groups);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {
            for (const std::string& folder : groupAndParents("/sys/fs/cgroup", path))
                take(groupRoom(folder, "memory.max", "memory.current", "active_file",
                               "inactive_file"));
            continue;
        }
        std::istringstream names(controllers);
        std::string name;
        bool memory = false;
        while (std::getline(names, name, ','))
            memory = memory || name == "memory";
        if (!memory)
            continue;
        for (const std::string& folder : groupAndParents("/sys/fs/cgroup/" + controllers, path))
            take(groupRoom(folder, "memory.limit_in_bytes", "memory.usage_in_bytes",
                           "total_active_file", "total_inactive_file"));
    }
    return least;
}

void check(std::uint64_t bytes)
{
    if (bytes < kCheckedBytes)
        return;
    const std::optional<std::uint64_t> left = room();
    if (left && (*left < kReserveBytes || bytes > *left - kReserveBytes))
        throw checked::ArithmeticError(checked::ArithmeticError::Kind::OutOfMemory);
}

void setRootForTests(const std::string& folder)
{
    root() = folder;
}

} // namespace memoryroom
