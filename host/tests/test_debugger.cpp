// The debug flavour's debugger transport with real loopback sockets: the host waits for a client
// before any module registers or any script runs, then serves Duktape's debug protocol.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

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

// One value of Duktape's debug protocol, as far as these tests read it: a message marker, an
// integer (with its number) or a string (with its text); any other value keeps its type byte.
struct DebugValue {
    enum Kind : unsigned char { REPLY = 0x02, NOTIFY = 0x04, INT = 0x10, STRING = 0x11 };
    unsigned char kind;
    std::int64_t number = 0;
    std::string text;
};
// A message without its end marker.
using DebugMessage = std::vector<DebugValue>;

bool readBytes(int fd, void* buffer, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        ssize_t const n = ::read(fd, bytes, length);
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t readBigEndian(int fd, std::size_t bytes, bool& ok) {
    unsigned char buffer[4] = {};
    ok = ok && readBytes(fd, buffer, bytes);  // no bytes: 0
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value = value << 8 | buffer[i];
    return value;
}

// The next whole message; nothing when the connection ends or a read times out first.
std::optional<DebugMessage> readMessage(int fd) {
    DebugMessage message;
    for (bool ok = true; ok;) {
        unsigned char type = 0;
        if (!readBytes(fd, &type, 1))
            return std::nullopt;
        DebugValue value{type, 0, {}};
        std::size_t skip = 0, textLength = 0;
        if (type == 0x00)
            return message;
        if (type >= 0x80) {
            value.kind = DebugValue::INT;
            value.number = type < 0xC0 ? type - 0x80 : (type - 0xC0) << 8 | readBigEndian(fd, 1, ok);
        } else if (type >= 0x60) {
            value.kind = DebugValue::STRING;
            textLength = type - 0x60;
        } else if (type == 0x10) {
            value.number = static_cast<std::int32_t>(readBigEndian(fd, 4, ok));
        } else if (type >= 0x11 && type <= 0x14) {  // strings, then buffers, with a 4- or 2-byte length
            textLength = readBigEndian(fd, type == 0x11 || type == 0x13 ? 4 : 2, ok);
            if (type <= 0x12)
                value.kind = DebugValue::STRING;
        } else if (type == 0x1A) {
            skip = 8;
        } else if (type >= 0x1B && type <= 0x1E) {
            // An object's class byte or a lightfunc's two flag bytes, then a pointer's length and bytes.
            readBigEndian(fd, type == 0x1B ? 1 : type == 0x1D ? 2 : 0, ok);
            skip = readBigEndian(fd, 1, ok);
        }
        value.text.resize(textLength + skip);
        ok = ok && readBytes(fd, value.text.data(), value.text.size());
        value.text.resize(textLength);
        message.push_back(value);
    }
    return std::nullopt;
}

// A request: the request marker, the command as a small integer, the given argument bytes and
// the end marker.
bool sendRequest(int fd, unsigned char command, std::string const& arguments = "") {
    std::string const bytes = std::string{'\x01', static_cast<char>(0x80 | command)} + arguments + '\0';
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The reply (or error) to the request just sent; the notifications before it are skipped.
std::optional<DebugMessage> readReply(int fd) {
    for (auto message = readMessage(fd); message; message = readMessage(fd))
        if (!message->empty() && message->front().kind != DebugValue::NOTIFY)
            return message;
    return std::nullopt;
}

// Whether a Status notification with the paused state arrives within ten seconds.
bool pausedStatusArrives(int fd) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        auto const message = readMessage(fd);
        if (!message)
            return false;
        if (message->size() >= 3 && (*message)[0].kind == DebugValue::NOTIFY && (*message)[1].number == 0x01 &&
            (*message)[2].number == 1)
            return true;
    }
    return false;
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

// Requests sent while the game's loop runs are read: Pause stops the game where it is, and Resume
// lets it go on; paused again, an Eval runs in it, and after a Detach it runs on without a debugger.
TEST_F(Debugger, PausesARunningGame) {
    writeProject(dir / "game", R"(
        var print = require('tovra-test').print;
        var stop = false, calls = 0, start = Date.now();
        print('main ran');
        function loop() {
            if (++calls == 1)
                print('loop running');
            // Bounds the run when no request is read.
            if (Date.now() - start > 15000) {
                print('never paused');
                return false;
            }
            return stop ? false : undefined;
        }
    )");
    auto process = startWaiting();
    ASSERT_TRUE(process);
    int const client = connectTo(port);
    ASSERT_GE(client, 0);
    EXPECT_THAT(readLine(client), StartsWith("2 "));
    unsigned char const pause = 0x12, resume = 0x13, eval = 0x1E, detach = 0x1F;
    auto expectReply = [&] {
        auto const reply = readReply(client);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->front().kind, DebugValue::REPLY);
    };
    // The engine starts paused: let the game run.
    ASSERT_TRUE(sendRequest(client, resume));
    expectReply();
    ASSERT_TRUE(process->waitForOutput("loop running\n"));

    ASSERT_TRUE(sendRequest(client, pause));
    ASSERT_TRUE(pausedStatusArrives(client));
    ASSERT_TRUE(sendRequest(client, resume));
    expectReply();
    ASSERT_TRUE(sendRequest(client, pause));
    ASSERT_TRUE(pausedStatusArrives(client));

    // Eval with no call stack level (null, 0x17): global code, here ending the game's loop.
    std::string const code = "stop = true";
    ASSERT_TRUE(sendRequest(client, eval, "\x17" + std::string(1, static_cast<char>(0x60 + code.size())) + code));
    auto const reply = readReply(client);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 3u);
    EXPECT_EQ((*reply)[0].kind, DebugValue::REPLY);
    EXPECT_EQ((*reply)[1].number, 0) << "evaluated without error";
    EXPECT_EQ((*reply)[2].kind, 0x18) << "the value true";

    ASSERT_TRUE(sendRequest(client, detach));
    expectReply();
    // Detached: the host closes the connection.
    while (readMessage(client)) {
    }
    close(client);
    auto const result = process->finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, waitingLine() + "main ran\nloop running\n");
}

