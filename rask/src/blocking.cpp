/*
 * Carries the text dialogue with the spectrometer over one serial port. Output goes straight to
 * the port, while input passes through a single buffer, so bytes that arrive behind a header wait
 * there for whichever method reads next. An exchange runs in a fixed order: send a command, wait
 * for its header, then read the text line or data block that belongs to it. Leaving that order
 * makes later calls take payload bytes for headers. Failures travel up as error results, with the
 * bytes consumed so far gone from the stream.
 */
#include "rask/blocking.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "fatal.h"
#include "rask/parameters.h"
#include "textbase/utf8.h"

namespace rask {

BufferedPort::BufferedPort(std::unique_ptr<SerialPort> port)
    : port_(std::move(port)), buf_(std::make_unique<std::array<std::uint8_t, kCapacity>>()) {}

// Touches the port only when everything buffered has been consumed, so a call with bytes left
// returns those at once. The span points into the shared buffer and the next refill overwrites it,
// so callers copy what they need first.
Result<std::span<const std::uint8_t>> BufferedPort::fill_buf() {
    if (pos_ == filled_) {
        // Both marks are reset before the read, so a failed read leaves an empty buffer rather
        // than old bytes.
        pos_ = 0;
        filled_ = 0;
        auto n = port_->read(std::span<std::uint8_t>(buf_->data(), kCapacity));
        if (!n) {
            return std::unexpected(std::move(n.error()));
        }
        filled_ = std::min(*n, kCapacity);
    }
    return buffer();
}

void BufferedPort::consume(std::size_t n) {
    pos_ = std::min(pos_ + n, filled_);
}

// The read time-out applies to each refill, not to the whole request, so a slow trickle of bytes
// can take much longer than one time-out. On an error the bytes already copied are consumed and
// cannot be read again.
Result<void> BufferedPort::read_exact(std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        auto avail = fill_buf();
        if (!avail) {
            return std::unexpected(std::move(avail.error()));
        }
        const std::size_t take = std::min(avail->size(), into.size() - done);
        std::memcpy(into.data() + done, avail->data(), take);
        consume(take);
        done += take;
    }
    return {};
}

Result<void> BufferedPort::skip(std::size_t n) {
    while (n > 0) {
        auto avail = fill_buf();
        if (!avail) {
            return std::unexpected(std::move(avail.error()));
        }
        const std::size_t take = std::min(avail->size(), n);
        consume(take);
        n -= take;
    }
    return {};
}

Spectrometer::Spectrometer(std::unique_ptr<SerialPort> port, bool verbose, std::string port_name)
    : port_(std::move(port)), verbose_(verbose), port_name_(std::move(port_name)) {}

