/*
 * Supplies the port lists that the opening code chooses from, either from the system through
 * libserialport or from a fixed list. The system lister copies each entry into a PortInfo, so
 * nothing refers to the library's list once that is freed, and then sorts by name. The order
 * matters because `first_matching_port` takes the earliest match. Failures are plain strings, to
 * which `open` adds context.
 */
#include "rask/ports.h"

#include <libserialport.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace rask {

PortInfo PortInfo::usb_port(std::string name, std::uint16_t vid, std::uint16_t pid) {
    return PortInfo{std::move(name), PortType::Usb, UsbPortInfo{vid, pid}};
}

PortInfo PortInfo::other_port(std::string name, PortType type) {
    return PortInfo{std::move(name), type, std::nullopt};
}

std::expected<std::vector<PortInfo>, std::string> FixedPortLister::available_ports() {
    // A set failure takes precedence over the list.
    if (failure_) {
        return std::unexpected(*failure_);
    }
    return ports_;
}

// Compares runs of digits as numbers and other characters by byte value, so "ttyUSB2" comes before
// "ttyUSB10": the prefixes match, then a run of one digit is smaller than a run of two.
bool port_name_less(const std::string& a, const std::string& b) {
    // The cast is needed because `std::isdigit` is undefined for negative values, which a plain
    // `char` can hold.
    auto is_digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && is_digit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && is_digit(b[ej])) {
                ++ej;
            }
            // Compare the runs by value without converting: skip leading zeros, then the longer
            // run is larger, then the text decides.
            std::size_t zi = i;
            std::size_t zj = j;
            // Stops one short of the end so that a run of zeros keeps a digit: "000" is compared
            // as "0", not as empty text.
            while (zi + 1 < ei && a[zi] == '0') {
                ++zi;
            }
            while (zj + 1 < ej && b[zj] == '0') {
                ++zj;
            }
            const std::string_view ra(a.data() + zi, ei - zi);
            const std::string_view rb(b.data() + zj, ej - zj);
            if (ra.size() != rb.size()) {
                return ra.size() < rb.size();
            }
            if (ra != rb) {
                return ra < rb;
            }
            // Equal numbers can have different lengths in the text, so each index jumps to the end
            // of its own run: for "tty01a" and "tty1a" they become 5 and 4, both at the "a".
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        }
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with less left sorts first: "tty" before
    // "tty1".
    if ((a.size() - i) != (b.size() - j)) {
        return (a.size() - i) < (b.size() - j);
    }
    // Equal by value ("tty01" and "tty1"): fall back to plain text so the order stays total.
    return a < b;
}

namespace {

// Lets a `unique_ptr` own the whole list, so it is freed on every way out, exceptions included.
struct PortListDeleter {
    void operator()(sp_port** list) const { sp_free_port_list(list); }
};

std::string last_serial_error(sp_return code) {
    // Only this code has an operating system message behind it. The library allocates that text,
    // so it is copied into `text` before being freed.
    if (code == SP_ERR_FAIL) {
        char* message = sp_last_error_message();
        std::string text = message != nullptr ? message : "serial port listing failed";
        if (message != nullptr) {
            sp_free_error_message(message);
        }
        // The operating system's messages end with a line break.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }
    if (code == SP_ERR_SUPP) {
        return "Listing serial ports is not supported on this system";
    }
    if (code == SP_ERR_MEM) {
        return "Out of memory while listing serial ports";
    }
    return "Serial port listing failed";
}

}  // namespace

std::expected<std::vector<PortInfo>, std::string> SystemPortLister::available_ports() {
    sp_port** raw = nullptr;
    const sp_return rc = sp_list_ports(&raw);
    if (rc != SP_OK) {
        return std::unexpected(last_serial_error(rc));
    }
    std::unique_ptr<sp_port*, PortListDeleter> list(raw);

    std::vector<PortInfo> ports;
    // The library ends the list with a null pointer instead of giving a count.
    for (sp_port** it = list.get(); *it != nullptr; ++it) {
        const char* name = sp_get_port_name(*it);
        if (name == nullptr) {
            continue;
        }
        PortInfo info;
        info.port_name = name;
        switch (sp_get_port_transport(*it)) {
            case SP_TRANSPORT_USB: {
                int vid = 0;
                int pid = 0;
                info.port_type = PortType::Usb;
                if (sp_get_port_usb_vid_pid(*it, &vid, &pid) == SP_OK) {
                    info.usb = UsbPortInfo{static_cast<std::uint16_t>(vid),
                                           static_cast<std::uint16_t>(pid)};
                } else {
                    // A USB adapter whose ids cannot be read cannot be the instrument.
                    info.port_type = PortType::Unknown;
                }
                break;
            }
            case SP_TRANSPORT_BLUETOOTH:
                info.port_type = PortType::Bluetooth;
                break;
            case SP_TRANSPORT_NATIVE:
            default:
                info.port_type = PortType::Unknown;
                break;
        }
        ports.push_back(std::move(info));
    }
    // Ports whose names compare equal keep the order in which the library listed them.
    std::stable_sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) {
        return port_name_less(a.port_name, b.port_name);
    });
    return ports;
}

}  // namespace rask
