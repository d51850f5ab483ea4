/*
 * One background thread polls the listening socket together with the read end of a pipe, takes
 * connections one at a time and acts on the script entry chosen for each. The constructor binds,
 * listens and creates the pipe before it starts that thread, so a client can connect as soon as
 * construction returns. The destructor writes to the pipe, joins the thread and then closes the
 * descriptors. The recorded requests are shared between threads under the mutex, while the script
 * position and the held connections belong to the serving thread until the join.
 */
#include "loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarmel::testing {

namespace {

constexpr std::size_t MAX_REQUEST_BYTES = 64 * 1024;

// Asks the kernel which port a bind to port 0 received; the answer comes in network byte order,
// hence ntohs.
std::uint16_t bound_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::runtime_error("getsockname failed");
    }
    return ntohs(addr.sin_port);
}

// Returns a socket that is bound but not listening, and the caller owns it. The environment change
// applies to the whole process and outlives the socket.
int bound_loopback_socket() {
    // A proxy set in the environment would otherwise receive the requests meant for this server.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return fd;
}

void send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // send may take part of the data, so the loop drops what went out and sends the rest.
        // Without MSG_NOSIGNAL, a closed connection would raise SIGPIPE and could end the process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return;  // the client went away; nothing left to tell it
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return std::string(s);
}

// For "GET /a HTTP/1.1" the spaces are at a = 3 and b = 6, giving "GET", "/a" and "HTTP/1.1". With
// fewer than two spaces those three fields stay empty, and headers are still read.
HttpRequest parse_request(std::string_view head) {
    HttpRequest req;
    std::size_t line_end = head.find("\r\n");
    std::string_view first = head.substr(0, line_end);
    std::size_t a = first.find(' ');
    std::size_t b = a == std::string_view::npos ? a : first.find(' ', a + 1);
    if (a != std::string_view::npos && b != std::string_view::npos) {
        req.method = std::string(first.substr(0, a));
        req.target = std::string(first.substr(a + 1, b - a - 1));
        req.version = std::string(first.substr(b + 1));
    }
    while (line_end != std::string_view::npos) {
        std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        // On a last line without CRLF, line_end is npos; the huge count makes substr take the
        // rest, and the loop then ends.
        std::string_view line = head.substr(start, line_end - start);
        if (line.empty()) {
            break;
        }
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            req.headers.emplace_back(std::string(line.substr(0, colon)),
                                     trim(line.substr(colon + 1)));
        }
    }
    return req;
}

std::string head_text(const HttpReply& r, std::size_t content_length) {
    std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    for (const auto& [name, value] : r.headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + std::to_string(content_length) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

}  // namespace

HttpReply HttpReply::json(std::string body) {
    HttpReply r;
    r.headers = {{"Content-Type", "application/json"}};
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::with_status(int status, std::string reason, std::string body,
                                 std::string content_type) {
    HttpReply r;
    r.status = status;
    r.reason = std::move(reason);
    r.headers = {{"Content-Type", std::move(content_type)}};
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::never_answer() {
    HttpReply r;
    r.kind = Kind::NeverAnswer;
    return r;
}

// The body is kept for its size, which becomes the Content-Length; its bytes are not sent.
HttpReply HttpReply::head_then_stall(std::string announced_body) {
    HttpReply r = json(std::move(announced_body));
    r.kind = Kind::HeadThenStall;
    return r;
}

HttpReply HttpReply::close_at_once() {
    HttpReply r;
    r.kind = Kind::CloseAtOnce;
    return r;
}

LoopbackHttpServer::LoopbackHttpServer(std::vector<HttpReply> script) : script_(std::move(script)) {
    // serve() indexes with size() - 1, which would wrap around on an empty script.
    if (script_.empty()) {
        throw std::invalid_argument("LoopbackHttpServer needs at least one reply");
    }
    listen_fd_ = bound_loopback_socket();
    if (::listen(listen_fd_, 16) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("listen failed");
    }
    port_ = bound_port(listen_fd_);
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("pipe failed");
    }
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
    thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    char stop = 1;
    // The thread polls without a timeout, so join would hang without this byte.
    [[maybe_unused]] ssize_t n = ::write(wake_write_, &stop, 1);
    thread_.join();
    for (int fd : held_) {
        ::close(fd);
    }
    ::close(listen_fd_);
    ::close(wake_read_);
    ::close(wake_write_);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy, so the caller can walk it while the thread appends.
std::vector<HttpRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::run() {
    while (true) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                serve(fd);
            }
        }
    }
}

void LoopbackHttpServer::serve(int fd) {
    // With two replies, successive connections use entries 0, 1, 1, 1. The count is of
    // connections, including those closed at once, which leave no recorded request.
    const HttpReply& reply = script_[std::min(next_reply_, script_.size() - 1)];
    ++next_reply_;
    if (reply.kind == HttpReply::Kind::CloseAtOnce) {
        ::close(fd);
        return;
    }
    // Read the request head; a stop request ends the wait.
    std::string received;
    while (received.find("\r\n\r\n") == std::string::npos && received.size() < MAX_REQUEST_BYTES) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_read_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        // The stop byte is left unread, so the pipe stays readable and run() sees the stop too
        // after this return.
        if (fds[1].revents != 0) {
            ::close(fd);
            return;
        }
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        received.append(buf, static_cast<std::size_t>(n));
    }
    {
        // Recorded before any reply goes out, so a client holding its answer finds its request in
        // requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(parse_request(received));
    }
    switch (reply.kind) {
        case HttpReply::Kind::NeverAnswer:
            // Closing here would show the client an end of stream instead of silence; the
            // destructor closes it.
            held_.push_back(fd);
            return;
        case HttpReply::Kind::HeadThenStall:
            send_all(fd, head_text(reply, reply.body.size()));
            held_.push_back(fd);
            return;
        case HttpReply::Kind::Respond:
        case HttpReply::Kind::CloseAtOnce:
            break;
    }
    send_all(fd, head_text(reply, reply.body.size()) + reply.body);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// fd_ is declared before port_, so the socket exists when its port is read.
RefusingPort::RefusingPort() : fd_(bound_loopback_socket()), port_(bound_port(fd_)) {}

RefusingPort::~RefusingPort() {
    ::close(fd_);
}

std::string RefusingPort::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace tarmel::testing
