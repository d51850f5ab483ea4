/*
 * Checks how serial ports are ordered, listed and chosen: the name comparison by itself, a lister
 * with a fixed list, the machine's own lister, and the choice of the instrument's port from a
 * list. The comparison gets its own tests, and the system lister's order is then judged with it.
 * Names and ids are made up except in the system lister's test, which takes whatever the machine
 * reports and checks only rules that hold for an empty list too.
 */
#include "rask/ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rask/discovery.h"

namespace {

using rask::PortInfo;
using rask::PortType;

TEST(PortNameOrder, NumbersInsideNamesCompareByValue) {
    std::vector<std::string> names = {"/dev/ttyACM10", "/dev/ttyUSB0", "/dev/ttyACM2",
                                      "/dev/ttyACM1",  "/dev/ttyS0",   "/dev/ttyACM02"};
    std::sort(names.begin(), names.end(), rask::port_name_less);
    // By value 10 comes after 2, though the character '1' sorts before '2'. ACM02 and ACM2 have
    // the same value, and the tie goes to the name with the leading zero.
    const std::vector<std::string> expected = {"/dev/ttyACM1",  "/dev/ttyACM02", "/dev/ttyACM2",
                                               "/dev/ttyACM10", "/dev/ttyS0",    "/dev/ttyUSB0"};
    EXPECT_EQ(names, expected);
}

TEST(PortNameOrder, IsAStrictWeakOrder) {
    const std::vector<std::string> names = {"COM3", "COM10", "COM03", "COM", "tty1a", "tty1", ""};
    for (const auto& a : names) {
        EXPECT_FALSE(rask::port_name_less(a, a)) << a;
        for (const auto& b : names) {
            if (a != b) {
                // Exactly one direction may be true. If COM3 and COM03 tied, both calls would give
                // false and this would fail, so different names never count as equal and a sorted
                // list has one possible order.
                EXPECT_NE(rask::port_name_less(a, b), rask::port_name_less(b, a)) << a << " " << b;
            }
        }
    }
}

TEST(FixedPortLister, ReportsItsListOrItsFailure) {
    rask::FixedPortLister lister({PortInfo::usb_port("/dev/pts/7"),
                                  PortInfo::usb_port("/dev/pts/8", 0x1234, 0x5678),
                                  PortInfo::other_port("/dev/ttyS0")});
    auto ports = lister.available_ports();
    ASSERT_TRUE(ports.has_value());
    ASSERT_EQ(ports->size(), 3u);
    EXPECT_EQ((*ports)[0].port_type, PortType::Usb);
    // The port was made without ids, so these are the ones usb_port fills in by itself.
    EXPECT_EQ((*ports)[0].usb, (rask::UsbPortInfo{0x0C6C, 0x0CDC}));
    EXPECT_EQ((*ports)[1].usb, (rask::UsbPortInfo{0x1234, 0x5678}));
    EXPECT_FALSE((*ports)[2].usb.has_value());

    lister.fail_with("Permission denied");
    auto failed = lister.available_ports();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "Permission denied");
    lister.clear_failure();
    EXPECT_TRUE(lister.available_ports().has_value());
}

// The machine's own list: whatever is attached, it must come back sorted and with ids exactly
// on USB ports.
TEST(SystemPortLister, ListsInStableOrder) {
    rask::SystemPortLister lister;
    auto first = lister.available_ports();
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_TRUE(std::is_sorted(first->begin(), first->end(), [](const auto& a, const auto& b) {
        return rask::port_name_less(a.port_name, b.port_name);
    }));
    for (const auto& port : *first) {
        EXPECT_FALSE(port.port_name.empty());
        EXPECT_EQ(port.usb.has_value(), port.port_type == PortType::Usb) << port.port_name;
    }
    // Nothing may be plugged in or removed between the two calls, since the whole lists are
    // compared.
    auto second = lister.available_ports();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
}

TEST(FirstMatchingPort, TakesTheFirstUsbPortWithTheInstrumentIds) {
    struct Case {
        const char* what;
        std::vector<PortInfo> ports;
        std::optional<std::string> expected;
    };
    // Each rejected port misses in one respect only: a product id one too high, a vendor id one
    // too high, or the right ids on a PCI port, which only the type check can turn down.
    const std::vector<Case> cases = {
        {"empty list", {}, std::nullopt},
        {"first of two matching", {PortInfo::usb_port("A"), PortInfo::usb_port("B")}, "A"},
        {"other types passed over",
         {PortInfo::other_port("S0"), PortInfo::other_port("BT", PortType::Bluetooth),
          PortInfo::usb_port("U")},
         "U"},
        {"product id 0x0CDD does not match",
         {PortInfo::usb_port("X", 0x0C6C, 0x0CDD)},
         std::nullopt},
        {"vendor id differs", {PortInfo::usb_port("X", 0x0C6D, 0x0CDC)}, std::nullopt},
        {"non-USB port named like the instrument",
         {PortInfo{"P", PortType::Pci, rask::UsbPortInfo{0x0C6C, 0x0CDC}}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = rask::first_matching_port(c.ports);
        // This must stop the test on a mismatch, because the name check below dereferences
        // `expected` whenever a port was found.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->port_name, *c.expected) << c.what;
        }
    }
}

}  // namespace
