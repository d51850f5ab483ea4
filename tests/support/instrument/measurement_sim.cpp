/*
 * Answers the host's measuring commands with frames of computed samples, as handlers hooked into
 * the simulator's line protocol. A handler first takes the faults queued for its kind of reply,
 * then claims frame numbers from a running counter, puts acknowledgement or header bytes in front
 * and writes the result. Tests arm faults and triggers from their own thread while handlers run on
 * the simulator's serving thread, so that state and the frame counter sit behind mutex_. Calls
 * into the simulator are made without holding it. Sizes, timing and trigger mode are read from the
 * simulator's parameters at each use, so a changed parameter takes effect on the next command.
 */
#include "measurement_sim.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tarmel::testing {

namespace {

constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kBel = 0x07;

// Reads only the leading number, so "0 255" gives 0. Missing text, a leading blank, no number or a
// value out of range gives the fallback.
double number(const std::optional<std::string>& text, double fallback) {
    if (!text) {
        return fallback;
    }
    double v = fallback;
    const auto* first = text->data();
    const auto* last = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(first, last, v);
    return ec == std::errc() ? v : fallback;
}

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xff));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

}  // namespace

// The handlers capture this object, so it has to stay in place while the simulator serves, and the
// simulator has to outlive it because the destructor stops it.
MeasurementSim::MeasurementSim(InstrumentSim& sim, Options options) : sim_(sim), options_(options) {
    sim_.on_command("meas:dark",
                    [this](InstrumentSim::Reply& r, std::string_view) { on_meas_dark(r); });
    sim_.on_command("meas:cont:dark", [this](InstrumentSim::Reply& r, std::string_view args) {
        on_meas_cont_dark(r, args);
    });
    sim_.on_command("fetch:light",
                    [this](InstrumentSim::Reply& r, std::string_view) { on_fetch_light(r); });
    sim_.on_command("PARA:FUNC", [this](InstrumentSim::Reply& r, std::string_view args) {
        on_function(r, args);
    });
    sim_.on_command("RST", [this](InstrumentSim::Reply& r, std::string_view) { on_reset(r); });
}

// The order matters: once stop() returns, no handler can touch this object or start another
// unplugger_. Stopping also ends the wait inside unplug(), so the join cannot hang on it.
MeasurementSim::~MeasurementSim() {
    sim_.stop();
    if (unplugger_.joinable()) {
        unplugger_.join();
    }
}

// Call this before the host's first line: that is when the power-on state is taken, and a later
// RST would otherwise bring back the earlier values.
void MeasurementSim::use_sensor_class(InstrumentSim& sim, int sensor_class) {
    sim.set_param("PARA:SENS", std::to_string(sensor_class));
    if (sensor_class == 110) {
        // An area sensor: the host narrows it to 64 rows when it connects.
        sim.set_param("PARA:ROWCOUNT", "256");
        sim.set_param("PARA:ROWRAN", "0 255");
        sim.set_param("PARA:TINT", "10");
    }
}

void MeasurementSim::use_uncalibrated(InstrumentSim& sim) {
    sim.set_param("PARA:FIT0", "100");
    sim.set_param("PARA:FIT1", "0.5");
    for (const char* name : {"PARA:FIT2", "PARA:FIT3", "PARA:FIT4"}) {
        sim.set_param(name, "0");
    }
}

// Gives the samples that next_frames sends under the same index and pixel count, so a test can
// compute what the host should have received.
std::vector<std::uint16_t> MeasurementSim::frame(std::uint64_t frame_index, std::size_t pixels) {
    std::vector<std::uint16_t> samples(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        samples[i] = sample(frame_index, i);
    }
    return samples;
}

bool MeasurementSim::trigger_mode() const {
    return number(sim_.param("PARA:TRIG"), 0) == 1;
}

// Sends its ENQ at once and leaves the count set by fire_triggers untouched; outside trigger mode
// nothing is sent.
bool MeasurementSim::trigger() {
    if (!trigger_mode()) {
        return false;
    }
    sim_.send_raw(std::vector<std::uint8_t>{kEnq});
    return true;
}

