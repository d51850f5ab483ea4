/*
 * Checks the update check from the bytes of the release list to the log records it leaves.
 * parse_update_list turns text into an UpdateList, select_update picks the entry to offer, and
 * check_for_updates fetches the list over HTTP and ends in a status with an optional update;
 * open_release_address hands an address to the desktop or refuses it. Small builders make the JSON
 * for the tables, and a loopback server plays the other side. Where log records are compared, the
 * CapturedLog has to exist before the call under test.
 */
#include "model/updates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "captured_log.h"
#include "loopback_http.h"
#include "platform/text.h"
#include "test_services.h"
#include "textbase/utf8.h"

namespace {

using tarmel::UpdateCheckStatus;
using tarmel::UpdateData;
using tarmel::UpdateList;
using tarmel::testing::HttpReply;
using tarmel::testing::LoopbackHttpServer;

// The text in extra is pasted behind the last required key, so it must be empty or begin with a
// comma; that lets a case leave out the optional keys or repeat one. Nothing is escaped, so a
// quote or backslash in project or version would break the JSON.
std::string entry_json(const std::string& project, const std::string& version,
                       const std::string& extra =
                           R"(,"direct_download":null,"changelog":"https://x.example.com/notes")") {
    return R"({"display_name":"Tarmel )" + version + R"(","project_name":")" + project +
           R"(","latest_version":")" + version +
           R"(","release_date":"2025-01-10","manual_download":"https://x.example.com/dl")" + extra +
           "}";
}

// The comma goes before each entry but the first, so an empty vector gives a well-formed empty
// list.
std::string list_json(const std::vector<std::string>& entries) {
    std::string out = R"({"applications":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += (i ? "," : "") + entries[i];
    }
    return out + "]}";
}

// The in-memory counterpart of entry_json with its default extra. The version is used twice and
// therefore copied, while project is used once and can be moved.
UpdateData entry(std::string project, std::string version) {
    return {"Tarmel " + version,
            std::move(project),
            version,
            "2025-01-10",
            "https://x.example.com/dl",
            std::nullopt,
            "https://x.example.com/notes"};
}

// ---------------------------------------------------------------------------------------------

struct ListCase {
    const char* name;
    std::string text;
    bool readable;
    std::size_t entries = 0;
};

TEST(ReleaseListReading, AcceptsAndRefusesAsTheRulesSay) {
    const std::string full = entry_json("tarmel", "1.0.3");
    // Records may also come as arrays, read by position: the list is an array of one element, its
    // applications, and an entry an array of exactly seven. An object may leave out optional keys,
    // but an array must write them as null, so an entry of six is refused.
    const std::vector<ListCase> cases = {
        {"object form", list_json({full}), true, 1},
        {"empty applications", R"({"applications":[]})", true, 0},
        {"keys in another order and unknown keys skipped",
         R"({"extra":{"deep":[[[{"a":1}]]]},"applications":[{"changelog":null,"release_date":"d","x":[1,2],)"
         R"("manual_download":"m","latest_version":"1","project_name":"p","display_name":"n"}],"z":3})",
         true, 1},
        {"optional keys absent", list_json({entry_json("tarmel", "1.0.3", "")}), true, 1},
        {"list and entry as arrays",
         R"([[["n","tarmel","1.0.3","d","m",null,null],["n","p","1","d","m","dd","c"]]])", true, 2},
        {"whitespace around", " \t\r\n" + list_json({full}) + "\r\n\t ", true, 1},
        {"doubled applications", R"({"applications":[],"applications":[]})", false},
        {"doubled entry key",
         list_json({entry_json("tarmel", "1.0.3", R"(,"changelog":null,"changelog":null)")}),
         false},
        {"missing required key",
         R"({"applications":[{"display_name":"n","project_name":"p",)"
         R"("latest_version":"1","release_date":"d"}]})",
         false},
        {"missing applications", R"({"apps":[]})", false},
        {"number for text",
         list_json({R"({"display_name":1,"project_name":"p","latest_version":"1",)"
                    R"("release_date":"d","manual_download":"m"})"}),
         false},
        {"null for required text",
         list_json({R"({"display_name":null,"project_name":"p",)"
                    R"("latest_version":"1","release_date":"d","manual_download":"m"})"}),
         false},
        {"object for optional text", list_json({entry_json("tarmel", "1", R"(,"changelog":{})")}),
         false},
        {"applications not an array", R"({"applications":{}})", false},
        {"entry array of six", R"([[["n","tarmel","1.0.3","d","m",null]]])", false},
        {"list array of two", R"([[],[]])", false},
        {"list array of none", R"([])", false},
        {"trailing text", list_json({full}) + " x", false},
        {"two documents", list_json({}) + list_json({}), false},
        {"byte-order mark", "\xEF\xBB\xBF" + list_json({full}), false},
        {"page after a NUL byte", list_json({full}) + '\0' + "<html></html>", false},
        {"NUL byte after the list", list_json({full}) + '\0', false},
        {"html page", "<!DOCTYPE html><html><body>Hello</body></html>", false},
        {"empty body", "", false},
        {"plain string", R"("applications")", false},
    };
    for (const auto& c : cases) {
        // The text is a std::string, so a NUL and whatever follows it belong to the input. A
        // reader that stopped at the NUL would accept the valid list in front of it.
        auto list = tarmel::parse_update_list(c.text);
        EXPECT_EQ(list.has_value(), c.readable) << c.name;
        // EXPECT does not stop the test, so list must be checked before it is dereferenced; asking
        // for readable as well keeps a wrongly accepted text from failing a second time on its
        // count.
        if (list && c.readable) {
            EXPECT_EQ(list->applications.size(), c.entries) << c.name;
        }
        if (!list) {
            EXPECT_FALSE(list.error().empty()) << c.name;
        }
    }
}

