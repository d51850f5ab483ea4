/*
 * Exercises address checking, link and mail launching, and the file dialogs against scripts that
 * take the place of xdg-open and zenity. FakeHelpers writes those scripts into a temporary bin
 * folder and puts it first on PATH, so XdgDesktop starts them as separate processes. A script
 * leaves a record of its arguments in the calls folder, and the tests read the records back.
 * Launchers run independently, so their records are awaited; dialogs have recorded their call by
 * the time the picker returns. PATH and the FAKE_ZENITY variables are process-wide, so TearDown
 * puts them back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "captured_log.h"
#include "platform/desktop.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(Desktop, OnlyWebAndMailAddressesAreOpenable) {
    struct Case {
        const char* address;
        bool openable;
        bool web;
    };
    const Case cases[] = {
        {"https://example.com/downloads", true, true},
        {"http://example.com", true, true},
        {"HTTPS://EXAMPLE.COM", true, true},
        {"mailto:support@example.com", true, false},
        {"https://x/;touch${IFS}pwned", true, true},  // harmless: one argument, never shell text
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://example.com", false, false},
        {"https:/example.com", false, false},
        {"https://", false, false},
        {"http", false, false},
        {"-version", false, false},
        {" https://example.com", false, false},
        {"/usr/bin/xterm", false, false},
        {"", false, false},
        // Control characters and blanks: no real address holds them, raw.
        {"https://example.com/\n--help", false, false},
        {"https://example.com/\r", false, false},
        {"https://example.com/\x1b[2J", false, false},
        {"https://example.com/a b", false, false},
        {"https://example.com/a\tb", false, false},
        {"https://example.com/\x7f", false, false},
        {"https://example.com/\u0085", false, false},
        {"https://example.com/\u2028", false, false},
        {"https://example.com/\u00a0", false, false},
        {"mailto:support@example.com\n", false, false},
        {"mailto:support@example.com ", false, false},
        // Nor anything outside printable ASCII: an invisible or reordering character would make
        // the address read differently from where it leads, and a real address is written in
        // ASCII (percent-encoded, or the host in its xn-- form).
        {"https://example.com/\u202e", false, false},
        {"\u202ehttps://example.com", false, false},
        {"https://exam\u200bple.com", false, false},
        {"https://ex\u00e4mple.com", false, false},
        {"https://example.com/caf\u00e9", false, false},
        {"mailto:\u202esupport@example.com", false, false},
        {"https://example.com/caf%C3%A9", true, true},
        {"https://xn--exmple-cua.com/", true, true},
        {"https://example.com/~a/!$&'()*+,;=:@?#[]", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarmel::platform::is_openable_address(c.address), c.openable) << c.address;
        EXPECT_EQ(tarmel::platform::is_web_address(c.address), c.web) << c.address;
    }
}

// Puts fake xdg-open and zenity first on PATH. Each call leaves one file in `calls` with the
// program's name and one line per argument, so tests see exactly what was passed.
class FakeHelpers : public ::testing::Test {
  protected:
    // Declared before root, since members are initialised in declaration order and root takes its
    // path from here.
    tarmel::testing::TempFolder folder{"tarmel_desktop"};
    const fs::path root = folder.path();
    fs::path calls;
    std::string saved_path;

    void SetUp() override {
        calls = root / "calls";
        fs::create_directories(root / "bin");
        fs::create_directories(calls);
        // The record is named after the script's process id, so concurrent calls get separate
        // files. It is written under a .part name and renamed when complete, so a reader sees a
        // whole record or skips it. Brackets show where an argument starts and ends: one holding a
        // blank prints as [a b], while two print as [a] and [b] on separate lines.
        const std::string record =
            "#!/bin/sh\n"
            "f=\"" +
            calls.string() +
            "/$$\"\n"
            "{ echo \"$(basename \"$0\")\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
            " > \"$f.part\" && mv \"$f.part\" \"$f\"\n";
        write_script("xdg-open", record);
        // zenity records its call first, then prints the text and returns the status that the test
        // put in the environment; unset variables mean no output and status 0.
        write_script("zenity", record +
                                   "printf '%s' \"$FAKE_ZENITY_OUTPUT\"\n"
                                   "exit \"${FAKE_ZENITY_STATUS:-0}\"\n");
        saved_path = std::getenv("PATH");
        setenv("PATH", ((root / "bin").string() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("FAKE_ZENITY_OUTPUT");
        unsetenv("FAKE_ZENITY_STATUS");
    }
    void write_script(const std::string& name, const std::string& text) {
        auto p = root / "bin" / name;
        // The temporary stream closes at the end of this statement, so the script is complete and
        // no longer open for writing before it is made executable and run.
        std::ofstream(p) << text;
        fs::permissions(p, fs::perms::owner_all);
    }
    void remove_script(const std::string& name) { fs::remove(root / "bin" / name); }

    std::vector<std::string> read_calls() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(calls)) {
            if (e.path().extension() == ".part") {
                continue;
            }
            std::ifstream in(e.path());
            std::stringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        // Directory order is unspecified and process ids are no guide to it, so records are sorted
        // by content; tests expecting several sort theirs too.
        std::ranges::sort(out);
        return out;
    }
    // Launchers run on their own; wait (briefly) until `n` calls have been recorded.
    std::vector<std::string> wait_for_calls(std::size_t n) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            auto found = read_calls();
            if (found.size() >= n) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // On timeout the incomplete set is returned, so the caller's comparison fails and shows
        // what did arrive.
        return read_calls();
    }
};

TEST_F(FakeHelpers, OpensAddressesAsOneArgument) {
    tarmel::platform::XdgDesktop desktop;
    // A shell would run the touch (${IFS} is its blank); an argument is only ever text.
    desktop.open_url("https://example.com/a;$(touch${IFS}" + (root / "pwned").string() + ")");
    EXPECT_TRUE(desktop.open_mail("mailto:support@example.com?subject=Tarmel").has_value());
    auto found = wait_for_calls(2);
    std::vector<std::string> expected = {
        "xdg-open\n[https://example.com/a;$(touch${IFS}" + (root / "pwned").string() + ")]\n",
        "xdg-open\n[mailto:support@example.com?subject=Tarmel]\n"};
    // The two launches may finish in either order, so the expected list gets the same sort as
    // read_calls.
    std::ranges::sort(expected);
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(fs::exists(root / "pwned"));
}

// Descriptors the program has open (the instrument's port, say) stay with the program.
TEST_F(FakeHelpers, HelpersInheritNoOpenDescriptors) {
    write_script("xdg-open",
                 "#!/bin/sh\n"
                 "if [ -e /proc/$$/fd/57 ]; then r=inherited; else r=closed; fi\n"
                 "echo $r > \"" +
                     calls.string() +
                     "/$$.part\"\n"
                     "mv \"" +
                     calls.string() + "/$$.part\" \"" + calls.string() + "/$$\"\n");
    int port = ::open("/dev/null", O_RDWR);  // no O_CLOEXEC, as a careless open would do
    ASSERT_GE(port, 0);
    // F_DUPFD picks the lowest free number from 57 up, so getting 57 confirms it was free, and the
    // duplicate starts without close-on-exec. The script tests this exact number in its own
    // process.
    ASSERT_EQ(::fcntl(port, F_DUPFD, 57), 57);
    tarmel::platform::XdgDesktop desktop;
    desktop.open_url("https://example.com");
    EXPECT_EQ(wait_for_calls(1), std::vector<std::string>{"closed\n"});
    ::close(57);
    ::close(port);
}

TEST_F(FakeHelpers, RefusesOtherAddressesAndSaysSo) {
    tarmel::testing::CapturedLog log;
    {
        tarmel::platform::XdgDesktop desktop;
        desktop.open_url("file:///etc/passwd");
        desktop.open_url("--help");
        desktop.open_url("\u202Ehttps://example.com\n[2026-01-01] WARN forged");
        desktop.open_url("https://example.com/a b");
        desktop.open_url("https://exam\u200bple.com");
        // The mail launcher leaves the report to its caller.
        const auto mail = desktop.open_mail("https://example.com");
        ASSERT_FALSE(mail.has_value());
        EXPECT_EQ(mail.error(), "Refused to open \"https://example.com\": not a mail address.");
        EXPECT_EQ(desktop.open_mail("\u202Emailto:a@b").error(),
                  "Refused to open \"\\u{202e}mailto:a@b\": not a mail address.");
        // A valid call afterwards: once it has arrived, the refused ones would have too.
        desktop.open_url("https://example.com");
        auto found = wait_for_calls(1);
        EXPECT_EQ(found, std::vector<std::string>{"xdg-open\n[https://example.com]\n"});
    }
    // The five refusals are the bad open_url calls; the two refused open_mail calls return their
    // message instead of logging it.
    int refusals = 0;
    for (const auto& r : log.records()) {
        if (r.level == spdlog::level::warn && r.message.starts_with("Refused to open")) {
            ++refusals;
        }
    }
    EXPECT_EQ(refusals, 5);
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::desktop",
                             "Refused to open \"file:///etc/passwd\": only http, https and mailto "
                             "addresses open."));
    // The line break and the direction mark are written as escapes, so the address cannot start a
    // line of its own in the log or reorder the text.
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::desktop",
                             "Refused to open \"\\u{202e}https://example.com\\n[2026-01-01] WARN "
                             "forged\": it holds control characters or blanks."));
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::desktop",
                             "Refused to open \"https://example.com/a b\": it holds control "
                             "characters or blanks."));
    EXPECT_TRUE(log.contains(spdlog::level::warn, "Tarmel::desktop",
                             "Refused to open \"https://exam\\u{200b}ple.com\": it holds control "
                             "characters or blanks."));
}

TEST_F(FakeHelpers, DialogsReturnTheChosenPath) {
    tarmel::platform::XdgDesktop desktop;
    setenv("FAKE_ZENITY_OUTPUT", "/data/run 1/spectrum.csv\n", 1);
    // The newline that ends the dialog's output is removed, while the blank inside the path is
    // kept.
    EXPECT_EQ(desktop.pick_file(), fs::path("/data/run 1/spectrum.csv"));
    setenv("FAKE_ZENITY_OUTPUT", "/data/run 1\n", 1);
    EXPECT_EQ(desktop.pick_folder(), fs::path("/data/run 1"));
    std::vector<std::string> expected = {"zenity\n[--file-selection]\n",
                                         "zenity\n[--file-selection]\n[--directory]\n"};
    std::ranges::sort(expected);
    // No waiting is needed: the picker has to read the dialog's output, and the script records its
    // call before printing.
    EXPECT_EQ(read_calls(), expected);
}

TEST_F(FakeHelpers, CancelAndFailureGiveNoPath) {
    struct Case {
        const char* output;
        const char* status;
        bool logged;
    };
    // Status 1 counts as a cancel and overrides a printed path, and status 0 with no output means
    // nothing was chosen; both are silent. Status 5 is treated as a failure, so the path is
    // dropped and the failure logged.
    const Case cases[] = {
        {"", "1", false},  // cancelled
        {"/tmp/ignored\n", "1", false},
        {"", "0", false},         // nothing chosen
        {"/tmp/x\n", "5", true},  // the dialog failed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " status " + c.status);
        tarmel::testing::CapturedLog log;
        tarmel::platform::XdgDesktop desktop;
        setenv("FAKE_ZENITY_OUTPUT", c.output, 1);
        setenv("FAKE_ZENITY_STATUS", c.status, 1);
        EXPECT_EQ(desktop.pick_file(), std::nullopt);
        EXPECT_EQ(desktop.pick_folder(), std::nullopt);
        // A failure gives two records: one from pick_file and one from pick_folder.
        EXPECT_EQ(log.records().size(), c.logged ? 2u : 0u);
    }
}

TEST_F(FakeHelpers, MissingHelperIsLoggedNotFatal) {
    remove_script("zenity");
    remove_script("xdg-open");
    // PATH is reduced to the now empty bin folder; with the saved path still in it, a real zenity
    // or xdg-open could be found and started.
    setenv("PATH", (root / "bin").string().c_str(), 1);
    tarmel::testing::CapturedLog log;
    tarmel::platform::XdgDesktop desktop;
    EXPECT_EQ(desktop.pick_file(), std::nullopt);
    desktop.open_url("https://example.com");
    const auto mail = desktop.open_mail("mailto:support@example.com");
    ASSERT_FALSE(mail.has_value());
    EXPECT_TRUE(mail.error().starts_with("Could not start xdg-open")) << mail.error();
    auto records = log.records();
    // pick_file and open_url log one error each; open_mail hands the same kind of failure to its
    // caller, so three failed starts give two records.
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.level, spdlog::level::err);
        EXPECT_TRUE(r.message.starts_with("Could not start ")) << r.message;
    }
}

}  // namespace