// Runaway recursion, in script and through a native call at each level, with a client attached:
// the script catches its RangeError as under the release host, and the session goes on (the
// script's debugger statement pauses it, and an Eval runs). The engine's notification of each throw
// once turned the error into a string at the recursion limit, which threw again, until the host
// crashed.
TEST_F(Debugger, RunawayRecursionIsCaughtWithAClientAttached) {
    host = builtHost(true);
    writeProject(dir / "game", R"(
        var core = require("tovra-core");
        var stop = false, start = Date.now();
        function inScript() { inScript(); return 0; }
        function throughNative() { core.clone({}); throughNative(); return 0; }
        [inScript, throughNative].forEach(function (f) {
            try { f(); } catch (e) { core.print(f.name + ": caught " + e); }
        });
        debugger;
        function loop() {
            // Bounds the run when the client's Eval does not arrive.
            if (Date.now() - start > 15000) {
                core.print("not stopped");
                return false;
            }
            return stop ? false : undefined;
        }
    )");
    auto process = std::make_unique<HostProcess>(
        host, RunOptions{{"--debug-port", std::to_string(port), "game"}, dir.path(), {{"ALSOFT_DRIVERS", "null"}}});
    ASSERT_TRUE(process->waitForOutput(waitingLine())) << process->finish().err;
    int const client = connectTo(port);
    ASSERT_GE(client, 0);
    EXPECT_THAT(readLine(client), StartsWith("2 "));
    unsigned char const resume = 0x13, eval = 0x1E;
    ASSERT_TRUE(sendRequest(client, resume));
    ASSERT_TRUE(readReply(client));

    ASSERT_TRUE(pausedStatusArrives(client)) << "the debugger statement after the recursions pauses";
    std::string const code = "stop = true";
    ASSERT_TRUE(sendRequest(client, eval, "\x17" + std::string(1, static_cast<char>(0x60 + code.size())) + code));
    auto const reply = readReply(client);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 3u);
    EXPECT_EQ((*reply)[1].number, 0) << "evaluated without error";
    ASSERT_TRUE(sendRequest(client, resume));
    while (readMessage(client)) {
    }
    close(client);
    auto const result = process->finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, waitingLine() +
                              "inScript: caught RangeError: callstack limit\n"
                              "throughNative: caught RangeError: callstack limit\n");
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
