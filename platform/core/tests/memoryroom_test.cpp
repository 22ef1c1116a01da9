#include "platform/core/memoryroom.h"

#include "platform/core/checked.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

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
// count as free; "max" and v1's huge "no limit" are no limit.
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
           "anon 100\nfile 300\ninactive_file " + std::to_string(50 * MB) + "\n"}},
         250},
        {"v1: the memory hierarchy, its parent unlimited",
         {{"/proc/meminfo", meminfo(5000)},
          {"/proc/self/cgroup", "9:name=systemd:/\n4:memory:/box/zv\n0::/\n"},
          {v1 + "/box/zv/memory.limit_in_bytes", bytes(300)},
          {v1 + "/box/zv/memory.usage_in_bytes", bytes(250)},
          {v1 + "/box/zv/memory.stat", "cache 5\ntotal_inactive_file " + std::to_string(20 * MB) + "\n"},
          {v1 + "/box/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/box/memory.usage_in_bytes", bytes(250)}},
         70},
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

} // namespace
