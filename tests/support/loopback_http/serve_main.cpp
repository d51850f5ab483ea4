// loopback-http-serve: the loopback HTTP server as a program, for end-to-end tests that start the
// real application in its own process.
//
//   loopback-http-serve <body-file>
//
// Answers every request with status 200 and the file's bytes as JSON. The first line of its
// standard output is the address of the release list it serves; after that one line
// "request <METHOD> <target>" per request as it arrives. Runs until SIGTERM or SIGINT.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "loopback_http.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loopback-http-serve <body-file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "loopback-http-serve: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream body;
    body << in.rdbuf();

    // The stop signals are taken synchronously, so the server's destructor always runs.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    tarmel::testing::LoopbackHttpServer server({tarmel::testing::HttpReply::json(body.str())});
    std::printf("%s\n", server.url().c_str());
    std::fflush(stdout);
    std::size_t reported = 0;
    const timespec tick{0, 50'000'000};
    while (sigtimedwait(&stop, nullptr, &tick) < 0) {
        const auto requests = server.requests();
        for (; reported < requests.size(); ++reported) {
            std::printf("request %s %s\n", requests[reported].method.c_str(),
                        requests[reported].target.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
