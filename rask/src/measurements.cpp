/*
 * Runs measurements and returns their 16-bit samples. Single and burst measurements share a path:
 * settings give a measurement time, that gives a wait, the command goes out, and the read time-out
 * is changed for the wait and then put back. A triggered capture instead watches the line for ENQ
 * bytes and fetches one frame for each until a limit is reached. The default read time-out is
 * state shared through the Spectrometer, so failed waits restore it as well.
 */
#include "rask/measurements.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "rask/parameters.h"
#include "rask/serial.h"
#include "rask/timing.h"

namespace rask {

namespace {

// Little-endian 16-bit samples from raw bytes; a trailing odd byte is not a sample.
std::vector<std::uint16_t> samples_of(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The low byte comes first: 0x34 followed by 0x12 gives 0x1234.
        samples[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

Result<std::uint16_t> read_u16_le(Spectrometer& dev) {
    std::uint8_t b[2];
    if (auto r = dev.port().read_exact(b); !r) {
        return std::unexpected(std::move(r.error()));
    }
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

// Runs `body`; afterwards the read time-out goes back to its default whatever happened. The
// body's own error wins over a failure to restore it.
template <typename T, typename Body>
Result<T> with_default_timeout_after(Spectrometer& dev, Body&& body) {
    Result<T> result = body();
    auto restored = dev.set_read_timeout(kDefaultReadTimeoutMs);
    if (result && !restored) {
        return std::unexpected(std::move(restored.error()));
    }
    return result;
}

}  // namespace

Result<Duration> measurement_time(Spectrometer& dev) {
    auto aver = dev.p().aver().get_cached();
    if (!aver) {
        return std::unexpected(std::move(aver.error()));
    }
    auto tint = dev.p().tint().get_cached();
    if (!tint) {
        return std::unexpected(std::move(tint.error()));
    }
    auto m = timing::measurement_time(*tint, *aver);
    if (m && dev.verbose()) {
        fmt::print(dev.debug_err(), "Timeout: {}\n", timing::debug_text(*m));
        std::fflush(dev.debug_err());
    }
    return m;
}

Result<std::pair<Duration, Duration>> exposure_range(Spectrometer& dev) {
    auto sens = dev.p().sens().get_cached();
    if (!sens) {
        return std::unexpected(std::move(sens.error()));
    }
    // Only the lower bound differs between the two known classes. Another class is an error, so
    // callers never get a guessed range.
    switch (*sens) {
        case 100:
            return std::pair{Duration::from_micros(12), Duration::from_secs(65)};
        case 110:
            return std::pair{Duration::from_millis(10), Duration::from_secs(65)};
        default:
            return fail(
                fmt::format("Exposure time range is not known for sensor class ({}).", *sens));
    }
}

Result<std::vector<std::uint16_t>> meas_dark(Spectrometer& dev) {
    // The wait is worked out before the command is sent, so a failure up to that point leaves no
    // reply pending on the line.
    auto m = measurement_time(dev);
    if (!m) {
        return std::unexpected(std::move(m.error()));
    }
    auto wait = timing::single_wait(*m);
    if (!wait) {
        return std::unexpected(std::move(wait.error()));
    }
    if (auto r = dev.command_no_ack("meas:dark", ""); !r) {
        return std::unexpected(std::move(r.error()));
    }
    // The ACK is awaited under the time-out already in force; the longer wait below is meant for
    // the BEL alone.
    auto ack = dev.expect_ack();
    if (!ack) {
        return std::unexpected(std::move(ack.error()));
    }
    // After a short exposure the BEL may have come in the same read as the ACK; its block is
    // then this measurement and follows at once.
    if (*ack == Spectrometer::AckWith::Nothing) {
        if (auto r = dev.set_read_timeout(*wait); !r) {
            return std::unexpected(std::move(r.error()));
        }
        auto bell = with_default_timeout_after<void>(
            dev, [&] { return dev.expect_header(ReplyHeader::bel()); });
        if (!bell) {
            return std::unexpected(std::move(bell.error()));
        }
    }
    // The block starts with its length in bytes, not in samples: a count of 2048 yields 1024
    // samples. Being 16 bits wide, it limits the block to 65535 bytes.
    auto count = read_u16_le(dev);
    if (!count) {
        return std::unexpected(std::move(count.error()));
    }
    std::vector<std::uint8_t> block(*count);
    if (auto r = dev.port().read_exact(block); !r) {
        return std::unexpected(std::move(r.error()));
    }
    return samples_of(block);
}

Result<std::vector<std::uint16_t>> meas_cont_dark(Spectrometer& dev, Duration interval,
                                                  std::uint32_t count) {
    auto m = measurement_time(dev);
    if (!m) {
        return std::unexpected(std::move(m.error()));
    }
    auto pixel = dev.p().pixel().get_cached();
    if (!pixel) {
        return std::unexpected(std::move(pixel.error()));
    }
    auto wait = timing::burst_wait(*m, interval);
    if (!wait) {
        return std::unexpected(std::move(wait.error()));
    }
    // The whole burst lands in one list sized up front; a size this machine cannot hold is
    // refused before anything is sent.
    const std::uint64_t samples = std::uint64_t{*pixel} * count;
    // A sample takes two bytes, so staying within a quarter of the `size_t` range also keeps the
    // later `data.size() * 2` from wrapping.
    if (samples > std::numeric_limits<std::size_t>::max() / 4) {
        return fail(fmt::format("A burst of {} frames of {} samples does not fit in memory.", count,
                                *pixel));
    }
    std::vector<std::uint16_t> data;
    try {
        data.resize(static_cast<std::size_t>(samples));
    } catch (const std::bad_alloc&) {
        return fail(fmt::format("A burst of {} frames of {} samples does not fit in memory.", count,
                                *pixel));
    }
    if (auto r = dev.command("meas:cont:dark", timing::burst_arguments(interval, count)); !r) {
        return std::unexpected(std::move(r.error()));
    }
    if (auto r = dev.set_read_timeout(*wait); !r) {
        return std::unexpected(std::move(r.error()));
    }
    auto read = with_default_timeout_after<void>(dev, [&]() -> Result<void> {
        // Frames arrive back to back with no separator, straight into the samples' storage.
        auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
        // The length is in bytes: ten frames of 1024 samples are one read of 20480 bytes.
        return dev.port().read_exact({bytes, data.size() * 2});
    });
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    // The line carries the low byte first, so a little-endian machine already has the right values
    // in place. On a big-endian one the bytes 0x34 0x12 were stored as 0x3412, and the swap makes
    // that 0x1234.
    if constexpr (std::endian::native != std::endian::little) {
        for (auto& s : data) {
            s = static_cast<std::uint16_t>((s >> 8) | (s << 8));
        }
    }
    return data;
}

Result<std::pair<std::vector<std::uint16_t>, std::size_t>> fetch_frame(Spectrometer& dev,
                                                                       std::uint32_t pixels) {
    if (auto r = dev.command_no_ack("fetch:light", ""); !r) {
        return std::unexpected(std::move(r.error()));
    }
    auto header = dev.read_length_header();
    if (!header) {
        return std::unexpected(std::move(header.error()));
    }
    // `skipped` is handed on unchanged; `capture_trigged` adds it to its missed count.
    const auto [length, skipped] = *header;
    const std::uint64_t expected = std::uint64_t{pixels} * 2;
    // The header counts bytes, so 1024 pixels must announce 2048. On a mismatch the block stays
    // unread on the line; in a triggered capture the clean-up then clears the input.
    if (length != expected) {
        return fail(fmt::format(
            "fetch_frame(): The allocated space ({}) is different from the length header ({}).",
            expected, length));
    }
    std::vector<std::uint8_t> raw(length);
    if (auto r = dev.port().read_exact(raw); !r) {
        return std::unexpected(std::move(r.error()));
    }
    return std::pair{samples_of(raw), skipped};
}

Result<TriggeredCapture> capture_trigged(Spectrometer& dev, std::optional<Duration> time_limit,
                                         std::optional<std::uint64_t> count_limit) {
    if (!time_limit && !count_limit) {
        return fail("capture_trigged() must be limited by time or count, in order to ever return.");
    }
    // From here on the instrument may be in trigger mode, so every way out switches it off.
    auto capture = [&]() -> Result<TriggeredCapture> {
        if (auto r = dev.p().trig().set_no_ack(1); !r) {
            return std::unexpected(std::move(r.error()));
        }
        if (auto r = dev.expect_header(ReplyHeader::ack()); !r) {
            return std::unexpected(std::move(r.error()));
        }
        // Noted by hand, and only once the ACK has confirmed the change.
        dev.cache().trig = 1;
        if (auto r = dev.p().func().set(1); !r) {
            return std::unexpected(std::move(r.error()));
        }
        // This bounds how long one wait for a trigger can block, and so how soon the loop gets
        // back to checking its limits.
        if (auto r = dev.set_read_timeout(timing::capture_read_timeout(time_limit)); !r) {
            return std::unexpected(std::move(r.error()));
        }
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (time_limit) {
            // The clock starts after trigger mode is on, so switching it on does not use up the
            // caller's time. A steady clock keeps changes to the system time from moving the
            // deadline.
            auto d = timing::deadline_after(std::chrono::steady_clock::now(), *time_limit);
            if (!d) {
                return std::unexpected(std::move(d.error()));
            }
            deadline = *d;
        }
        auto pixel = dev.p().pixel().get_cached();
        if (!pixel) {
            return std::unexpected(std::move(pixel.error()));
        }
        TriggeredCapture result;
        for (;;) {
            // Both limits are checked before each wait, and the first one reached ends the
            // capture. A frame being fetched when the deadline passes is still completed and kept.
            // A count limit of 0 returns an empty capture without waiting for a trigger.
            if (deadline && std::chrono::steady_clock::now() >= *deadline) {
                break;
            }
            if (count_limit && result.frames.size() >= *count_limit) {
                break;
            }
            auto avail = dev.port().fill_buf();
            if (!avail) {
                // A time-out only means that no trigger came in this interval, so the loop goes
                // round to check the limits again.
                if (avail.error().is_timeout()) {
                    if (dev.verbose()) {
                        std::fputs("-", dev.debug_out());
                        std::fflush(dev.debug_out());
                    }
                    continue;
                }
                return std::unexpected(std::move(avail.error()));
            }
            const std::uint8_t byte = avail->front();
            // Takes a single byte; whatever else was buffered stays for the next read.
            dev.port().consume(1);
            // Stamped before the frame is fetched, so the transfer time does not shift the
            // arrival.
            const auto arrival = std::chrono::steady_clock::now();
            // Only ENQ announces a frame. Other bytes are shown in hex, even when not verbose, and
            // dropped.
            if (byte != kEnq) {
                fmt::print(dev.debug_err(), "<{:X}>", byte);
                std::fflush(dev.debug_err());
                continue;
            }
            auto frame = fetch_frame(dev, *pixel);
            if (!frame) {
                // A failed fetch ends the whole capture, and the frames gathered so far are not
                // returned.
                return std::unexpected(std::move(frame.error()));
            }
            result.frames.push_back({arrival, std::move(frame->first)});
            result.missed += frame->second;
        }
        return result;
    };
    Result<TriggeredCapture> result = capture();

    // Every step of the clean-up runs even when an earlier one fails, so that the trigger is
    // switched off whenever the line still works; the first error is reported.
    std::optional<Error> cleanup_error;
    auto note = [&](Result<void> r) {
        if (!r && !cleanup_error) {
            cleanup_error = std::move(r.error());
        }
    };
    // The time-out goes back first so that the next steps do not run under the capture's own.
    // Clearing comes last so that it also discards what arrived while the trigger was being
    // switched off.
    note(dev.set_read_timeout(kDefaultReadTimeoutMs));
    note(dev.p().trig().set_no_ack(0));
    note(dev.clear_input());
    // The capture's own error takes priority. A clean-up error replaces an otherwise good result,
    // because the instrument may not be back in its normal state.
    if (result && cleanup_error) {
        return std::unexpected(std::move(*cleanup_error));
    }
    return result;
}

}  // namespace rask