// Replaces the remaining count rather than adding to it. With 3 in trigger mode, "PARA:FUNC 1" is
// answered with the first ENQ, the next two fetches each end with one, and the third fetch ends
// without.
void MeasurementSim::fire_triggers(std::size_t count) {
    std::lock_guard lock(mutex_);
    triggers_left_ = count;
}

// Outside trigger mode the count is kept, so triggers armed early wait until the mode is switched
// on.
bool MeasurementSim::take_trigger() {
    if (!trigger_mode()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (triggers_left_ == 0) {
        return false;
    }
    --triggers_left_;
    return true;
}

// Counts frames claimed by next_frames, which happens before they are written; a frame whose bytes
// were replaced or cut short by a fault counts too.
std::uint64_t MeasurementSim::frames_sent() const {
    std::lock_guard lock(mutex_);
    return frames_sent_;
}

void MeasurementSim::ack_bel_together(int times) {
    std::lock_guard lock(mutex_);
    ack_bel_together_left_ = times;
}

// Also clears the normal answers still owed from an earlier replace_single_after.
void MeasurementSim::replace_single(std::vector<std::uint8_t> answer, int times) {
    std::lock_guard lock(mutex_);
    faults_.single_answer = std::move(answer);
    single_answers_left_ = times;
    normal_singles_first_ = 0;
}

void MeasurementSim::replace_single_after(int normal, std::vector<std::uint8_t> answer, int times) {
    std::lock_guard lock(mutex_);
    faults_.single_answer = std::move(answer);
    single_answers_left_ = times;
    normal_singles_first_ = normal;
}

// Stays armed until the next single dark measurement takes it; other commands leave it in place,
// and a second call before then overwrites the value.
void MeasurementSim::block_byte_count(std::uint16_t count) {
    std::lock_guard lock(mutex_);
    faults_.block_count = count;
}

void MeasurementSim::length_header(std::uint16_t length) {
    std::lock_guard lock(mutex_);
    faults_.length_header = length;
}

void MeasurementSim::enqs_before_header(std::size_t count) {
    std::lock_guard lock(mutex_);
    faults_.enqs_before_header = count;
}

void MeasurementSim::unplug_in_frame(std::size_t frame_bytes) {
    std::lock_guard lock(mutex_);
    faults_.unplug_after = frame_bytes;
}

void MeasurementSim::stray_after_frame(std::uint8_t byte) {
    std::lock_guard lock(mutex_);
    faults_.stray_after_frame = byte;
}

// Moves out the faults that apply to this kind of reply and leaves the others armed. Taking them
// in one locked step gives the handler a fixed set, whatever a test arms meanwhile.
MeasurementSim::Faults MeasurementSim::take_faults(ReplyKind kind) {
    std::lock_guard lock(mutex_);
    Faults taken;
    // Taken for each kind of reply, so the unplug strikes the next measuring command, whichever it
    // is.
    taken.unplug_after = std::exchange(faults_.unplug_after, std::nullopt);
    switch (kind) {
        case ReplyKind::Single:
            if (ack_bel_together_left_ > 0) {
                --ack_bel_together_left_;
                taken.ack_bel_together = true;
            }
            // With normal = 2 and times = 1, the first two measurements count down the normal
            // answers, the third gets the replacement and the fourth is normal again. The answer
            // is copied, not moved, because it may serve several times.
            if (single_answers_left_ > 0 && normal_singles_first_ > 0) {
                --normal_singles_first_;
            } else if (single_answers_left_ > 0) {
                --single_answers_left_;
                taken.single_answer = faults_.single_answer;
            }
            taken.block_count = std::exchange(faults_.block_count, std::nullopt);
            break;
        case ReplyKind::Burst:
            break;
        case ReplyKind::Fetch:
            taken.length_header = std::exchange(faults_.length_header, std::nullopt);
            taken.enqs_before_header = std::exchange(faults_.enqs_before_header, 0);
            taken.stray_after_frame = std::exchange(faults_.stray_after_frame, std::nullopt);
            break;
    }
    return taken;
}

// A missing, unreadable or out-of-range value gives 0, which makes frames empty.
std::size_t MeasurementSim::pixels() const {
    const double p = number(sim_.param("PARA:PIXEL"), 0);
    return p > 0 && p < 65536 ? static_cast<std::size_t>(p) : 0;
}

std::chrono::nanoseconds MeasurementSim::measurement_time() const {
    const double tint_ms = number(sim_.param("PARA:TINT"), 0);
    const double aver = number(sim_.param("PARA:AVER"), 1);
    const double ms = (tint_ms + 2.5) * aver;
    // Written as a negation so that NaN also ends up as zero time.
    if (!(ms > 0) || !std::isfinite(ms)) {
        return std::chrono::nanoseconds(0);
    }
    // With TINT 10 and AVER 2 this is (10 + 2.5) * 2 = 25 ms, or 25,000,000 ns. The cap at 1e9 ms
    // keeps the result within 64 bits.
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(ms, 1e9) * 1e6));
}

