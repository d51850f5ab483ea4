// Arbitrary instrument output against the reply framing: header parsing, waiting for a header,
// text replies, data blocks, length headers and input clearing, over an in-memory port that
// hands out the bytes in pieces and then falls silent.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rask/blocking.h"
#include "rask/codec.h"
#include "rask/parameters.h"

namespace {

class MemoryPort final : public rask::SerialPort {
  public:
    MemoryPort(const std::uint8_t* data, std::size_t size, std::size_t piece)
        : data_(data, data + size), piece_(piece) {}

    rask::Result<std::size_t> read(std::span<std::uint8_t> into) override {
        if (pos_ == data_.size()) {
            return std::unexpected(rask::Error::timed_out());
        }
        const std::size_t n = std::min({into.size(), piece_, data_.size() - pos_});
        std::memcpy(into.data(), data_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    rask::Result<void> write_all(std::span<const std::uint8_t>) override { return {}; }
    rask::Result<void> flush() override { return {}; }
    rask::Result<void> set_read_timeout(std::uint32_t ms) override {
        timeout_ = ms;
        return {};
    }
    std::uint32_t read_timeout() const override { return timeout_; }
    rask::Result<std::uint32_t> bytes_to_read() override {
        return static_cast<std::uint32_t>(data_.size() - pos_);
    }
    // The bytes stand for what arrives over time, so there is never a queue to throw away.
    rask::Result<void> purge_input() override { return {}; }
    std::intptr_t raw_handle() const override { return -1; }

  private:
    std::vector<std::uint8_t> data_;
    std::size_t piece_;
    std::size_t pos_ = 0;
    std::uint32_t timeout_ = rask::kDefaultReadTimeoutMs;
};

std::FILE* null_stream() {
    static std::FILE* f = std::fopen("/dev/null", "w");
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    // Four operation codes and the piece size come first; the rest is the instrument's output.
    const std::uint8_t ops[4] = {data[0], data[1], data[2], data[3]};
    const std::size_t piece = 1 + data[4] % 64;
    auto port = std::make_unique<MemoryPort>(data + 5, size - 5, piece);
    rask::Spectrometer dev(std::move(port), (data[4] & 0x80) != 0);
    dev.set_debug_streams(null_stream(), null_stream());

    for (int round = 0; round < 8; ++round) {
        const std::uint8_t op = ops[round % 4] >> (round / 4 * 4);
        switch (op % 8) {
            case 0:
                (void)dev.expect_header(rask::ReplyHeader::ack());
                break;
            case 1:
                (void)dev.expect_header(rask::ReplyHeader::bel());
                break;
            case 2:
                if (auto text = dev.query("PARA:X")) {
                    (void)rask::des<double>(*text);
                    (void)rask::des<std::int32_t>(*text);
                    (void)rask::des<std::uint32_t>(*text);
                    (void)rask::des<rask::Duration>(*text);
                    (void)rask::des<rask::U16Pair>(*text);
                }
                break;
            case 3:
                (void)dev.skip_data_block();
                break;
            case 4:
                (void)dev.read_length_header();
                break;
            case 5:
                (void)dev.clear_input();
                break;
            case 6: {
                auto buffered = dev.port().buffer();
                if (!buffered.empty()) {
                    const auto [used, header] = rask::ReplyHeader::parse(buffered);
                    if (used > buffered.size()) {
                        __builtin_trap();
                    }
                    (void)header.to_string();
                }
                break;
            }
            default:
                (void)dev.p().rowran().get_cached();
                (void)dev.p().tint().set(rask::Duration::from_millis(10));
                break;
        }
    }
    return 0;
}