// Flushing after the write means the wait for a reply starts once the command has left the host.
// Input already buffered is not discarded, so a late answer to an earlier command is what the next
// header read sees first.
Result<void> Spectrometer::send(std::string_view text) {
    if (verbose_) {
        fmt::print(err_, "send: {}\n", text);
        std::fflush(err_);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (auto r = port_.inner().write_all({bytes, text.size()}); !r) {
        return r;
    }
    return port_.inner().flush();
}

Result<void> Spectrometer::command(std::string_view name, std::string_view args) {
    if (auto r = command_no_ack(name, args); !r) {
        return r;
    }
    return expect_header(ReplyHeader::ack());
}

// If the instrument does acknowledge the command, that ACK stays in the input, and a later
// expect_ack or expect_header has to collect it.
Result<void> Spectrometer::command_no_ack(std::string_view name, std::string_view args) {
    return send(fmt::format("*{} {}\r", name, args));
}

Result<std::string> Spectrometer::query(std::string_view name) {
    if (auto r = send(fmt::format("*{}?\r", name)); !r) {
        return std::unexpected(std::move(r.error()));
    }
    if (auto r = expect_header(ReplyHeader::ascii()); !r) {
        return std::unexpected(std::move(r.error()));
    }
    std::vector<std::uint8_t> line;
    line.reserve(255);
    for (;;) {
        auto avail = port_.fill_buf();
        if (!avail) {
            return std::unexpected(std::move(avail.error()));
        }
        const auto cr = std::find(avail->begin(), avail->end(), kCr);
        const bool found = cr != avail->end();
        const auto text_bytes = static_cast<std::size_t>(cr - avail->begin());
        // The CR is consumed along with the text, so that the next header read does not start on
        // it. The length limit counts the text without the CR, and a line of exactly kMaxReplyLine
        // bytes passes.
        const std::size_t take = text_bytes + (found ? 1 : 0);
        // An instrument that streams text without ever ending the line must not fill memory.
        if (line.size() + text_bytes > kMaxReplyLine) {
            port_.consume(take);
            return fail(
                fmt::format("Reply line is longer than {} bytes without its CR", kMaxReplyLine));
        }
        line.insert(line.end(), avail->begin(), avail->begin() + static_cast<std::ptrdiff_t>(take));
        port_.consume(take);
        if (found) {
            break;
        }
    }
    // Validation runs before trimming, so the index in an error message counts from the start of
    // the line as received.
    std::string_view text(reinterpret_cast<const char*>(line.data()), line.size());
    if (const auto bad = textbase::utf8::first_error(text)) {
        return fail(bad->length
                        ? fmt::format("invalid utf-8 sequence of {} bytes from index {}",
                                      *bad->length, bad->index)
                        : fmt::format("incomplete utf-8 byte sequence from index {}", bad->index));
    }
    return std::string(textbase::utf8::trim(text));
}

Result<void> Spectrometer::expect_header(ReplyHeader wanted) {
    auto got = await_header(wanted);
    if (!got) {
        return std::unexpected(std::move(got.error()));
    }
    // await_header returns something other than the wanted header in one case only: ACK and BEL
    // together when a plain ACK was asked for.
    if (*got != wanted) {
        // A BEL that came with the ACK: no caller here waits for its block.
        return skip_data_block();
    }
    return {};
}

// Unlike expect_header, this leaves the data block of a combined BEL unread and reports Bell. That
// BEL is already consumed, so the caller must go on to the block and not wait for another one.
Result<Spectrometer::AckWith> Spectrometer::expect_ack() {
    auto got = await_header(ReplyHeader::ack());
    if (!got) {
        return std::unexpected(std::move(got.error()));
    }
    return *got == ReplyHeader::ack_bel() ? AckWith::Bell : AckWith::Nothing;
}

// Reads headers until the wanted one or a contradicting one turns up. The comparison comes before
// the switch because a wanted BEL must be returned with its block intact, whereas an unasked one
// is dropped together with its block.
Result<ReplyHeader> Spectrometer::await_header(ReplyHeader wanted) {
    for (;;) {
        auto avail = port_.fill_buf();
        if (!avail) {
            return std::unexpected(std::move(avail.error()));
        }
        const auto [used, header] = ReplyHeader::parse(*avail);
        port_.consume(used);
        if (header == wanted) {
            return header;
        }
        // A quick instrument's BEL can follow its ACK so closely that one read takes both; the
        // ACK is still the answer to the command.
        if (wanted == ReplyHeader::ack() && header == ReplyHeader::ack_bel()) {
            return header;
        }
        switch (header.kind()) {
            case ReplyHeader::Kind::Enq:
                continue;
            case ReplyHeader::Kind::Bel:
            case ReplyHeader::Kind::AckBel:
                // The block has to go too, or its sample bytes would be parsed as headers on the
                // next pass.
                if (auto r = skip_data_block(); !r) {
                    return std::unexpected(std::move(r.error()));
                }
                continue;
            case ReplyHeader::Kind::Nak:
            case ReplyHeader::Kind::Ack:
            case ReplyHeader::Kind::Ascii:
            case ReplyHeader::Kind::Invalid:
                return fail(fmt::format("Expected {}, got {}", wanted, header));
        }
        // Each kind listed above either continues the loop or returns, so only a value outside the
        // enumeration gets here.
        fatal("Unexpected index");
    }
}

Result<void> Spectrometer::skip_data_block() {
    std::array<std::uint8_t, 2> count{};
    if (auto r = port_.read_exact(count); !r) {
        return r;
    }
    // The count is little-endian: the bytes 4 and 8 mean 4 + 8 x 256 = 2052 bytes to skip.
    const std::size_t n =
        static_cast<std::size_t>(count[0]) | (static_cast<std::size_t>(count[1]) << 8);
    return port_.skip(n);
}

Result<std::pair<std::uint16_t, std::size_t>> Spectrometer::read_length_header() {
    auto avail = port_.fill_buf();
    if (!avail) {
        return std::unexpected(std::move(avail.error()));
    }
    std::size_t enqs = 0;
    while (!avail->empty() && (*avail)[0] == kEnq) {
        fmt::print(out_, "[{}]\n", fmt::join(*avail, ", "));
        std::fflush(out_);
        // Only the ENQ itself is consumed, since the length bytes may already sit behind it in the
        // buffer.
        port_.consume(1);
        ++enqs;
        avail = port_.fill_buf();
        if (!avail) {
            return std::unexpected(std::move(avail.error()));
        }
    }
    // read_exact joins the two bytes even when they come in separate reads. The block's data stays
    // unread for the caller.
    std::array<std::uint8_t, 2> len{};
    if (auto r = port_.read_exact(len); !r) {
        return std::unexpected(std::move(r.error()));
    }
    const auto length = static_cast<std::uint16_t>(len[0] | (len[1] << 8));
    return std::pair{length, enqs};
}

// Purging empties the operating system's queue but not this object's buffer, so the fill_buf that
// follows also hands over leftovers from earlier reads. The loop ends after a full read time-out
// of silence, which makes the time-out the expected way out and the shortest duration of a
// successful call.
Result<void> Spectrometer::clear_input() {
    for (;;) {
        if (verbose_) {
            auto waiting = port_.inner().bytes_to_read();
            if (!waiting) {
                return std::unexpected(std::move(waiting.error()));
            }
            fmt::print(out_, "  Cleared {:>6}\n", *waiting);
            std::fflush(out_);
        }
        if (auto r = port_.inner().purge_input(); !r) {
            return r;
        }
        std::size_t drained = 0;
        auto avail = port_.fill_buf();
        if (avail) {
            drained = avail->size();
            port_.consume(drained);
        } else if (!avail.error().is_timeout()) {
            return std::unexpected(std::move(avail.error()));
        }
        if (verbose_) {
            fmt::print(out_, "  Drained {:>6}\n", drained);
            std::fflush(out_);
        }
        if (drained == 0) {
            return {};
        }
    }
}

// The value stays in force for later reads until it is changed again, and the port derives its
// write and flush limits from it as well.
Result<void> Spectrometer::set_read_timeout(std::uint32_t millis) {
    return port_.inner().set_read_timeout(millis);
}

}  // namespace rask
