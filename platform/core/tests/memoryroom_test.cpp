#include "platform/core/memoryroom.h"

#include "platform/core/checked.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t MB = std::uint64_t(1) << 20;

// A folder that stands for the system's files while the object lives.
class FakeSystem {
public:
    explicit FakeSystem(const std::map<std::string, std::string>& files)
    {
        for (const auto& [path, text] : files) {
            const QString name = dir_.filePath(QString::fromStdString(path).mid(1));
            QDir().mkpath(QFileInfo(name).path());
            QFile file(name);
            file.open(QIODevice::WriteOnly);
            file.write(text.data(), qint64(text.size()));
        }
        memoryroom::setRootForTests(dir_.path().toStdString());
    }
    ~FakeSystem() { memoryroom::setRootForTests({}); }

private:
    QTemporaryDir dir_;
};

std::string meminfo(std::uint64_t availableMb)
{
    return "MemTotal:       24000000 kB\nMemFree:          100000 kB\nMemAvailable:   "
           + std::to_string(availableMb * 1024) + " kB\nBuffers:  1 kB\n";
}

std::string bytes(std::uint64_t mb)
{
    return std::to_string(mb * MB) + "\n";
}

// The room is the least of the system's available memory and what every memory group from the
// program's up to the top still allows, in either hierarchy; file pages a group could give back
// (active and inactive) count as free; "max" and v1's huge "no limit" are no limit.
TEST(MemoryRoom, TheLeastOfTheSystemAndEveryGroupAbove)
{
    const std::string v1 = "/sys/fs/cgroup/memory";
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::optional<std::uint64_t> roomMb;
    };
    const std::vector<Case> cases = {
        {"nothing readable", {}, std::nullopt},
        {"the system alone", {{"/proc/meminfo", meminfo(5000)}}, 5000},
        {"v2: the group's limit less its usage",
         {{"/proc/meminfo", meminfo(5000)},
          {"/proc/self/cgroup", "0::/user/zv\n"},
          {"/sys/fs/cgroup/user/zv/memory.max", bytes(900)},
          {"/sys/fs/cgroup/user/zv/memory.current", bytes(700)}},
         200},
        {"v2: a parent's tighter limit and inactive file pages",
         {{"/proc/meminfo", meminfo(5000)},
          {"/proc/self/cgroup", "0::/user/zv\n"},
          {"/sys/fs/cgroup/user/zv/memory.max", "max\n"},
          {"/sys/fs/cgroup/user/zv/memory.current", bytes(700)},
          {"/sys/fs/cgroup/user/memory.max", bytes(1000)},
          {"/sys/fs/cgroup/user/memory.current", bytes(800)},
          {"/sys/fs/cgroup/user/memory.stat",
           "anon 100\nfile 300\nactive_file " + std::to_string(30 * MB) + "\ninactive_file "
               + std::to_string(50 * MB) + "\n"}},
         280},
        {"v1: the memory hierarchy, its parent unlimited",
         {{"/proc/meminfo", meminfo(5000)},
          {"/proc/self/cgroup", "9:name=systemd:/\n4:memory:/box/zv\n0::/\n"},
          {v1 + "/box/zv/memory.limit_in_bytes", bytes(300)},
          {v1 + "/box/zv/memory.usage_in_bytes", bytes(250)},
          {v1 + "/box/zv/memory.stat", "cache 5\ntotal_active_file " + std::to_string(40 * MB)
                                              + "\ntotal_inactive_file " + std::to_string(20 * MB) + "\n"},
          {v1 + "/box/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/box/memory.usage_in_bytes", bytes(250)}},
         110},
        {"a group past its limit leaves nothing",
         {{"/proc/meminfo", meminfo(5000)},
          {"/proc/self/cgroup", "0::/zv\n"},
          {"/sys/fs/cgroup/zv/memory.max", bytes(100)},
          {"/sys/fs/cgroup/zv/memory.current", bytes(120)}},
         0},
        {"the system tighter than the group",
         {{"/proc/meminfo", meminfo(90)},
          {"/proc/self/cgroup", "0::/zv\n"},
          {"/sys/fs/cgroup/zv/memory.max", bytes(1000)},
          {"/sys/fs/cgroup/zv/memory.current", bytes(10)}},
         90},
    };
    for (const Case& c : cases) {
        const FakeSystem system(c.files);
        const std::optional<std::uint64_t> room = memoryroom::room();
        ASSERT_EQ(room.has_value(), c.roomMb.has_value()) << c.what;
        if (room) {
            EXPECT_EQ(*room, *c.roomMb * MB) << c.what;
        }
    }
}

// A request is refused while it would leave less than the reserve; small ones and a system that
// tells nothing are let through.
TEST(MemoryRoom, ALargeRequestIsRefusedWhileThereIsRoomToSaySo)
{
    using checked::ArithmeticError;
    const auto refused = [](std::uint64_t request) {
        try {
            memoryroom::check(request);
            return false;
        } catch (const ArithmeticError& e) {
            return e.kind() == ArithmeticError::Kind::OutOfMemory;
        }
    };
    {
        const FakeSystem system({{"/proc/self/cgroup", "0::/zv\n"},
                                 {"/sys/fs/cgroup/zv/memory.max", bytes(1000)},
                                 {"/sys/fs/cgroup/zv/memory.current", bytes(850)}});
        const std::uint64_t room = 150 * MB;
        EXPECT_FALSE(refused(room - memoryroom::kReserveBytes));
        EXPECT_TRUE(refused(room - memoryroom::kReserveBytes + 1));
        EXPECT_TRUE(refused(std::uint64_t(1) << 40));
    }
    {
        const FakeSystem system({{"/proc/meminfo", meminfo(10)}});
        EXPECT_FALSE(refused(memoryroom::kCheckedBytes - 1));
        EXPECT_TRUE(refused(memoryroom::kCheckedBytes));
    }
    const FakeSystem nothing({});
    EXPECT_FALSE(refused(std::uint64_t(1) << 40));
}

