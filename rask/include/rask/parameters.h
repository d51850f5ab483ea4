#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rask/blocking.h"
#include "rask/codec.h"
#include "rask/duration.h"
#include "rask/error.h"

namespace rask {

// What the host may do with a parameter besides reading it.
enum class Access {
    Read,       // query only
    ReadWrite,  // also `set`, acknowledged by the instrument
    Trigger,    // also `set_no_ack`, for the trigger switch whose answer is awaited elsewhere
};

// One instrument parameter: its wire name, value type and cache slot in the open instrument.
template <typename T, Access A = Access::Read>
class Parameter {
  public:
    Parameter(Spectrometer& dev, std::string_view wire_name, std::optional<T>& slot)
        : dev_(dev), wire_name_(wire_name), slot_(slot) {}

    std::string_view wire_name() const { return wire_name_; }

    // The cached value, asking the instrument only while the slot is empty. A failure leaves
    // the slot as it was.
    Result<T> get_cached() {
        if (slot_) {
            return *slot_;
        }
        auto reply = dev_.query(wire_name_);
        if (!reply) {
            return std::unexpected(std::move(reply.error()));
        }
        auto value = des<T>(*reply);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        slot_ = *value;
        return *value;
    }

    // Sends the value and caches it once the instrument has acknowledged it.
    Result<void> set(const T& value) requires(A != Access::Read) {
        if (auto r = dev_.send(line(value)); !r) {
            return r;
        }
        if (auto r = dev_.expect_header(ReplyHeader::ack()); !r) {
            return r;
        }
        slot_ = value;
        return {};
    }

    // Sends the value without reading a reply and leaves the cache alone.
    Result<void> set_no_ack(const T& value) requires(A == Access::Trigger) {
        return dev_.send(line(value));
    }

  private:
    std::string line(const T& value) const {
        return fmt::format("*{} {}\r", wire_name_, ser(value));
    }

    Spectrometer& dev_;
    std::string_view wire_name_;
    std::optional<T>& slot_;
};

// Typed access to every parameter of an open instrument: `dev.p().aver().get_cached()`.
class Parameters {
  public:
    explicit Parameters(Spectrometer& dev) : dev_(dev) {}

    Parameter<Duration, Access::ReadWrite> tint() { return {dev_, "PARA:TINT", c().tint}; }
    Parameter<U16Pair> pixran() { return {dev_, "PARA:PIXRAN", c().pixran}; }
    Parameter<std::uint32_t> pixbin() { return {dev_, "PARA:PIXBIN", c().pixbin}; }
    Parameter<std::uint32_t> pixel() { return {dev_, "PARA:PIXEL", c().pixel}; }
    Parameter<std::uint32_t, Access::ReadWrite> rowcount() {
        return {dev_, "PARA:ROWCOUNT", c().rowcount};
    }
    Parameter<U16Pair, Access::ReadWrite> rowran() { return {dev_, "PARA:ROWRAN", c().rowran}; }
    Parameter<std::uint32_t, Access::ReadWrite> direct() {
        return {dev_, "PARA:DIRECT", c().direct};
    }
    Parameter<std::uint32_t, Access::ReadWrite> aver() { return {dev_, "PARA:AVER", c().aver}; }
    Parameter<std::uint32_t, Access::ReadWrite> ovsamp() {
        return {dev_, "PARA:OVSAMP", c().ovsamp};
    }
    Parameter<std::int32_t, Access::ReadWrite> offs() { return {dev_, "PARA:OFFS", c().offs}; }
    Parameter<double, Access::ReadWrite> gain() { return {dev_, "PARA:GAIN", c().gain}; }
    Parameter<std::uint32_t> pdag() { return {dev_, "PARA:PDAG", c().pdag}; }
    Parameter<std::uint32_t> adcv() { return {dev_, "PARA:ADCV", c().adcv}; }
    Parameter<std::uint32_t> adcr() { return {dev_, "PARA:ADCR", c().adcr}; }
    Parameter<std::uint32_t, Access::Trigger> trig() { return {dev_, "PARA:TRIG", c().trig}; }
    Parameter<std::uint32_t, Access::ReadWrite> trsl() { return {dev_, "PARA:TRSL", c().trsl}; }
    Parameter<std::uint32_t, Access::ReadWrite> func() { return {dev_, "PARA:FUNC", c().func}; }
    Parameter<std::uint32_t> fast() { return {dev_, "PARA:FAST", c().fast}; }
    Parameter<std::int32_t> presc() { return {dev_, "PARA:PRESC", c().presc}; }
    Parameter<double> fit0() { return {dev_, "PARA:FIT0", c().fit0}; }
    Parameter<double> fit1() { return {dev_, "PARA:FIT1", c().fit1}; }
    Parameter<double> fit2() { return {dev_, "PARA:FIT2", c().fit2}; }
    Parameter<double> fit3() { return {dev_, "PARA:FIT3", c().fit3}; }
    Parameter<double> fit4() { return {dev_, "PARA:FIT4", c().fit4}; }
    Parameter<std::string> sern() { return {dev_, "PARA:SERN", c().sern}; }
    Parameter<std::string> spnum() { return {dev_, "PARA:SPNUM", c().spnum}; }
    Parameter<std::string> id_device() { return {dev_, "PARA:DEVNUM", c().devnum}; }
    Parameter<std::int32_t> sens() { return {dev_, "PARA:SENS", c().sens}; }

  private:
    ParameterCache& c() { return dev_.cache(); }

    Spectrometer& dev_;
};

// Fills every cache slot, in the instrument's documented order, stopping at the first error.
Result<void> read_all(Spectrometer& dev);

}  // namespace rask
