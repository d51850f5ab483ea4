#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "instrument_sim.h"

namespace tarmel::testing {

// The measuring side of the simulated instrument, installed on an InstrumentSim as command
// handlers: "meas:dark", "meas:cont:dark", "fetch:light" in trigger mode, "PARA:FUNC" (stored like
// any parameter) and "RST", which restores the power-on parameters.
//
// Frames are deterministic: sample i of the n-th frame the instrument sends is
// (n * 4096 + i) mod 65536, so tests can tell frames and their order apart. Waits follow the
// instrument's parameters, (PARA:TINT + 2.5 ms) x PARA:AVER per spectrum, multiplied by
// `time_scale` so that tests stay fast (0 answers at once).
class MeasurementSim {
  public:
    struct Options {
        double time_scale = 1.0;
    };

    MeasurementSim(InstrumentSim& sim, Options options);
    explicit MeasurementSim(InstrumentSim& sim) : MeasurementSim(sim, Options{}) {}
    // Stops the simulator's serving thread, whose handlers belong to this object.
    ~MeasurementSim();
    MeasurementSim(const MeasurementSim&) = delete;
    MeasurementSim& operator=(const MeasurementSim&) = delete;

    // Parameter presets: a sensor class (100 or 110) and the coefficients of an instrument that
    // was never calibrated (FIT0 100, FIT1 0.5, the others 0). Call before the host connects.
    static void use_sensor_class(InstrumentSim& sim, int sensor_class);
    static void use_uncalibrated(InstrumentSim& sim);

    static std::uint16_t sample(std::uint64_t frame, std::size_t index) {
        return static_cast<std::uint16_t>(frame * 4096 + index);
    }
    static std::vector<std::uint16_t> frame(std::uint64_t frame_index, std::size_t pixels);
    // Samples per frame: PARA:PIXEL as the instrument stands now.
    std::size_t pixels() const;

    // An external trigger: the ENQ notice, sent only while the trigger is switched on.
    bool trigger();
    bool trigger_mode() const;
    // Triggers that fire by themselves, as a source wired to the instrument would: the first
    // right behind the acknowledgement that switches to the trigger function (PARA:FUNC 1), each
    // further one right behind the frame of the one before.
    void fire_triggers(std::size_t count);
    // Frames sent so far; the next frame gets this index.
    std::uint64_t frames_sent() const;

    // Faults for the next reply (or replies) of their kind.
    // meas:dark: ACK, BEL and the block written in one piece, so they arrive in one read.
    void ack_bel_together(int times = 1);
    // meas:dark: `answer` (a NAK, a text line, stray bytes; nothing for silence) instead of ACK,
    // BEL and the block. The frame is used up all the same.
    void replace_single(std::vector<std::uint8_t> answer, int times = 1);
    // As `replace_single`, once `normal` further meas:dark have been answered normally: an
    // instrument that starts refusing in the middle of a run.
    void replace_single_after(int normal, std::vector<std::uint8_t> answer, int times);
    // meas:dark: a data block announcing `count` bytes (odd counts included), followed by as
    // many bytes.
    void block_byte_count(std::uint16_t count);
    // fetch:light: a length header of `length`, followed by as many bytes.
    void length_header(std::uint16_t length);
    // fetch:light: `count` ENQs between the fetch line and the length header.
    void enqs_before_header(std::size_t count);
    // The next meas:dark, meas:cont:dark or fetch:light answers normally until `frame_bytes`
    // bytes of frame data are out, then the cable is pulled.
    void unplug_in_frame(std::size_t frame_bytes);
    // fetch:light: `byte` right behind the frame, in the same write.
    void stray_after_frame(std::uint8_t byte);

  private:
    struct Faults {
        bool ack_bel_together = false;
        std::optional<std::vector<std::uint8_t>> single_answer;
        std::optional<std::uint16_t> block_count;
        std::optional<std::uint16_t> length_header;
        std::size_t enqs_before_header = 0;
        std::optional<std::size_t> unplug_after;
        std::optional<std::uint8_t> stray_after_frame;
    };
    // Which reply takes its faults: each kind leaves the faults of the others waiting.
    enum class ReplyKind { Single, Burst, Fetch };

    void on_meas_dark(InstrumentSim::Reply& reply);
    void on_meas_cont_dark(InstrumentSim::Reply& reply, std::string_view args);
    void on_fetch_light(InstrumentSim::Reply& reply);
    void on_function(InstrumentSim::Reply& reply, std::string_view args);
    void on_reset(InstrumentSim::Reply& reply);
    // Uses up one of the triggers that fire by themselves, while the trigger is switched on.
    bool take_trigger();

    std::chrono::nanoseconds measurement_time() const;
    void wait(std::chrono::nanoseconds instrument_time) const;
    // The little-endian bytes of the next `count` frames.
    std::vector<std::uint8_t> next_frames(std::uint64_t count);
    // Writes `head` then `frames`, cut off and unplugged when a fault asks for it.
    void deliver(InstrumentSim::Reply& reply, std::vector<std::uint8_t> head,
                 const std::vector<std::uint8_t>& frames, std::optional<std::size_t> unplug_after);
    Faults take_faults(ReplyKind kind);

    InstrumentSim& sim_;
    Options options_;
    mutable std::mutex mutex_;
    Faults faults_;
    int ack_bel_together_left_ = 0;
    int single_answers_left_ = 0;
    int normal_singles_first_ = 0;  // before the replaced answers begin
    std::size_t triggers_left_ = 0;
    std::uint64_t frames_sent_ = 0;
    // Pulls the cable from outside the simulator's thread, which is busy running the handler.
    std::thread unplugger_;
};

// A simulated instrument with its measuring side, ready for a host to open `sim.port_path()`.
// Its answers come at once unless `options` ask for the instrument's own timing.
struct MeasuringInstrument {
    explicit MeasuringInstrument(MeasurementSim::Options options = {.time_scale = 0.0})
        : meas(sim, options) {}

    InstrumentSim sim;
    MeasurementSim meas;
};

}  // namespace tarmel::testing