TEST(ReleaseListReading, KeepsEveryFieldAndTheOptionalOnes) {
    // The values all differ, so two fields swapped by the reader would show, and the null in sixth
    // place must come out as nullopt.
    auto list = tarmel::parse_update_list(
        R"([[["N","tarmel","1.0.3","2025-01-10","https://m",null,"https://c"]]])");
    ASSERT_TRUE(list.has_value()) << list.error();
    ASSERT_EQ(list->applications.size(), 1u);
    const UpdateData expected{"N",         "tarmel",     "1.0.3",    "2025-01-10",
                              "https://m", std::nullopt, "https://c"};
    EXPECT_EQ(list->applications[0], expected);
}

TEST(ReleaseListSelection, OffersTheFirstOwnEntryWithAnotherVersion) {
    struct Case {
        const char* name;
        std::vector<UpdateData> entries;
        std::optional<std::size_t> offered;
    };
    const std::vector<Case> cases = {
        {"same version", {entry("tarmel", "1.0.2")}, std::nullopt},
        {"older version counts", {entry("tarmel", "1.0.1")}, 0},
        {"same version written differently", {entry("tarmel", "1.0.2.0")}, 0},
        {"second own entry", {entry("tarmel", "1.0.2"), entry("tarmel", "1.1.0")}, 1},
        {"first qualifying wins", {entry("tarmel", "2.0"), entry("tarmel", "3.0")}, 0},
        {"other project", {entry("other", "9.9")}, std::nullopt},
        {"other letter case", {entry("Tarmel", "9.9"), entry("TARMEL", "9.9")}, std::nullopt},
        {"empty list", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        UpdateList list{c.entries};
        auto chosen = tarmel::select_update(list);
        // This must be an ASSERT, because the index in offered is dereferenced below whenever
        // something was chosen.
        ASSERT_EQ(chosen.has_value(), c.offered.has_value()) << c.name;
        if (chosen) {
            EXPECT_EQ(*chosen, c.entries[*c.offered]) << c.name;
        }
    }
}

TEST(ReleaseListDebugText, ShowsRecordsFieldsAndOptionals) {
    // One field each for the quote, the backslash and the line break, and one optional of either
    // kind, which print as None and Some.
    UpdateList list{
        {{"N \"q\"", "tarmel", "1.0.3", "2025", "https://m\\x", std::nullopt, "https://c\n"}}};
    EXPECT_EQ(tarmel::debug_string(list),
              R"(UpdateList { applications: [UpdateData { display_name: "N \"q\"", )"
              R"(project_name: "tarmel", latest_version: "1.0.3", release_date: "2025", )"
              R"(manual_download: "https://m\\x", direct_download: None, )"
              R"(changelog: Some("https://c\n") }] })");
    EXPECT_EQ(tarmel::debug_string(UpdateList{}), "UpdateList { applications: [] }");
}

// Whatever does not show in a log line, or reorders the text around it, is escaped like the
// control characters; every other character stays as it is.
TEST(ReleaseListDebugText, EscapesCharactersThatDoNotPrint) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"1.0.3\u200B", R"("1.0.3\u{200b}")"},                          // zero width space
        {"\u202Etxt.exe", R"("\u{202e}txt.exe")"},                      // right-to-left override
        {"a\u00A0b\u2007c\u3000d", R"("a\u{a0}b\u{2007}c\u{3000}d")"},  // spaces, not blanks
        {"\u0085\u009F", R"("\u{85}\u{9f}")"},                          // C1 controls
        {"\u2028\u2029", R"("\u{2028}\u{2029}")"},                // line and paragraph separators
        {"\uFEFFx\u00AD\u2066", R"("\u{feff}x\u{ad}\u{2066}")"},  // format controls
        {"\uE000\U000F0000\uFFFF\U0001FFFE", R"("\u{e000}\u{f0000}\u{ffff}\u{1fffe}")"},
        {"\x01\x7f", R"("\u{1}\u{7f}")"},
        {"Tarmel 1.0.3 μm é 日本 🌙 ±", R"("Tarmel 1.0.3 μm é 日本 🌙 ±")"},
    };
    for (const auto& c : cases) {
        UpdateList list{{{"n", "tarmel", c.text, "d", "m", std::nullopt, std::nullopt}}};
        EXPECT_EQ(tarmel::debug_string(list),
                  std::string(R"(UpdateList { applications: [UpdateData { display_name: "n", )"
                              R"(project_name: "tarmel", latest_version: )") +
                      c.shown +
                      R"(, release_date: "d", manual_download: "m", direct_download: None, )"
                      R"(changelog: None }] })")
            << c.text;
    }
}

