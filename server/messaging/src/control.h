// A local stream socket for operators and tests: one command line in, the answer out, then the
// connection closes. Commands: "stats", "online", and "advance MS" with a manual clock.
#pragma once

#include <asio.hpp>

#include <functional>
#include <memory>
#include <string>

class ControlSocket {
public:
    using Handler = std::function<std::string(const std::string&)>;
    ControlSocket(asio::io_context& io, const std::string& path, Handler handler);
    ~ControlSocket();

private:
    void accept();
    asio::local::stream_protocol::acceptor acceptor_;
    std::string path_;
    Handler handler_;
};