// Scales instrument time to test time; anything below one nanosecond, such as a scale of 0,
// returns without sleeping.
void MeasurementSim::wait(std::chrono::nanoseconds instrument_time) const {
    const double scaled = static_cast<double>(instrument_time.count()) * options_.time_scale;
    if (scaled >= 1.0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<std::int64_t>(scaled)));
    }
}

std::vector<std::uint8_t> MeasurementSim::next_frames(std::uint64_t count) {
    const std::size_t n = pixels();
    std::uint64_t first = 0;
    {
        // The whole range is claimed under the lock and the samples are built outside it. With 5
        // frames already claimed, a count of 3 yields frames 5, 6 and 7 and leaves the counter at
        // 8.
        std::lock_guard lock(mutex_);
        first = frames_sent_;
        frames_sent_ += count;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * n * 2);
    // Built as whole samples, then laid out little-endian: fast enough that a burst's
    // preparation stays small beside its transfer.
    std::vector<std::uint16_t> frame_samples(n);
    for (std::uint64_t f = 0; f < count; ++f) {
        for (std::size_t i = 0; i < n; ++i) {
            frame_samples[i] = sample(first + f, i);
        }
        std::uint8_t* out = bytes.data() + f * n * 2;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, frame_samples.data(), n * 2);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                out[2 * i] = static_cast<std::uint8_t>(frame_samples[i] & 0xff);
                out[2 * i + 1] = static_cast<std::uint8_t>(frame_samples[i] >> 8);
            }
        }
    }
    return bytes;
}

void MeasurementSim::deliver(InstrumentSim::Reply& reply, std::vector<std::uint8_t> head,
                             const std::vector<std::uint8_t>& frames,
                             std::optional<std::size_t> unplug_after) {
    // The cut counts frame bytes only, and the head always goes out whole. A limit of 10 after a
    // three-byte BEL header puts 13 bytes on the line, while the header still announces the full
    // size. A limit beyond the frame sends all of it before unplugging.
    const std::size_t frame_part =
        unplug_after ? std::min(*unplug_after, frames.size()) : frames.size();
    head.insert(head.end(), frames.begin(),
                frames.begin() + static_cast<std::ptrdiff_t>(frame_part));
    reply.write(head);
    if (unplug_after) {
        // Assigning to a std::thread that is still joinable would terminate the process, so an
        // earlier one is joined first.
        if (unplugger_.joinable()) {
            unplugger_.join();
        }
        // unplug() waits until the port is closed, so it runs on its own thread and lets the
        // handler return to the serving loop.
        unplugger_ = std::thread([this] { sim_.unplug(); });
    }
}