TEST(StatusText, UsesTheStandardReasonPhrase) {
    EXPECT_EQ(tarmel::status_text(404), "404 Not Found");
    EXPECT_EQ(tarmel::status_text(500), "500 Internal Server Error");
    EXPECT_EQ(tarmel::status_text(304), "304 Not Modified");
    // A code without a standard phrase gives the bare number, with no blank after it.
    EXPECT_EQ(tarmel::status_text(599), "599");
}

TEST(ReleaseListUrl, DefaultIsAnHttpsAddressOfTheList) {
    EXPECT_TRUE(tarmel::UPDATE_LIST_URL.starts_with("https://"));
    EXPECT_TRUE(tarmel::UPDATE_LIST_URL.ends_with("/download-spec-v1.json"));
}

// ---------------------------------------------------------------------------------------------
// Against a real server on the loopback interface.

// Only where no answer is to come: a server that answers gets the program's own time-outs, since
// a busy machine may hold its answer back for longer than these.
constexpr tarmel::HttpTimeouts SHORT_TIMEOUTS{std::chrono::milliseconds(400),
                                              std::chrono::milliseconds(400)};

// Compares only the start of the message, because the rest can vary, as with the server's port or
// the wording of a lower layer. Level, target and prefix must all fit the same record.
bool has_warn_starting(const tarmel::testing::CapturedLog& log, const std::string& prefix) {
    for (const auto& r : log.records()) {
        if (r.level == spdlog::level::warn && r.target == "Tarmel::updates" &&
            r.message.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

TEST(UpdateCheck, AnswersOfTheServer) {
    struct Case {
        const char* name;
        HttpReply reply;
        UpdateCheckStatus status;
        std::optional<std::string> offered_version;
        std::string warn_prefix;  // empty: no warn line expected
    };
    // The logged phrase comes from the status code, not from the server: a 404 sent with "Nope" is
    // logged as "404 Not Found". A page that arrives with status 200 but cannot be read as a list
    // ends as RequestFailed, like a dropped connection; HttpStatusError stands for error codes.
    const std::vector<Case> cases = {
        {"list offering an update", HttpReply::json(list_json({entry_json("tarmel", "1.0.3")})),
         UpdateCheckStatus::Checked, "1.0.3", ""},
        {"list with our own version only",
         HttpReply::json(list_json({entry_json("tarmel", "1.0.2"), entry_json("other", "5")})),
         UpdateCheckStatus::Checked, std::nullopt, ""},
        {"empty applications", HttpReply::json(R"({"applications":[]})"),
         UpdateCheckStatus::Checked, std::nullopt, ""},
        {"not found", HttpReply::with_status(404, "Nope", "gone"),
         UpdateCheckStatus::HttpStatusError, std::nullopt,
         "Failed to fetch the URL: 404 Not Found"},
        {"server error without body", HttpReply::with_status(503, "Service Unavailable"),
         UpdateCheckStatus::HttpStatusError, std::nullopt,
         "Failed to fetch the URL: 503 Service Unavailable"},
        {"html page",
         HttpReply::with_status(200, "OK", "<html><body>hi</body></html>", "text/html"),
         UpdateCheckStatus::RequestFailed, std::nullopt,
         "Some problem with 127.0.0.1: error decoding response body: "},
        {"doubled key", HttpReply::json(R"({"applications":[],"applications":[]})"),
         UpdateCheckStatus::RequestFailed, std::nullopt, "Some problem with 127.0.0.1: "},
        {"connection closed without answer", HttpReply::close_at_once(),
         UpdateCheckStatus::RequestFailed, std::nullopt, "Some problem with 127.0.0.1: "},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the records of an earlier one from satisfying this
        // one.
        tarmel::testing::CapturedLog log;
        LoopbackHttpServer server({c.reply});
        auto outcome = tarmel::check_for_updates(server.url());
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.update.has_value(), c.offered_version.has_value()) << c.name;
        if (outcome.update && c.offered_version) {
            EXPECT_EQ(outcome.update->latest_version, *c.offered_version) << c.name;
        }
        if (c.warn_prefix.empty()) {
            bool any_warn = false;
            for (const auto& r : log.records()) {
                // The levels of spdlog rise with severity, so this catches errors too. No target
                // is asked for, so a warning from elsewhere also fails the case.
                any_warn = any_warn || r.level >= spdlog::level::warn;
            }
            EXPECT_FALSE(any_warn) << c.name;
        } else {
            EXPECT_TRUE(has_warn_starting(log, c.warn_prefix)) << c.name;
        }
        // The list is logged whenever it could be read, even if nothing in it is offered.
        if (c.status == UpdateCheckStatus::Checked) {
            bool response_logged = false;
            for (const auto& r : log.records()) {
                response_logged =
                    response_logged ||
                    (r.level == spdlog::level::info && r.target == "Tarmel::updates" &&
                     r.message.starts_with("Response: UpdateList { applications: ["));
            }
            EXPECT_TRUE(response_logged) << c.name;
        }
    }
}

TEST(UpdateCheck, SendsOnePlainGetForTheList) {
    LoopbackHttpServer server({HttpReply::json(R"({"applications":[]})")});
    auto outcome = tarmel::check_for_updates(server.url());
    EXPECT_EQ(outcome.status, UpdateCheckStatus::Checked);
    auto requests = server.requests();
    // Guards the indexing below and shows that the list was not fetched twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/download-spec-v1.json");
    // Only what the HTTP client itself needs: no headers of the program's own.
    for (const auto& [name, value] : requests[0].headers) {
        EXPECT_TRUE(name == "Host" || name == "Accept") << name << ": " << value;
    }
}

TEST(UpdateCheck, FollowsARedirectToTheList) {
    HttpReply moved = HttpReply::with_status(302, "Found", "moved elsewhere");
    // Points back at the same server, whose next reply is the list.
    moved.headers.emplace_back("Location", "/moved/download-spec-v1.json");
    LoopbackHttpServer server({moved, HttpReply::json(list_json({entry_json("tarmel", "2.0")}))});
    auto outcome = tarmel::check_for_updates(server.url());
    EXPECT_EQ(outcome.status, UpdateCheckStatus::Checked);
    ASSERT_TRUE(outcome.update.has_value());
    EXPECT_EQ(outcome.update->latest_version, "2.0");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The Location held only a path, so the client had to join it to the address of the first
    // request.
    EXPECT_EQ(requests[1].target, "/moved/download-spec-v1.json");
}

TEST(UpdateCheck, RefusesABodyFarLargerThanAnyReleaseList) {
    tarmel::testing::CapturedLog log;
    // The text is valid JSON with an unknown key, which the reader would skip. Without a size
    // limit the check would end as Checked, so the failure can come only from the 5 MiB of
    // padding.
    std::string huge = R"({"applications":[],"pad":")" + std::string(5 * 1024 * 1024, 'x') + "\"}";
    LoopbackHttpServer server({HttpReply::json(huge)});
    auto outcome = tarmel::check_for_updates(server.url());
    EXPECT_EQ(outcome.status, UpdateCheckStatus::RequestFailed);
    EXPECT_TRUE(has_warn_starting(log,
                                  "Some problem with 127.0.0.1: error decoding response body: "
                                  "response body exceeds"));
}

TEST(UpdateCheck, ConnectionFailuresMeanNoInternet) {
    tarmel::testing::RefusingPort port;
    // A name under .invalid never resolves; a slow resolver runs into the time-out before any
    // connection exists, which counts the same.
    const std::vector<std::string> urls = {port.url(),
                                           "http://no-such-host.invalid/download-spec-v1.json"};
    for (const auto& url : urls) {
        tarmel::testing::CapturedLog log;
        auto outcome = tarmel::check_for_updates(url, SHORT_TIMEOUTS);
        // NoConnection means that nothing was reached. The silent server in the next test accepts
        // the connection first and therefore counts as RequestFailed.
        EXPECT_EQ(outcome.status, UpdateCheckStatus::NoConnection) << url;
        EXPECT_FALSE(outcome.update.has_value()) << url;
        EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::updates", "No internet")) << url;
    }
}

TEST(UpdateCheck, SilentServerRunsIntoTheTimeOuts) {
    struct Case {
        const char* name;
        HttpReply reply;
        std::string warn_prefix;
    };
    // The two cases stall at different stages, before any answer and after the head, and the log
    // names the stage: sending or decoding. The first prefix ends before the port, which the test
    // does not know in advance.
    const std::vector<Case> cases = {
        {"accepts but never answers", HttpReply::never_answer(),
         "Some problem with 127.0.0.1: error sending request for url (http://127.0.0.1:"},
        {"head without the body", HttpReply::head_then_stall(R"({"applications":[]})"),
         "Some problem with 127.0.0.1: error decoding response body: operation timed out"},
    };
    for (const auto& c : cases) {
        tarmel::testing::CapturedLog log;
        LoopbackHttpServer server({c.reply});
        const auto start = std::chrono::steady_clock::now();
        auto outcome = tarmel::check_for_updates(server.url(), SHORT_TIMEOUTS);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(outcome.status, UpdateCheckStatus::RequestFailed) << c.name;
        EXPECT_FALSE(outcome.update.has_value()) << c.name;
        EXPECT_TRUE(has_warn_starting(log, c.warn_prefix)) << c.name;
        // The time-outs given are the ones applied (far from the 30 s default).
        EXPECT_LT(took, std::chrono::seconds(10)) << c.name;
        // The lower bound proves that the call waited: it is the 400 ms time-out less 50 ms of
        // slack for timers, and an immediate failure would fall below it.
        EXPECT_GE(took, std::chrono::milliseconds(350)) << c.name;
    }
}

TEST(UpdateCheck, MalformedAddressIsARequestFailure) {
    tarmel::testing::CapturedLog log;
    auto outcome = tarmel::check_for_updates("notaurl://x", SHORT_TIMEOUTS);
    // An address that cannot be used says nothing about the network, so it must not be reported as
    // NoConnection.
    EXPECT_EQ(outcome.status, UpdateCheckStatus::RequestFailed);
    EXPECT_TRUE(has_warn_starting(log, "Some problem with "));
}

}  // namespace

