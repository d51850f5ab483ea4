// Resident memory of a process that has built the program's fonts and handed the atlas to a
// renderer, against the same process as it was before the atlas stopped keeping copies, measured
// in the same run. Each variant runs in a fresh process of its own (this program, started again),
// so one variant's freed memory never hides the other's.
//
//   build/bench/ui/ui_font_memory [rounds]      (default 3)
//
// "kept": what the atlas held before: ImGui's copy of every face's bytes (it copies each face it
// does not own, once per size) and the alpha and RGBA pixels after the upload.
// "now": the atlas as the program keeps it: the faces read from the binary, the pixels freed once
// a texture has them (`release_atlas_pixels`).
// The texture itself is not here: a GPU keeps it out of main memory, a software renderer in it
// (there it is a quarter of the RGBA size now). Measure the real program for that.

#include "platform/process.h"
#include "ui/fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace tarmel;

// A field of /proc/self/status in kB, -1 when missing.
long status_kb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

// Builds the atlas as the variant keeps it, prints "rss anon peak" in kB and returns the status.
int measure(std::string_view variant) {
    ImFontAtlas atlas;
    if (auto built = ui::build_fonts(atlas); !built) {
        std::fprintf(stderr, "%s\n", built.error().c_str());
        return 1;
    }
    if (variant == "kept") {
        for (ImFontConfig& cfg : atlas.ConfigData) {
            if (!cfg.FontDataOwnedByAtlas) {
                void* copy = IM_ALLOC(static_cast<std::size_t>(cfg.FontDataSize));
                std::memcpy(copy, cfg.FontData, static_cast<std::size_t>(cfg.FontDataSize));
                cfg.FontData = copy;
                cfg.FontDataOwnedByAtlas = true;
            }
        }
    }
    // What a renderer's upload asks of the atlas.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
    if (variant == "now") {
        ui::release_atlas_pixels(atlas);
    }
    std::printf("%ld %ld %ld\n", status_kb("VmRSS"), status_kb("RssAnon"), status_kb("VmHWM"));
    return 0;
}

struct Figures {
    long rss = 0, anon = 0, peak = 0;
};

Figures run_variant(const char* self, const char* variant) {
    auto out = platform::run_and_capture({self, "--variant", variant});
    Figures f;
    if (!out || out->exit_status != 0 ||
        std::sscanf(out->standard_output.c_str(), "%ld %ld %ld", &f.rss, &f.anon, &f.peak) != 3) {
        std::fprintf(stderr, "the %s variant failed%s%s\n", variant, out ? "" : ": ",
                     out ? "" : out.error().c_str());
        std::exit(1);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--variant") {
        return measure(argv[2]);
    }
    const int rounds = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 3;
    std::printf("%-6s %-5s %10s %10s %10s\n", "round", "atlas", "VmRSS MB", "RssAnon MB",
                "VmHWM MB");
    for (int round = 1; round <= rounds; ++round) {
        const Figures kept = run_variant(argv[0], "kept");
        const Figures now = run_variant(argv[0], "now");
        for (const auto& [name, f] : {std::pair{"kept", kept}, std::pair{"now", now}}) {
            std::printf("%-6d %-5s %10.1f %10.1f %10.1f\n", round, name, f.rss / 1024.0,
                        f.anon / 1024.0, f.peak / 1024.0);
        }
        std::printf("%-6d %-5s %10.3f %10.3f %10.3f\n", round, "ratio",
                    static_cast<double>(now.rss) / kept.rss,
                    static_cast<double>(now.anon) / kept.anon,
                    static_cast<double>(now.peak) / kept.peak);
    }
    return 0;
}
