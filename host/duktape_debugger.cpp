// Debugger transport over a blocking Boost.Asio socket.
#include "host/duktape_debugger.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <duktape.h>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "core/print.h"

namespace tovjs {

namespace {

duk_size_t readAdapter(void* self, char* buffer, duk_size_t length) {
    return static_cast<DebuggerContext*>(self)->read(buffer, length);
}

duk_size_t peekAdapter(void* self) { return static_cast<DebuggerContext*>(self)->peek(); }

duk_size_t writeAdapter(void* self, char const* buffer, duk_size_t length) {
    return static_cast<DebuggerContext*>(self)->write(buffer, length);
}

void detachedAdapter(duk_context* ctx, void* self) { static_cast<DebuggerContext*>(self)->detached(ctx); }

}  // namespace

DebuggerContext::DebuggerContext(duk_context* ctx, std::uint16_t port) : ctx(ctx), io(), socket(io) {
    using boost::asio::ip::tcp;
    // Loopback only: the protocol evaluates arbitrary script, so it must not be reachable from
    // the network.
    tcp::endpoint const endpoint(boost::asio::ip::address_v4::loopback(), port);
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(tcp::socket::max_listen_connections);

    tov::print("Debugger waiting for connection (port: " + std::to_string(port) + ")...");
    // The user has to see the line before the host blocks, also when the output is a pipe.
    std::fflush(stdout);

    acceptor.accept(socket);
    // One client only: no second connection is accepted, also after this one has gone.
    acceptor.close();
    duk_debugger_attach(ctx, readAdapter, writeAdapter, peekAdapter, nullptr, nullptr, nullptr, detachedAdapter, this);
}

DebuggerContext::~DebuggerContext() {
    duk_debugger_detach(ctx);
    close();
}

std::size_t DebuggerContext::read(char* buffer, std::size_t length) {
    if (!socket.is_open() || length == 0)
        return 0;
    boost::system::error_code error;
    std::size_t const count = socket.read_some(boost::asio::buffer(buffer, length), error);
    return error ? 0 : count;
}

std::size_t DebuggerContext::peek() {
    if (!socket.is_open())
        return 0;
    boost::system::error_code error;
    std::size_t const count = socket.available(error);
    return error ? 0 : count;
}

std::size_t DebuggerContext::write(char const* buffer, std::size_t length) {
    if (!socket.is_open() || length == 0)
        return 0;
    boost::system::error_code error;
    boost::asio::write(socket, boost::asio::buffer(buffer, length), error);
    return error ? 0 : length;
}

void DebuggerContext::detached(duk_context*) { close(); }

void DebuggerContext::close() noexcept {
    // The engine detaches on a Detach request before it reads the request's end marker. Closing a
    // socket with unread bytes resets the connection, and the client may then lose the reply and
    // the notification sent just before: what has arrived is read first (without waiting).
    boost::system::error_code error;
    std::size_t unread = socket.is_open() ? socket.available(error) : 0;
    char discarded[64];
    while (unread > 0 && !error)
        unread -= socket.read_some(boost::asio::buffer(discarded, std::min(unread, sizeof discarded)), error);
    socket.close(error);
}

}  // namespace tovjs