// Texts from the release list and the server's answer reach the log only in their escaped form:
// no line break, control or reordering character and no byte that is not UTF-8 gets through raw.
TEST(UpdateLogText, RefusedAddressesAreLoggedInTheirDebugForm) {
    const std::string other_scheme = "only http and https addresses are opened.";
    const std::string control = "it holds control characters or blanks.";
    struct Case {
        std::string address;
        std::string shown;
        const std::string& reason;
    };
    const Case cases[] = {
        {"file:///etc/passwd", "\"file:///etc/passwd\"", other_scheme},
        {"javascript:x\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel::updates] forged",
         "\"javascript:x\\n[2026-01-01 00:00:00.000000 +00:00] WARN [Tarmel::updates] forged\"",
         control},
        {"\u202Eftp://x\u0085", "\"\\u{202e}ftp://x\\u{85}\"", control},
        {"\u202Eftp://x", "\"\\u{202e}ftp://x\"", control},
        {"ftp://caf\xe9", "\"ftp://caf\\xe9\"", control},
        {"ftp://x.example.com/dl", "\"ftp://x.example.com/dl\"", other_scheme},
    };
    for (const Case& c : cases) {
        tarmel::testing::CapturedLog log;
        // A refused address never gets as far as the desktop, so none is supplied.
        tarmel::open_release_address(nullptr, c.address);
        EXPECT_TRUE(
            log.contains(spdlog::level::warn, "Tarmel::updates",
                         "Ignored the address " + c.shown + " from the release list: " + c.reason))
            << c.shown;
    }
}

