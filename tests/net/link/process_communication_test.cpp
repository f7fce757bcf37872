// The debugger link against a tool played by the test itself: the section
// and semaphores under the link's global names (these tests hold a CTest
// resource lock on them), the message layout, the turn-taking, the queue and
// its bound, cut messages; and, in a /dev/shm of a child process's own, the
// objects the link refuses and those made smaller while it uses them.
#include "net/process_communication.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "child_process.h"
#include "private_mount.h"
#include "temp_folder.h"

namespace velmora {
namespace {

const std::string kMap = std::string(CProcessCommunication::kBaseName) + "_map";
const std::string kServer = std::string(CProcessCommunication::kBaseName) + "_server";
const std::string kClient = std::string(CProcessCommunication::kBaseName) + "_client";

void UnlinkNames() {
    shm_unlink(kMap.c_str());
    sem_unlink(kServer.c_str());
    sem_unlink(kClient.c_str());
}

// The tool's side: it makes the names, reads messages and answers them.
class FakeTool {
public:
    explicit FakeTool(size_t size, bool withSemaphores = true) : m_size(size) {
        UnlinkNames();
        const int handle = shm_open(kMap.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(ftruncate(handle, static_cast<off_t>(size)), 0);
        m_data = static_cast<unsigned char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, handle, 0));
        m_handle = handle;
        if (!withSemaphores) return;
        m_server = sem_open(kServer.c_str(), O_CREAT | O_EXCL, 0600, 0);
        m_client = sem_open(kClient.c_str(), O_CREAT | O_EXCL, 0600, 0);
    }
    ~FakeTool() {
        munmap(m_data, m_size);
        close(m_handle);
        if (m_server) sem_close(m_server);
        if (m_client) sem_close(m_client);
        UnlinkNames();
    }
    // The message written since the last look, or "none".
    std::string Take() {
        if (sem_trywait(m_server) != 0) return "none";
        const uint32_t count = m_data[0] | m_data[1] << 8 | m_data[2] << 16 | static_cast<uint32_t>(m_data[3]) << 24;
        return std::to_string(count) + ":" + std::string(reinterpret_cast<char*>(m_data) + 4, count);
    }
    void Answer() { sem_post(m_client); }
    int Handle() const { return m_handle; }

private:
    size_t m_size;
    int m_handle = -1;
    unsigned char* m_data = nullptr;
    sem_t* m_server = nullptr;
    sem_t* m_client = nullptr;
};

std::string Text(const char* text) { return std::string(text, std::strlen(text) + 1); }  // with its NUL

bool Send(CProcessCommunication& link, const std::string& bytes) {
    return link.Send(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(ProcessCommunicationTest, WithoutAToolNothingIsSentOrKept) {
    UnlinkNames();
    CProcessCommunication link;
    EXPECT_FALSE(link.IsValid());
    EXPECT_TRUE(Send(link, Text("lost")));
    EXPECT_TRUE(link.Poll());
    EXPECT_EQ(link.GetQueuedCount(), 0u);
    FakeTool lateTool(4096);  // a tool started later is not seen
    EXPECT_TRUE(Send(link, Text("still lost")));
}

TEST(ProcessCommunicationTest, MessagesTakeTurnsAndWaitInOrder) {
    FakeTool tool(4096);
    CProcessCommunication link;
    ASSERT_TRUE(link.IsValid());
    EXPECT_FALSE(Send(link, Text("first")));
    EXPECT_EQ(tool.Take(), Text("6:first")) << "the count includes the NUL";
    EXPECT_FALSE(Send(link, Text("second")));
    EXPECT_FALSE(Send(link, Text("third")));
    EXPECT_EQ(link.GetQueuedCount(), 2u);
    EXPECT_FALSE(link.Poll());
    EXPECT_EQ(tool.Take(), "none") << "the tool has not answered";
    tool.Answer();
    EXPECT_FALSE(link.Poll());  // sees the answer, sends the next one
    EXPECT_EQ(tool.Take(), Text("7:second"));
    tool.Answer();
    EXPECT_FALSE(link.Poll());
    EXPECT_EQ(tool.Take(), Text("6:third"));
    tool.Answer();
    EXPECT_FALSE(link.Poll());
    // A free link writes at once.
    EXPECT_FALSE(Send(link, Text("EXIT")));
    EXPECT_EQ(tool.Take(), Text("5:EXIT"));
}

TEST(ProcessCommunicationTest, ALongMessageIsCutAndTheQueueIsBounded) {
    FakeTool tool(16);
    CProcessCommunication link;
    ASSERT_TRUE(link.IsValid());
    EXPECT_FALSE(Send(link, Text("a text much longer than the section")));
    EXPECT_EQ(tool.Take(), std::string("12:a text much") + '\0') << "cut to 12 bytes, the last a NUL";

    const std::string big(CProcessCommunication::kQueueLimit / 3 + 1, 'x');
    for (char mark : {'1', '2', '3', '4'}) EXPECT_FALSE(Send(link, mark + big));
    EXPECT_EQ(link.GetQueuedCount(), 2u) << "the oldest went first";
    tool.Answer();
    EXPECT_FALSE(link.Poll());
    EXPECT_EQ(tool.Take().substr(0, 4), "12:3");
}

TEST(ProcessCommunicationTest, IncompleteOrForeignSectionsAreNotUsed) {
    {
        FakeTool noSemaphores(4096, false);
        EXPECT_FALSE(CProcessCommunication().IsValid());
    }
    {
        FakeTool tooSmall(4);
        EXPECT_FALSE(CProcessCommunication().IsValid()) << "no room for a byte after the count";
    }
    if (geteuid() != 0) GTEST_SKIP() << "giving the section to another user needs root";
    FakeTool foreign(4096);
    ASSERT_EQ(fchown(foreign.Handle(), 65534, 65534), 0);
    EXPECT_FALSE(CProcessCommunication().IsValid());
}

constexpr int kSkipped = 77;
constexpr int kCannotBeMade = 78;  // a case that needs root, say

// How a child process ended ("exit N", "signal N", or "skipped" where no
// /dev/shm of its own could be had), and what it wrote to standard error.
struct ChildRun {
    std::string end;
    std::string errors;
};

// Runs body in a child process whose /dev/shm is its own.
ChildRun InOwnSharedMemory(const std::function<int()>& body) {
    TempFolder folder;
    const std::string errors = folder.Path() + "/stderr";
    const std::string end = RunInChild([&] {
        if (!MountPrivateFolder("/dev/shm")) return kSkipped;
        if (!std::freopen(errors.c_str(), "w", stderr)) return kSkipped;
        const int result = body();
        std::fflush(stderr);  // the child ends without its streams' flushing
        return result;
    });
    if (end == "exit " + std::to_string(kSkipped)) return {"skipped", ""};
    return {end, folder.Read("stderr")};
}

std::string NotUsedLine(const std::string& why) {
    return "The debugger link is not used, since " + why + ": the game goes on without it.\n";
}

// Objects that are not the player's alone, or too small for their use, are
// never touched beyond a look: the link is not valid, every send and poll
// says so, and standard error says why once. Semaphore files left empty by
// a crashed tool ended the game with SIGBUS at the first message.
TEST(ProcessCommunicationTest, ObjectsUnfitForUseAreNotUsedAndSaidOnce) {
    const std::string server = "/dev/shm/sem." + kServer.substr(1);
    const std::string client = "/dev/shm/sem." + kClient.substr(1);
    const std::string section = "/dev/shm" + kMap;
    auto emptyFile = [](const std::string& path) {
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        return file >= 0 && close(file) == 0;
    };
    const struct {
        const char* what;
        std::function<bool(FakeTool&)> spoil;  // false when the case cannot be made here
        std::string why;
    } kCases[] = {
        {"empty semaphore files",
         [&](FakeTool&) { return sem_unlink(kServer.c_str()) == 0 && sem_unlink(kClient.c_str()) == 0 &&
                                 emptyFile(server) && emptyFile(client); },
         server + " is empty"},
        {"a section every user may write", [](FakeTool& tool) { return fchmod(tool.Handle(), 0666) == 0; },
         section + " has a mode other than 0600"},
        {"a semaphore every user may write", [&](FakeTool&) { return chmod(client.c_str(), 0666) == 0; },
         client + " has a mode other than 0600"},
        {"another user's section", [](FakeTool& tool) { return fchown(tool.Handle(), 65534, 65534) == 0; },
         section + " belongs to another user"},
        {"a section of 4 bytes", [](FakeTool& tool) { return ftruncate(tool.Handle(), 4) == 0; },
         section + " has no room for a message (4 bytes)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = InOwnSharedMemory([&] {
            FakeTool tool(4096);
            if (!c.spoil(tool)) return kCannotBeMade;  // giving a file away needs root
            CProcessCommunication link;
            if (link.IsValid()) return 3;
            if (!Send(link, Text("lost")) || !link.Poll() || link.GetQueuedCount() != 0) return 4;
            return 0;
        });
        if (run.end == "skipped") GTEST_SKIP() << "no /dev/shm of a process's own can be had here";
        if (run.end == "exit " + std::to_string(kCannotBeMade)) continue;
        EXPECT_EQ(run.end, "exit 0");
        EXPECT_EQ(run.errors, NotUsedLine(c.why));
    }
}

// A section or semaphore made smaller after the link opened it ends the
// link at its next use, said once, and the game goes on: a write or read
// past the file's end ended it with SIGBUS.
TEST(ProcessCommunicationTest, ObjectsMadeSmallerEndTheLinkSaidOnce) {
    const std::string section = "/dev/shm" + kMap;
    const std::string server = "/dev/shm/sem." + kServer.substr(1);
    const struct {
        const char* what;
        const char* shrunk;
        bool whileAnswering;  // made smaller while the tool answers the first message, else after
        std::string why;
    } kCases[] = {
        {"the section, the link free", "section", false, section + " was made smaller than the 4096 bytes mapped of it"},
        {"the section, the tool answering", "section", true,
         section + " was made smaller than the 4096 bytes mapped of it"},
        {"a semaphore", "server", false, server + " was made smaller than the 32 bytes mapped of it"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = InOwnSharedMemory([&] {
            FakeTool tool(4096);
            CProcessCommunication link;
            if (!link.IsValid() || Send(link, Text("first")) || tool.Take() != Text("6:first")) return 3;
            tool.Answer();
            if (!c.whileAnswering && link.Poll()) return 4;
            const int cut = std::string(c.shrunk) == "section" ? ftruncate(tool.Handle(), 0)
                                                                : truncate(server.c_str(), 0);
            if (cut != 0) return 5;
            if (!c.whileAnswering && !Send(link, Text("second"))) return 6;
            if (!link.Poll() || !Send(link, Text("third")) || link.IsValid()) return 7;
            return 0;
        });
        if (run.end == "skipped") GTEST_SKIP() << "no /dev/shm of a process's own can be had here";
        EXPECT_EQ(run.end, "exit 0");
        EXPECT_EQ(run.errors, "The debugger link is no longer used, since " + c.why + ": the game goes on without it.\n");
    }
}

}  // namespace
}  // namespace velmora