void MeasurementSim::on_meas_dark(InstrumentSim::Reply& reply) {
    Faults faults = take_faults(ReplyKind::Single);
    // Claimed even when a replacement answer follows, so later frames keep the same numbering
    // either way.
    auto frame_bytes = next_frames(1);
    if (faults.single_answer) {
        reply.write(*faults.single_answer);
        return;
    }
    if (faults.block_count) {
        // Cuts the frame or pads it with 0x5A. The count below is taken from the new size, so
        // header and payload agree: 7 gives BEL, 07 00 and seven bytes.
        frame_bytes.resize(*faults.block_count, 0x5A);
    }
    std::vector<std::uint8_t> head{kAck};
    // In the merged case the ACK stays in head and leaves in the same write as the BEL block, with
    // no measurement time in between.
    if (!faults.ack_bel_together) {
        reply.write(head);
        head.clear();
        // A real measurement takes long enough for the host to read the ACK alone; without
        // this even a zero measurement time would merge the two into one read.
        sim_.wait_until_host_read(std::chrono::milliseconds(10'000));
        wait(measurement_time());
    }
    head.push_back(kBel);
    put_u16(head, static_cast<std::uint16_t>(frame_bytes.size()));
    deliver(reply, std::move(head), frame_bytes, faults.unplug_after);
}

void MeasurementSim::on_meas_cont_dark(InstrumentSim::Reply& reply, std::string_view args) {
    Faults faults = take_faults(ReplyKind::Burst);
    // "<interval ms> <count>"
    double interval_ms = 0;
    std::uint64_t count = 0;
    const auto blank = args.find(' ');
    const std::string_view interval_text = args.substr(0, blank);
    const std::string_view count_text =
        blank == std::string_view::npos ? std::string_view{} : args.substr(blank + 1);
    const auto [p1, e1] = std::from_chars(interval_text.data(),
                                          interval_text.data() + interval_text.size(), interval_ms);
    const auto [p2, e2] =
        std::from_chars(count_text.data(), count_text.data() + count_text.size(), count);
    // Without a blank the count text is empty and fails to parse, so a command with a missing
    // argument is refused with NAK.
    if (e1 != std::errc() || e2 != std::errc()) {
        reply.nak();
        return;
    }
    // The slower of the two sets the pace: with a measurement time of 12.5 ms, an interval of 5 ms
    // still gives a frame every 12.5 ms.
    const auto per_frame = std::max(
        measurement_time(),
        std::chrono::nanoseconds(static_cast<std::int64_t>(std::min(interval_ms, 1e9) * 1e6)));
    // An unplug also takes this path, because its byte limit may fall in a later frame and needs
    // the whole burst in one buffer.
    if (options_.time_scale * static_cast<double>(per_frame.count()) < 1.0 || faults.unplug_after) {
        // As fast as the line allows: the whole burst prepared, then sent in one piece.
        const auto burst = next_frames(count);
        reply.ack();
        deliver(reply, {}, burst, faults.unplug_after);
        return;
    }
    reply.ack();
    for (std::uint64_t f = 0; f < count; ++f) {
        wait(per_frame);
        // Frames follow each other with no header or separator, so the host has to split the
        // stream by frame size.
        reply.write(next_frames(1));
    }
}

void MeasurementSim::on_fetch_light(InstrumentSim::Reply& reply) {
    Faults faults = take_faults(ReplyKind::Fetch);
    auto frame_bytes = next_frames(1);
    std::vector<std::uint8_t> head(faults.enqs_before_header, kEnq);
    if (faults.length_header) {
        frame_bytes.resize(*faults.length_header, 0x5A);
    }
    // The length is fixed before the stray byte and the trigger's ENQ are appended, so the host
    // meets both as extra bytes after the announced frame.
    put_u16(head, static_cast<std::uint16_t>(frame_bytes.size()));
    if (faults.stray_after_frame) {
        frame_bytes.push_back(*faults.stray_after_frame);
    }
    if (take_trigger()) {
        frame_bytes.push_back(kEnq);
    }
    deliver(reply, std::move(head), frame_bytes, faults.unplug_after);
}

void MeasurementSim::on_function(InstrumentSim::Reply& reply, std::string_view args) {
    while (!args.empty() && args.back() == ' ') {
        args.remove_suffix(1);
    }
    // This handler replaces the default one that stores parameters, so it has to store the value
    // itself. Doing so before the ACK means a query sent after the ACK sees the new value.
    sim_.set_param("PARA:FUNC", std::string(args));
    std::vector<std::uint8_t> answer{kAck};
    // Trailing blanks are gone by now, so "1 " matches too. The comparison comes first so that
    // other functions do not use up a trigger; the ENQ then travels in the same write as the ACK.
    if (args == "1" && take_trigger()) {
        answer.push_back(kEnq);
    }
    reply.write(answer);
}

// Restores parameters only: the frame counter, armed faults and remaining triggers carry on across
// a reset.
void MeasurementSim::on_reset(InstrumentSim::Reply& reply) {
    sim_.restore_power_on();
    reply.ack();
}

}  // namespace tarmel::testing
