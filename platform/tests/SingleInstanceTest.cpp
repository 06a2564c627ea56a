// The single instance: the test program started twice and twice at once, a socket left by a
// crash, the folder's mode, and messages over a bound or malformed sent to the running instance.
#include "platform/SingleInstance.h"

#include "ScratchFolder.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A started probe: its output read line by line.
class Probe {
public:
    Probe(const std::string& runtime, const std::string& folder, const std::vector<std::string>& args)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe that Line reads from.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // The child gets this variable and no other, so probes meet only when they are given the
        // same runtime folder.
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime};
        std::vector<char*> envp, argv;
        // The pointers lead into the strings themselves, so env must not grow any more once they
        // are taken. The same holds for copies below, which exists because argv needs writable
        // text.
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = INSTANCE_PROBE;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        // The write end is closed next. While the parent held it open, reading would never reach
        // the end of the child's output.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    // SIGKILL gives the probe no chance to clean up, which the test of the left-over socket relies
    // on. Wait then reaps the process so that no zombie remains.
    ~Probe()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    // The next line, or "" after 10 s or at the end.
    std::string Line()
    {
        while (true) {
            size_t nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return line;
            }
            // Reached only when the buffer holds no full line. A read may bring part of a line or
            // several, and what is left over stays in the buffer for the next call.
            pollfd p{m_out, POLLIN, 0};
            char chunk[512];
            ssize_t n = ::poll(&p, 1, 10000) > 0 ? ::read(m_out, chunk, sizeof chunk) : 0;
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // The lines up to "end".
    std::vector<std::string> Request()
    {
        std::vector<std::string> lines;
        // An empty line also ends the loop, so a probe that has died or fallen silent gives a
        // short list and not an endless wait.
        for (std::string line = Line(); !line.empty() && line != "end"; line = Line())
            lines.push_back(line);
        return lines;
    }
    int Wait()
    {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        // Forgetting the id keeps the destructor from killing a process already reaped, whose
        // number may by then belong to another. A second Wait returns -1.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    // Probes find each other through this folder; the other one is only their working folder.
    ScratchFolder runtime;
    ScratchFolder work;
    std::string Socket() const { return runtime.Path() + "/instance-probe/socket"; }

    // A raw client of the running instance: what it sends, and the answer byte (-1 for none).
    int SendRaw(const std::string& bytes)
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, Socket().c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        // The sending side has just been shut, so the instance sees where the message ends while
        // the answer can still come back.
        unsigned char answer = 0;
        pollfd p{fd, POLLIN, 0};
        int result = ::poll(&p, 1, 10000) > 0 && ::recv(fd, &answer, 1, 0) == 1 ? answer : -1;
        ::close(fd);
        return result;
    }
};

