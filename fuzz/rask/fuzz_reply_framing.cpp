// Arbitrary instrument output against the reply framing: header parsing, waiting for a header,
// text replies, data blocks, length headers and input clearing, over an in-memory port that
// hands out the bytes in pieces and then falls silent.
#include <cstdint>
#include <memory>

#include "memory_port.h"
#include "rask/blocking.h"
#include "rask/codec.h"
#include "rask/parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    // Four operation codes and the piece size come first; the rest is the instrument's output.
    const std::uint8_t ops[4] = {data[0], data[1], data[2], data[3]};
    const std::size_t piece = 1 + data[4] % 64;
    auto port = std::make_unique<fuzz::MemoryPort>(std::span(data + 5, size - 5), piece,
                                                   fuzz::MemoryPort::End::Silence);
    rask::Spectrometer dev(std::move(port), (data[4] & 0x80) != 0);
    dev.set_debug_streams(fuzz::null_stream(), fuzz::null_stream());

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
