#pragma once

// The one blocking HTTP GET the program makes (the release list): libcurl with certificate checks
// on, http and https only (redirects included), a time limit for the response head and one for
// the body, and a body of at most 4 MiB.

#include <chrono>
#include <string>

namespace tarmel {

struct HttpTimeouts {
    // Until the complete response head has arrived, counted from the start of the request.
    std::chrono::milliseconds response_head{30000};
    // For the body, counted from the moment the head was complete.
    std::chrono::milliseconds body{30000};
};

enum class HttpFailure {
    None,
    Connect,  // no connection: the name did not resolve, the peer refused, or connecting took too
              // long
    Status,   // an answer, but not a 2xx one
    Other,    // anything else; `diagnostic` says what
};

struct HttpResult {
    HttpFailure failure = HttpFailure::None;
    long status = 0;
    std::string diagnostic;
    std::string body;
};

HttpResult http_get(const std::string& url, const HttpTimeouts& timeouts);

// The host part of an address, for messages; the whole address when it has none.
std::string host_of(const std::string& url);

// "404 Not Found": the code and the standard reason phrase (only the code when it has none).
std::string status_text(long code);

}  // namespace tarmel