// The folder of the test's own memory group, v1 or v2; empty when the system has none.
std::string ownMemoryGroup()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers == "memory" || controllers.find("memory,") != std::string::npos
            || controllers.find(",memory") != std::string::npos)
            return "/sys/fs/cgroup/" + controllers + path;
        if (controllers.empty() && QFile::exists(QString::fromStdString("/sys/fs/cgroup" + path
                                                                         + "/memory.max")))
            return "/sys/fs/cgroup" + path;
    }
    return {};
}

bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.flush();
    return bool(out);
}

// A child process in a real memory group of its own (below the test's group, whose limits still
// hold) writes a file of cacheSize and reads it twice, so that its pages are active file cache,
// then asks for the room and, when the request is granted, takes it and touches every page.
// The exit code: 0 granted and survived, 3 refused, other codes a failure of the set-up.
int inRealGroup(const std::string& group, const std::string& file, std::uint64_t cacheSize,
                std::uint64_t request, std::uint64_t& room)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return 90;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const auto fail = [&](int code) { ::_exit(code); };
        if (!writeText(group + "/cgroup.procs", std::to_string(::getpid())))
            fail(91);
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            fail(92);
        std::vector<char> block(1 << 20, 'z');
        for (std::uint64_t done = 0; done < cacheSize; done += block.size())
            if (::write(fd, block.data(), block.size()) != ssize_t(block.size()))
                fail(93);
        ::fsync(fd);
        for (int pass = 0; pass < 2; ++pass) {
            ::lseek(fd, 0, SEEK_SET);
            while (::read(fd, block.data(), block.size()) > 0) {
            }
        }
        ::close(fd);
        const std::uint64_t left = memoryroom::room().value_or(0);
        (void)!::write(channel[1], &left, sizeof left);
        try {
            memoryroom::check(request);
        } catch (const checked::ArithmeticError&) {
            fail(3);
        }
        char* taken = static_cast<char*>(::malloc(request));
        if (!taken)
            fail(94);
        for (std::uint64_t k = 0; k < request; k += 4096)
            taken[k] = char(k);
        ::_exit(taken[request / 2] == char(request / 2) ? 0 : 95);
    }
    ::close(channel[1]);
    room = 0;
    (void)!::read(channel[0], &room, sizeof room);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return 100 + WTERMSIG(status); // killed: 109 is the group's out-of-memory kill
    return WEXITSTATUS(status);
}

// A memory group of 320 MB holding 256 MB of file cache read twice (active pages) still has the
// room for 3 x 64 MB, and a program that takes them is not killed; the same request in a group
// of 200 MB is refused beforehand, where taking it would have killed the program.
TEST(MemoryRoom, ARealGroupGivesItsFileCacheBack)
{
    const std::string own = ownMemoryGroup();
    if (own.empty())
        GTEST_SKIP() << "no memory group on this system";
    const std::string group = own + "/zv-room-" + std::to_string(::getpid());
    if (::mkdir(group.c_str(), 0755) != 0)
        GTEST_SKIP() << "no memory group can be made here (" << group << "): run as root";
    const bool v2 = group.rfind("/sys/fs/cgroup/memory/", 0) != 0;
    const std::string limitFile = group + (v2 ? "/memory.max" : "/memory.limit_in_bytes");
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("cache")).toStdString();
    struct Case {
        std::uint64_t limitMb;
        int exitCode;
    } cases[] = {{320, 0}, {200, 3}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeText(limitFile, std::to_string(c.limitMb * MB))) << limitFile;
        std::uint64_t room = 0;
        const int code = inRealGroup(group, file, 256 * MB, 3 * 64 * MB, room);
        EXPECT_EQ(code, c.exitCode) << c.limitMb << " MB, room " << room / MB << " MB";
        EXPECT_LE(room, c.limitMb * MB);
        QFile::remove(QString::fromStdString(file));
    }
    EXPECT_EQ(::rmdir(group.c_str()), 0) << group;
}

// Under a limit of the address space (ulimit -v) the room is what the limit leaves beside the
// pages the program has mapped: a request beyond it is refused while it can still be said.
TEST(MemoryRoom, ALimitOfTheAddressSpaceLeavesTheRoomItAllows)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t pages = 0;
        statm >> pages;
        const std::uint64_t mapped = pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
        const rlimit limit{rlim_t(mapped + 300 * MB), rlim_t(mapped + 300 * MB)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        const std::optional<std::uint64_t> left = memoryroom::room();
        if (!left || *left > 300 * MB || *left < 200 * MB)
            ::_exit(3);
        try {
            memoryroom::check(400 * MB);
            ::_exit(4);
        } catch (const checked::ArithmeticError&) {
        }
        memoryroom::check(100 * MB); // fits
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
