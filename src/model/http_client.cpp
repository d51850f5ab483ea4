/*
 * Fetches a URL with a blocking GET through libcurl and sorts the outcome into a body, a refused
 * status or a failure kind with a text. `http_get` drives one easy handle through a multi handle,
 * which lets it keep its own deadlines: one for the response head, counted from the start with
 * redirects included, and one for the body, counted from the end of the head. The two callbacks
 * run inside `curl_multi_perform` and leave their findings in a `Transfer`, which the loop and the
 * evaluation after it read. Two helpers turn a URL and a status code into short text.
 */
#include "model/http_client.h"

#include <curl/curl.h>

#include <fmt/format.h>
#include <algorithm>
#include <memory>

#include "textbase/ascii.h"

namespace tarmel {

namespace {

// The release list is a few hundred bytes; anything this large is not one, and reading it on would
// only cost memory.
constexpr std::size_t MAX_BODY_BYTES = 4 * 1024 * 1024;

using SteadyClock = std::chrono::steady_clock;

// The function-local static makes the first caller run the global set-up exactly once, even with
// several threads; the matching cleanup runs at program exit.
void ensure_curl_initialised() {
    struct Global {
        Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~Global() { curl_global_cleanup(); }
    };
    static Global global;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
    void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct UrlDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

// Keeps the easy handle attached to the multi handle only while the transfer runs.
class Attachment {
  public:
    Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
        ok_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    }
    ~Attachment() {
        // A handle that was never added must not be removed.
        if (ok_) {
            curl_multi_remove_handle(multi_, easy_);
        }
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    bool ok() const { return ok_; }

  private:
    CURLM* multi_;
    CURL* easy_;
    bool ok_ = false;
};

// What the callbacks learn about one request. The `block_` fields describe the header block being
// read and start afresh at each status line, since interim answers and redirects bring several
// blocks; the head and status fields are set once a block turns out to be the final one.
struct Transfer {
    std::string body;
    long block_status = 0;
    bool block_has_location = false;
    bool head_complete = false;
    SteadyClock::time_point head_done_at{};
    bool status_rejected = false;
    long final_status = 0;
    bool body_too_large = false;
};

// libcurl passes one complete header line per call. Returning anything but the number of bytes
// received aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->block_status = 0;
        t->block_has_location = false;
        auto space = line.find(' ');
        // In "HTTP/1.1 200 OK" the space is at index 8 and the digits at 9 to 11, so at least 12
        // characters are needed. A line that is too short or has a non-digit there leaves the code
        // at 0, which is later refused like any status outside 200 to 299.
        if (space != std::string_view::npos && space + 4 <= line.size()) {
            long code = 0;
            for (std::size_t i = space + 1; i < space + 4; ++i) {
                if (line[i] < '0' || line[i] > '9') {
                    code = 0;
                    break;
                }
                code = code * 10 + (line[i] - '0');
            }
            t->block_status = code;
        }
    } else if (textbase::ascii::starts_with_ignoring_case(line, "location:")) {
        // Matched without regard to case because HTTP/2 header names arrive in lower case.
        t->block_has_location = true;
    } else if (line == "\r\n" || line == "\n") {
        // The blank line ends a block, and only now is it known whether a Location came with the
        // status. A 301 with Location is passed over because libcurl follows it; a 304 without one
        // is the final answer and is refused.
        const long code = t->block_status;
        const bool interim = code >= 100 && code < 200;
        const bool followed = code >= 300 && code < 400 && t->block_has_location;
        if (!interim && !followed) {
            t->head_complete = true;
            t->head_done_at = SteadyClock::now();
            t->final_status = code;
            if (code < 200 || code > 299) {
                // The body of a refused answer is of no use; stop here.
                t->status_rejected = true;
                // Makes libcurl end with a write error, which `http_get` overrides by looking at
                // `status_rejected` first.
                return 0;
            }
        }
    }
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the stored body never exceeds the limit; a body of exactly the
    // limit is accepted.
    if (t->body.size() + n > MAX_BODY_BYTES) {
        t->body_too_large = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

}  // namespace

HttpResult http_get(const std::string& url, const HttpTimeouts& timeouts) {
    ensure_curl_initialised();
    HttpResult result;
    auto fail = [&](HttpFailure kind, std::string text) {
        result.failure = kind;
        result.diagnostic = std::move(text);
        return result;
    };
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        return fail(HttpFailure::Other, "could not create the HTTP client");
    }
    Transfer transfer;
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // An eleventh redirect ends the transfer with an error, reported as `Other`.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Redirects have a protocol list of their own, so a server cannot send the request on to
    // another scheme.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The first option checks the certificate chain, the second that the certificate belongs to
    // the host asked for; both are needed.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Zero would select libcurl's own default time-out instead of an immediate one, hence at least
    // 1 ms.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, timeouts.response_head.count())));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    // Declared after both handles and so destroyed before them: on every return the easy handle
    // leaves the multi handle before either is cleaned up.
    Attachment attachment(multi.get(), h);
    if (!attachment.ok()) {
        return fail(HttpFailure::Other, "could not start the request");
    }

