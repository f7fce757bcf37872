// The debugger link against a tool played by the test itself: the section
// and semaphores under the link's global names (these tests hold a CTest
// resource lock on them), the message layout, the turn-taking, the queue and
// its bound, cut messages, and the sections the link refuses.
#include "net/process_communication.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

}  // namespace
}  // namespace velmora
