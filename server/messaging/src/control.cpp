// The local control socket: one command in, its answer out.
#include "control.h"

#include <unistd.h>

namespace {

struct Connection : std::enable_shared_from_this<Connection> {
    explicit Connection(asio::local::stream_protocol::socket s) : socket(std::move(s)) {}
    void start(const ControlSocket::Handler& handler) {
        // The handlers capture this shared pointer, so the Connection stays alive until the write
        // ends. When the last handler finishes, the Connection and its socket are destroyed, which
        // closes the connection.
        auto self = shared_from_this();
        // A line longer than the 4096-byte buffer limit makes the read fail. The connection is
        // then dropped with no answer.
        asio::async_read_until(socket, asio::dynamic_buffer(input, 4096), '\n',
                               [self, handler](const asio::error_code& error, size_t n) {
                                   if (error) return;
                                   // n counts through the newline, so n - 1 strips it. Any bytes
                                   // after the first newline are ignored.
                                   std::string line = self->input.substr(0, n - 1);
                                   // The answer lives in the Connection because async_write reads
                                   // from its buffer until the write completes.
                                   self->output = handler(line);
                                   asio::async_write(self->socket, asio::buffer(self->output),
                                                     [self](const asio::error_code&, size_t) {});
                               });
    }
    asio::local::stream_protocol::socket socket;
    std::string input, output;
};

} // namespace

ControlSocket::ControlSocket(asio::io_context& io, const std::string& path, Handler handler)
    : acceptor_(io), path_(path), handler_(std::move(handler)) {
    ::unlink(path.c_str());
    acceptor_.open();
    acceptor_.bind(asio::local::stream_protocol::endpoint(path));
    acceptor_.listen();
    accept();
}

ControlSocket::~ControlSocket() { ::unlink(path_.c_str()); }

void ControlSocket::accept() {
    acceptor_.async_accept([this](const asio::error_code& error,
                                  asio::local::stream_protocol::socket socket) {
        // Closing the acceptor aborts the pending wait, and returning here ends the accept loop.
        // Any other error skips that connection but still re-arms accept.
        if (error == asio::error::operation_aborted) return;
        if (!error) std::make_shared<Connection>(std::move(socket))->start(handler_);
        accept();
    });
}