    const auto start = SteadyClock::now();
    bool timed_out = false;
    int running = 1;
    while (true) {
        // Does what is possible without blocking and runs the callbacks. An error here concerns
        // the multi handle; the result of the transfer itself is read from the message queue
        // below.
        if (CURLMcode mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK) {
            return fail(HttpFailure::Other, fmt::format("error sending request for url ({}): {}",
                                                        url, curl_multi_strerror(mc)));
        }
        // Tested before the deadline, so a transfer that has just completed counts as done even if
        // its time ran out meanwhile.
        if (running == 0) {
            break;
        }
        // With 10 s for the head and 30 s for the body, a head complete after 4 s moves the
        // deadline from 10 s to 34 s after the start.
        const auto deadline = transfer.head_complete ? transfer.head_done_at + timeouts.body
                                                     : start + timeouts.response_head;
        const auto now = SteadyClock::now();
        if (now >= deadline) {
            timed_out = true;
            break;
        }
        // Short polls keep the time-outs precise whatever libcurl's own timers ask for.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // With 250 ms left the wait is 100 ms. With 0.4 ms left the cast gives 0, which is raised
        // to 1 so that the loop does not spin. Network activity ends the wait early.
        const int wait_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 1, 100));
        curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr);
    }

    if (timed_out) {
        curl_off_t connect_time = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect_time);
        // The connect time stays zero until a connection is established, which separates an
        // unreachable host from a slow answer.
        if (connect_time == 0) {
            return fail(
                HttpFailure::Connect,
                fmt::format("error sending request for url ({}): connection timed out", url));
        }
        if (transfer.head_complete) {
            return fail(HttpFailure::Other, "error decoding response body: operation timed out");
        }
        return fail(HttpFailure::Other,
                    fmt::format("error sending request for url ({}): operation timed out", url));
    }

    CURLcode code = CURLE_OK;
    int queued = 0;
    // The queue is drained, and the result that belongs to this handle is kept.
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
            code = msg->data.result;
        }
    }
    // Must come before the test of `code`: stopping in `on_header` makes libcurl report an error
    // too, and the status is the real reason.
    if (transfer.status_rejected) {
        result.failure = HttpFailure::Status;
        result.status = transfer.final_status;
        return result;
    }
    if (code != CURLE_OK) {
        // The error buffer holds the more specific text but may stay empty; the generic text of
        // the code then stands in.
        std::string cause = errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(code);
        // libcurl only knows that the callback refused the data, so its text is replaced by the
        // actual cause.
        if (transfer.body_too_large) {
            cause = fmt::format("response body exceeds {} bytes", MAX_BODY_BYTES);
        }
        switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_CONNECT:
                return fail(HttpFailure::Connect,
                            fmt::format("error sending request for url ({}): {}", url, cause));
            // libcurl's connect time-out also covers the TLS handshake, so the code alone does not
            // prove that no connection was made.
            case CURLE_OPERATION_TIMEDOUT: {
                curl_off_t connect_time = 0;
                curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connect_time);
                if (connect_time == 0) {
                    return fail(HttpFailure::Connect,
                                fmt::format("error sending request for url ({}): {}", url, cause));
                }
                break;
            }
            default:
                break;
        }
        if (transfer.head_complete) {
            return fail(HttpFailure::Other, fmt::format("error decoding response body: {}", cause));
        }
        return fail(HttpFailure::Other,
                    fmt::format("error sending request for url ({}): {}", url, cause));
    }
    long status = 0;
    // The code libcurl parsed itself is checked too, independently of how `on_header` read the
    // status line.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.status = status;
    if (status < 200 || status > 299) {
        result.failure = HttpFailure::Status;
        return result;
    }
    // Handed over only on success; a partly received body is dropped with the transfer.
    result.body = std::move(transfer.body);
    return result;
}

// Yields the host without scheme, port or path. A text that does not parse as a URL, such as one
// without a scheme, is returned unchanged, so the caller still has something to show.
std::string host_of(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    char* host = nullptr;
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host != nullptr) {
        std::string out(host);
        // The string belongs to libcurl's allocator; it is copied first and then released with
        // `curl_free`.
        curl_free(host);
        return out;
    }
    return url;
}

// Gives "404 Not Found" for 404 and the bare number, such as "599", for a code the table lacks.
std::string status_text(long code) {
    struct Reason {
        long code;
        const char* text;
    };
    static constexpr Reason reasons[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    for (const Reason& r : reasons) {
        if (r.code == code) {
            return fmt::format("{} {}", code, r.text);
        }
    }
    return std::to_string(code);
}

}  // namespace tarmel
