#pragma once

// The outside world of a test's App, and the one way tests build an App: a fake clock, a port
// list that shows the simulated instrument when asked to, a desktop that hands out the paths a
// test sets and records what it was asked to open, folders in the process's temporary folder and
// a release list that no one answers.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_clock.h"
#include "instrument_sim.h"
#include "model/app.h"
#include "platform/desktop.h"
#include "rask/ports.h"
#include "temp_folder.h"

namespace tarmel::testing {

class FakeDesktop final : public platform::DesktopServices {
  public:
    std::optional<std::filesystem::path> file_to_pick;
    std::optional<std::filesystem::path> folder_to_pick;
    int folders_asked = 0;
    std::vector<std::string> urls;
    std::vector<std::string> mails;
    // When set, starting the mail application fails with this text.
    std::optional<std::string> mail_failure;

    std::optional<std::filesystem::path> pick_file() override { return file_to_pick; }
    std::optional<std::filesystem::path> pick_folder() override {
        ++folders_asked;
        return folder_to_pick;
    }
    void open_url(std::string_view url) override { urls.emplace_back(url); }
    std::expected<void, std::string> open_mail(std::string_view mailto) override {
        mails.emplace_back(mailto);
        if (mail_failure) {
            return std::unexpected(*mail_failure);
        }
        return {};
    }
};

struct TestServices {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<rask::FixedPortLister> ports = std::make_shared<rask::FixedPortLister>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    // Most tests save nothing; the save options only need a folder to start from.
    std::filesystem::path documents_dir = process_temp_folder().path();
    std::filesystem::path app_data_dir = process_temp_folder() / "app-data";
    // Refused at once: a start-up whose update check is due never reaches the network.
    std::string release_list_url = "http://127.0.0.1:1/list.json";

    // Services whose Documents and application-data folders are both `folder`.
    static TestServices in_folder(const std::filesystem::path& folder) {
        TestServices s;
        s.documents_dir = folder;
        s.app_data_dir = folder;
        return s;
    }

    // Shows the simulator as the instrument's USB port; none shows no port at all.
    void show(const InstrumentSim* sim) {
        if (sim) {
            ports->set_ports({rask::PortInfo::usb_port(sim->port_path())});
        } else {
            ports->set_ports({});
        }
    }

    Services services() const {
        Services s;
        s.clock = clock;
        s.port_lister = ports;
        s.desktop = desktop;
        s.documents_dir = documents_dir;
        s.app_data_dir = app_data_dir;
        s.release_list_url = release_list_url;
        return s;
    }

    App app() const { return App::create(services()); }
};

// As after connecting a calibrated instrument, with the connection warning closed: every control
// usable without a simulator.
inline void show_connected(App& app) {
    app.connected = true;
    app.has_calibration = true;
    app.show_connection_warning = false;
    app.device_id = "SIM-0001";
}

// A fresh App on its own fake services that looks connected (`show_connected`).
inline App make_test_app() {
    App app = TestServices{}.app();
    show_connected(app);
    return app;
}

}  // namespace tarmel::testing
