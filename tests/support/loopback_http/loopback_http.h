#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the HTTP client: it listens on a port the
// system picks, answers each connection with the next scripted reply (the last one repeats) and
// records what it was asked.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarmel::testing {

struct HttpReply {
    enum class Kind {
        Respond,        // status line, headers, body, then close
        NeverAnswer,    // read the request, then keep the connection open and silent
        HeadThenStall,  // send the head announcing `body` bytes, send none of them, stay open
        CloseAtOnce,    // close the connection without a byte of answer
    };
    Kind kind = Kind::Respond;
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    static HttpReply json(std::string body);
    static HttpReply with_status(int status, std::string reason, std::string body = {},
                                 std::string content_type = "text/plain");
    static HttpReply never_answer();
    static HttpReply head_then_stall(std::string announced_body);
    static HttpReply close_at_once();
};

struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // as received, names as sent
};

class LoopbackHttpServer {
  public:
    explicit LoopbackHttpServer(std::vector<HttpReply> script);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(std::string_view path = "/download-spec-v1.json") const;
    std::vector<HttpRequest> requests() const;

  private:
    void run();
    void serve(int fd);

    std::vector<HttpReply> script_;
    std::size_t next_reply_ = 0;
    int listen_fd_ = -1;
    int wake_read_ = -1;
    int wake_write_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> held_;  // connections kept open on purpose
    mutable std::mutex mutex_;
    std::vector<HttpRequest> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that is bound but never listens, so connecting to it is refused; the port
// stays reserved while this object lives.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::uint16_t port() const { return port_; }
    std::string url(std::string_view path = "/download-spec-v1.json") const;

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace tarmel::testing