// An address the list names reaches the browser only when it is printable ASCII without blanks: a
// line break, an escape sequence or a blank would be handed to the launcher as part of it, and an
// invisible or reordering character or a look-alike letter would make it read as another address.
TEST(UpdateLogText, AddressesOutsidePrintableAsciiAreRefused) {
    struct Case {
        std::string address;
        std::string shown;  // in the warn record; empty: the address is opened
    };
    // The NUL case needs its length: 22 characters up to the last slash, the NUL and "dl" make 25.
    // Opening is stricter than logging: ä and é appear unescaped in the record, yet the address is
    // refused because they are not ASCII. Their ASCII spellings, xn-- in a host and %C3%A9 in a
    // query, pass, and the scheme may be in capitals.
    const Case cases[] = {
        {"https://x.example.com/dl\n[2026-01-01] WARN forged",
         "\"https://x.example.com/dl\\n[2026-01-01] WARN forged\""},
        {"https://x.example.com/dl\r", "\"https://x.example.com/dl\\r\""},
        {"https://x.example.com/\x1b[2Jdl", "\"https://x.example.com/\\u{1b}[2Jdl\""},
        {"https://x.example.com/d\tl", "\"https://x.example.com/d\\tl\""},
        {std::string("https://x.example.com/\0dl", 25), "\"https://x.example.com/\\0dl\""},
        {"https://x.example.com/d l", "\"https://x.example.com/d l\""},
        {"https://x.example.com/dl\x7f", "\"https://x.example.com/dl\\u{7f}\""},
        {"https://x.example.com/dl\u0085", "\"https://x.example.com/dl\\u{85}\""},
        {"https://x.example.com/dl\u2028", "\"https://x.example.com/dl\\u{2028}\""},
        {"https://x.example.com/dl\u3000", "\"https://x.example.com/dl\\u{3000}\""},
        {"https://x.example.com/dl\u00a0", "\"https://x.example.com/dl\\u{a0}\""},
        {"https://x.example.com/\u202Edl", "\"https://x.example.com/\\u{202e}dl\""},
        {"https://x.exam\u200Bple.com/dl", "\"https://x.exam\\u{200b}ple.com/dl\""},
        {"https://x.ex\u00e4mple.com/dl", "\"https://x.ex\u00e4mple.com/dl\""},
        {"https://x.example.com/dl?q=caf\u00e9", "\"https://x.example.com/dl?q=caf\u00e9\""},
        {"https://x.example.com/dl?q=caf\xe9", "\"https://x.example.com/dl?q=caf\\xe9\""},
        {"https://x.example.com/dl", ""},
        {"HTTP://X.EXAMPLE.COM/DL", ""},
        {"https://x.example.com/dl?q=caf%C3%A9&v=1.0.2#notes", ""},
        {"https://xn--exmple-cua.com/~dl/(1)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        tarmel::testing::CapturedLog log;
        tarmel::testing::FakeDesktop desktop;
        tarmel::open_release_address(&desktop, c.address);
        if (c.shown.empty()) {
            // The address must arrive once and unchanged, capitals included.
            EXPECT_EQ(desktop.urls, std::vector<std::string>{c.address});
            EXPECT_TRUE(log.records().empty());
            continue;
        }
        EXPECT_TRUE(desktop.urls.empty());
        EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::updates",
                                 "Ignored the address " + c.shown +
                                     " from the release list: it holds control characters or "
                                     "blanks."));
    }
}

