// The debug flavour's transport for Duktape's debugger protocol: one TCP client on the loopback
// interface, accepted before any script runs. The bytes are Duktape's own; this class only moves
// them. Every operation is synchronous on the script thread; while scripts run, the engine peeks at
// the socket now and then, so that a request such as Pause is served without waiting for a pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

struct duk_hthread;
typedef struct duk_hthread duk_context;

namespace tovjs {

class DebuggerContext {
public:
    // Listens on 127.0.0.1:port, prints the waiting line, blocks until one client connects and
    // attaches Duktape's debugger to it. No second client is ever accepted.
    DebuggerContext(duk_context* ctx, std::uint16_t port);
    DebuggerContext(DebuggerContext const&) = delete;
    DebuggerContext& operator=(DebuggerContext const&) = delete;
    // Detaches the debugger and closes the connection.
    ~DebuggerContext();

    // Duktape's read callback: blocks until at least one byte arrives. 0 tells Duktape that the
    // connection is gone (closed, reset or already detached), and Duktape then detaches.
    std::size_t read(char* buffer, std::size_t length);
    // Duktape's peek callback: the number of bytes that can be read at once, without waiting.
    std::size_t peek();
    // Duktape's write callback: sends all bytes, or returns 0 when the connection is gone.
    std::size_t write(char const* buffer, std::size_t length);
    // Duktape's detached callback: closes the connection.
    void detached(duk_context* ctx);

private:
    void close() noexcept;

    duk_context* ctx;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket;
};

}  // namespace tovjs
