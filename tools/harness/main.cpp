// tarmel-harness: the program for end-to-end tests.
//
//   TARMEL_TEST_PORT=/dev/pts/7 tarmel-harness
//
// Its port list shows exactly one USB port with the instrument's ids, at the path that
// TARMEL_TEST_PORT names (no port when it is unset or empty), so the real program can run
// against the simulated instrument (tools/instrument-sim). With TARMEL_TEST_ITEMS set to a file
// path it writes, after every frame, what was drawn so that a test can aim pointer clicks:
//
//   frame <TAB> number of frames drawn so far
//   title_bar <TAB> close <TAB> minimise <TAB> maximise      (1 = allowed, 0 = switched off)
//   item <TAB> kind <TAB> label <TAB> min x <TAB> min y <TAB> max x <TAB> max y <TAB> enabled
//   state <TAB> kind <TAB> label <TAB> checked <TAB> value
//
// A state line follows the item line of every item that has a checked state (1, 0; "-" for none)
// or a shown value; its label has each line break written as \n, so it stays on one line.
// in window coordinates. The file is replaced as a whole, never seen half-written.
// TARMEL_TEST_RELEASE_LIST_URL, when set and not empty, replaces the address of the release list
// that the weekly update check fetches (a loopback server in the tests).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "rask/ports.h"
#include "shell.h"
#include "ui/item_log.h"
#include "window_hints.h"

namespace {

class TestPortLister final : public rask::PortLister {
  public:
    explicit TestPortLister(std::string path) : path_(std::move(path)) {}

    std::expected<std::vector<rask::PortInfo>, std::string> available_ports() override {
        if (path_.empty()) {
            return std::vector<rask::PortInfo>{};
        }
        return std::vector<rask::PortInfo>{rask::PortInfo::usb_port(path_)};
    }

  private:
    std::string path_;
};

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string one_line(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

class ItemDump {
  public:
    explicit ItemDump(std::filesystem::path path) : path_(std::move(path)) {}

    void write(GLFWwindow* window) {
        std::string text = "frame\t" + std::to_string(++frames_) + "\n";
        const tarmel::TitleBarFunctions title = tarmel::title_bar_functions(window);
        text += "title_bar\t" + std::to_string(title.close) + "\t" +
                std::to_string(title.minimise) + "\t" + std::to_string(title.maximise) + "\n";
        for (const tarmel::ui::ItemRecord& item : tarmel::ui::current_frame_items()) {
            char rect[128];
            std::snprintf(rect, sizeof rect, "%.0f\t%.0f\t%.0f\t%.0f", item.min.x, item.min.y,
                          item.max.x, item.max.y);
            text += "item\t" + item.kind + "\t" + item.label + "\t" + rect + "\t" +
                    (item.enabled ? "1" : "0") + "\n";
            if (item.checked || !item.value.empty()) {
                text += "state\t" + item.kind + "\t" + one_line(item.label) + "\t" +
                        (item.checked ? (*item.checked ? "1" : "0") : "-") + "\t" +
                        one_line(item.value) + "\n";
            }
        }
        const std::filesystem::path temporary = path_.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::trunc);
            out << text;
            if (!out) {
                return;
            }
        }
        std::error_code ignored;
        std::filesystem::rename(temporary, path_, ignored);
    }

  private:
    std::filesystem::path path_;
    unsigned long frames_ = 0;
};

}  // namespace

int main() {
    tarmel::ProgramOptions options;
    options.port_lister = std::make_shared<TestPortLister>(env_text("TARMEL_TEST_PORT"));
    options.release_list_url = env_text("TARMEL_TEST_RELEASE_LIST_URL");
    if (const std::string items = env_text("TARMEL_TEST_ITEMS"); !items.empty()) {
        auto dump = std::make_shared<ItemDump>(items);
        options.record_items = true;
        options.after_frame = [dump](GLFWwindow* window) { dump->write(window); };
    }
    return tarmel::run_program(options);
}