// The transfer library's diagnostic quotes the address it was given; its record stays one line
// whatever the address holds.
TEST(UpdateLogText, TheTransferDiagnosticStaysOnTheRecordsLine) {
    tarmel::testing::CapturedLog log;
    // Holds a line break followed by text shaped like a log record, and the terminal sequence that
    // erases a line. Written raw, the first would read as a record of its own and the second could
    // hide the line.
    const std::string url =
        "http://127.0.0.1:1/list.json\n[2026-01-01 00:00:00.000000 +00:00] WARN "
        "[Tarmel::updates] forged\x1b[2K";
    auto outcome = tarmel::check_for_updates(url, SHORT_TIMEOUTS);
    EXPECT_EQ(outcome.status, UpdateCheckStatus::RequestFailed);
    ASSERT_TRUE(has_warn_starting(log, "Some problem with ")) << log.records().size();
    // The absence of raw characters would also hold if the address were missing from the message,
    // so the escaped address has to be found as well.
    bool quoted = false;
    for (const auto& r : log.records()) {
        EXPECT_EQ(r.message.find_first_of("\n\x1b"), std::string::npos) << r.message;
        quoted = quoted || r.message.find(
                               "list.json\\n[2026-01-01 00:00:00.000000 +00:00] WARN "
                               "[Tarmel::updates] forged\\u{1b}[2K") != std::string::npos;
    }
    EXPECT_TRUE(quoted);
}

TEST(UpdateLogText, DecodingErrorsKeepTheBodyOffTheRecordRaw) {
    // The first body holds two bytes that never occur in UTF-8. The second holds the UTF-8 form of
    // U+202E, valid as text but not as JSON in that place. The validity check below is aimed at
    // the first and the search for the three bytes at the second.
    const std::string bodies[] = {
        "{\"applications\":[{\"display_name\":\"\xff\xfe\"}]}",
        "{\"applications\":\xe2\x80\xae[]}",
    };
    for (const std::string& body : bodies) {
        tarmel::testing::CapturedLog log;
        LoopbackHttpServer server({HttpReply::json(body)});
        auto outcome = tarmel::check_for_updates(server.url());
        EXPECT_EQ(outcome.status, UpdateCheckStatus::RequestFailed);
        // Without a record the loop below would check nothing and pass.
        ASSERT_TRUE(has_warn_starting(log, "Some problem with 127.0.0.1: ")) << body;
        for (const auto& r : log.records()) {
            EXPECT_TRUE(textbase::utf8::is_valid(r.message)) << r.message;
            EXPECT_EQ(r.message.find("\xe2\x80\xae"), std::string::npos) << r.message;
        }
    }
}
