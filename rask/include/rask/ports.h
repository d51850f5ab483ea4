#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace rask {

// USB ids of the spectrometer's virtual serial port.
inline constexpr std::uint16_t kSpectrometerVid = 0x0C6C;
inline constexpr std::uint16_t kSpectrometerPid = 0x0CDC;

// How a serial port is attached to the machine.
enum class PortType { Usb, Pci, Bluetooth, Unknown };

struct UsbPortInfo {
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;

    friend bool operator==(const UsbPortInfo&, const UsbPortInfo&) = default;
};

// One entry of the machine's port list; `usb` is set exactly for USB ports.
struct PortInfo {
    std::string port_name;
    PortType port_type = PortType::Unknown;
    std::optional<UsbPortInfo> usb;

    static PortInfo usb_port(std::string name, std::uint16_t vid = kSpectrometerVid,
                             std::uint16_t pid = kSpectrometerPid);
    static PortInfo other_port(std::string name, PortType type = PortType::Unknown);

    friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

// Where the list of serial ports comes from. Discovery asks this instead of the operating
// system directly, so tests can present a pseudo-terminal as the instrument's USB port.
class PortLister {
  public:
    virtual ~PortLister() = default;
    // The ports in a stable order, or the platform's message when the list cannot be read.
    virtual std::expected<std::vector<PortInfo>, std::string> available_ports() = 0;
};

// The machine's serial ports as the operating system reports them, sorted by name (numbers
// inside names compare by value, so ttyACM2 comes before ttyACM10).
class SystemPortLister final : public PortLister {
  public:
    std::expected<std::vector<PortInfo>, std::string> available_ports() override;
};

// A list chosen by the caller, or a listing failure with a chosen message.
class FixedPortLister final : public PortLister {
  public:
    FixedPortLister() = default;
    explicit FixedPortLister(std::vector<PortInfo> ports) : ports_(std::move(ports)) {}

    void set_ports(std::vector<PortInfo> ports) { ports_ = std::move(ports); }
    void fail_with(std::string message) { failure_ = std::move(message); }
    void clear_failure() { failure_.reset(); }

    std::expected<std::vector<PortInfo>, std::string> available_ports() override;

  private:
    std::vector<PortInfo> ports_;
    std::optional<std::string> failure_;
};

// Orders port names as people read them: equal text compares digit runs by numeric value.
bool port_name_less(const std::string& a, const std::string& b);

}  // namespace rask
