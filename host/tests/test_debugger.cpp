// The debug flavour's debugger transport with real loopback sockets: the host waits for a client
// before any module registers or any script runs, then serves Duktape's debug protocol.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_process.h"

using namespace host_test;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Reads up to and including the first line break (Duktape's version identification).
std::string readLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1) {
        line += c;
        if (c == '\n')
            break;
    }
    return line;
}

// Closes with a reset instead of an orderly shutdown.
void resetAndClose(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

// True when /proc/net/tcp lists a listener on 127.0.0.1 at the port and none on another address.
bool listensOnLoopbackOnly(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    bool loopback = false, other = false;
    char portText[8];
    std::snprintf(portText, sizeof portText, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state != "0A" || !local.ends_with(portText))
            continue;
        (local.starts_with("0100007F:") ? loopback : other) = true;
    }
    return loopback && !other;
}

class Debugger : public ::testing::Test {
protected:
    void SetUp() override {
        host = isolatedHost(dir / "bin", true);
        installModule("alpha", true, dir / "bin", "tovrajs-alpha-dbg.so");
        writeProject(dir / "game", R"(
            var print = require('tovra-test').print;
            print('main ran');
            function loop() { print('loop ran'); return false; }
        )");
        port = freePort();
    }

    std::unique_ptr<HostProcess> start() {
        return std::make_unique<HostProcess>(
            host, RunOptions{{"--debug-port", std::to_string(port), "game"}, dir.path(), {}});
    }

    // Starts the host and waits for its waiting line. A port taken by someone else between
    // freePort() and the host's bind is tried again with another one.
    std::unique_ptr<HostProcess> startWaiting() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            auto process = start();
            if (process->waitForOutput(waitingLine()))
                return process;
            auto const result = process->finish();
            if (result.err.find("Fatal error: bind: ") == std::string::npos) {
                ADD_FAILURE() << "no waiting line:\n" << result.out << result.err;
                return nullptr;
            }
            port = freePort();
        }
        ADD_FAILURE() << "no free port";
        return nullptr;
    }

    std::string waitingLine() const {
        return "Debugger waiting for connection (port: " + std::to_string(port) + ")...\n";
    }

    TempDir dir;
    std::filesystem::path host;
    std::uint16_t port = 0;
};

TEST_F(Debugger, WaitsForAClientThenRunsOnWhenTheClientLeaves) {
    auto process = startWaiting();
    ASSERT_TRUE(process);
    EXPECT_TRUE(listensOnLoopbackOnly(port));

    int const client = connectTo(port);
    ASSERT_GE(client, 0);
    // Duktape's protocol starts with its version line: "<protocol> <version> ...".
    EXPECT_THAT(readLine(client), StartsWith("2 "));
    close(client);

    auto const result = process->finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, waitingLine() + "main ran\nloop ran\n");
}

TEST_F(Debugger, NothingRegistersOrRunsBeforeAClientConnects) {
    // A client that leaves before reading anything, with a reset or an orderly close, ends the
    // debug session like any other close.
    for (bool const reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        auto process = startWaiting();
        ASSERT_TRUE(process);
        // Give the host a moment in which it could (wrongly) go on.
        EXPECT_FALSE(process->waitForOutput("main ran", std::chrono::milliseconds(300)));
        EXPECT_THAT(process->errorSoFar(), HasSubstr("Loading: "));
        EXPECT_THAT(process->errorSoFar(), Not(HasSubstr("registered")));
        int const client = connectTo(port);
        ASSERT_GE(client, 0);
        if (reset)
            resetAndClose(client);
        else
            close(client);
        auto const result = process->finish();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_THAT(result.err, HasSubstr("registered tovra-test"));
        EXPECT_EQ(result.out, waitingLine() + "main ran\nloop ran\n");
        port = freePort();
    }
}

TEST_F(Debugger, ServesTheProtocolToTheOneClientOnly) {
    auto process = startWaiting();
    ASSERT_TRUE(process);
    int const client = connectTo(port);
    ASSERT_GE(client, 0);
    EXPECT_THAT(readLine(client), StartsWith("2 "));

    // The listener is gone once the first client is in.
    EXPECT_EQ(connectTo(port), -1);

    // Resume (request 0x01, command 0x13 as a small integer 0x93, end of message 0x00): the
    // paused heap runs the project; the client then reads until the host closes the connection.
    unsigned char const resume[] = {0x01, 0x93, 0x00};
    ASSERT_EQ(::write(client, resume, sizeof resume), static_cast<ssize_t>(sizeof resume));
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    close(client);
    EXPECT_FALSE(received.empty());
    EXPECT_EQ(static_cast<unsigned char>(received[0]), 0x04);  // a notification or reply
    auto const result = process->finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, waitingLine() + "main ran\nloop ran\n");
}

TEST_F(Debugger, APortInUseIsFatal) {
    int const blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    auto const result = start()->finish();
    close(blocker);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, HasSubstr("Fatal error: bind: "));
    EXPECT_THAT(result.err, Not(HasSubstr("registered")));
    EXPECT_THAT(result.err, HasSubstr("unloaded tovra-test\nFatal error: "));
}

}  // namespace