TEST_F(SingleInstanceTest, LaterStartHandsItsFolderAndFilesToTheFirst)
{
    Probe first(runtime.Path(), work.Path(), {"1"});
    // Waiting for this line settles the order, as the second probe must not start before the first
    // is listening.
    ASSERT_EQ(first.Line(), "first");
    struct stat st;
    ASSERT_EQ(::stat((runtime.Path() + "/instance-probe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string folder = work.Path();
    Probe second(runtime.Path(), folder, {"a book.kvf", "/abs/ticket.dlkbt"});
    EXPECT_EQ(second.Wait(), 0);
    // The relative name arrives as it was typed, with the folder of the later start beside it so
    // that the first can resolve it.
    EXPECT_EQ(first.Request(),
              (std::vector<std::string>{"folder " + folder, "arg a book.kvf", "arg /abs/ticket.dlkbt"}));
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(SingleInstanceTest, TwoStartsAtOnceMakeExactlyOneFirst)
{
    Probe a(runtime.Path(), work.Path(), {"1"});
    Probe b(runtime.Path(), work.Path(), {"1"});
    // The one that became first prints "first" and serves the other, which ends with 0.
    const std::string lineA = a.Line();
    Probe& first = lineA == "first" ? a : b;
    Probe& later = lineA == "first" ? b : a;
    // If a came first, its line has been read already, and reading again would take part of the
    // request. If a came later, its output simply ended and "first" has to come from b.
    if (lineA != "first") {
        EXPECT_EQ(first.Line(), "first");
    }
    EXPECT_EQ(later.Wait(), 0);
    EXPECT_EQ(first.Request(), (std::vector<std::string>{"folder " + work.Path(), "arg 1"}));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashDoesNotStopAStart)
{
    {
        Probe crashed(runtime.Path(), work.Path(), {"5"});
        ASSERT_EQ(crashed.Line(), "first");
    } // killed: its socket file stays behind
    struct stat st;
    // Makes sure the left-over is really there; without it the rest would prove nothing.
    ASSERT_EQ(::stat(Socket().c_str(), &st), 0);
    Probe next(runtime.Path(), work.Path(), {"1"});
    EXPECT_EQ(next.Line(), "first");
    // Ending with 0 shows that the new first can be reached through the socket and did not merely
    // start.
    Probe later(runtime.Path(), work.Path(), {"x"});
    EXPECT_EQ(later.Wait(), 0);
}

TEST_F(SingleInstanceTest, OverLongAndMalformedMessagesAreRefusedWhole)
{
    Probe first(runtime.Path(), work.Path(), {"5"});
    ASSERT_EQ(first.Line(), "first");
    auto le32 = [](DWORD v) {
        BYTE b[4];
        StoreLE32(b, v);
        return std::string(reinterpret_cast<char*>(b), 4);
    };
    // A string is its length in 4 bytes followed by its text, so this one has 5 bytes. In the
    // second case below the message length is right, 4 + 8 = 12, but the string claims 100 bytes
    // where 8 follow. The third announces 50 bytes and sends 5.
    const std::string folder = le32(1) + "/";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"length beyond the bound", le32(CSingleInstance::kMaxMessage) + folder},
        {"string running past the message", le32(12) + le32(100) + "/tmp/xxx"},
        {"message shorter than it says", le32(50) + folder},
        {"no strings", le32(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendRaw(c.bytes), CSingleInstance::kRefused);
        // Reading the report inside the loop also shows that the instance is still running after
        // each bad message.
        EXPECT_EQ(first.Request(), std::vector<std::string>{"refused"});
    }
    // A later start whose arguments are over the bound is refused without anything being cut.
    Probe tooLong(runtime.Path(), work.Path(), {std::string(CSingleInstance::kMaxString + 1, 'a')});
    // Status 3 stands for a refusal, where an accepted start ends with 0. The first prints nothing
    // about it, since the next request read from it below is already the good one.
    EXPECT_EQ(tooLong.Wait(), 3);
    // The instance still serves a good request.
    std::string good;
    ASSERT_TRUE(CSingleInstance::Encode(InstanceRequest{"/w", {"f"}}, &good));
    EXPECT_EQ(SendRaw(good), CSingleInstance::kAccepted);
    EXPECT_EQ(first.Request(), (std::vector<std::string>{"folder /w", "arg f"}));
}

TEST(SingleInstanceCodingTest, DecodesWhatItEncodesAndRefusesBoundsWhole)
{
    InstanceRequest in{"/home/u", {"a.kvf", "", "b c.kvf"}};
    std::string message;
    ASSERT_TRUE(CSingleInstance::Encode(in, &message));
    InstanceRequest out;
    // Encode puts a 4-byte length in front, and Decode expects the message without it.
    ASSERT_TRUE(CSingleInstance::Decode(message.substr(4), &out));
    EXPECT_EQ(out.folder, in.folder);
    EXPECT_EQ(out.arguments, in.arguments);
    // The folder counts as a string too, so kMaxStrings arguments make one too many.
    InstanceRequest many{"/", std::vector<std::string>(CSingleInstance::kMaxStrings, "x")};
    EXPECT_FALSE(CSingleInstance::Encode(many, &message));
    // The explicit length keeps the zero byte inside the string. Encode lets it through, and it is
    // Decode that refuses it.
    InstanceRequest nul{"/", {std::string("a\0b", 3)}};
    ASSERT_TRUE(CSingleInstance::Encode(nul, &message));
    EXPECT_FALSE(CSingleInstance::Decode(message.substr(4), &out));
}

} // namespace
