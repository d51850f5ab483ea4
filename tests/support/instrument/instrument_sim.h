#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tarmel::testing {

// The instrument's side of the serial protocol, served on the master side of a pseudo-terminal
// by a background thread. The host under test opens `port_path()` like a real serial port.
//
// Lines are "*NAME args\r" (commands, answered with ACK) and "*NAME?\r" (queries, answered with
// text and CR). Parameters answer queries with their stored text and take the arguments of a
// command as their new text. Handlers registered for a name replace that default, which is how
// measurements are added. Faults queued with `inject` replace or precede the answer to the next
// line. Every received line is kept, without its CR, in the transcript. The parameters as they
// stand when the first line arrives are the instrument's power-on state: a test sets the
// instrument up before the host opens it.
class InstrumentSim {
  public:
    // What the instrument does with the next line instead of (or before) its normal answer.
    struct Fault {
        enum class Kind {
            Replace,  // send `bytes` instead of the answer; the line has no other effect
            Before,   // send `bytes`, then answer normally
            Unplug,   // send `bytes`, then close the master side
            Endless,  // send `bytes` over and over until the simulator stops or is unplugged
            Late,     // answer normally once `pause` has passed
        };
        Kind kind;
        std::vector<std::uint8_t> bytes;
        std::chrono::milliseconds pause{0};

        static Fault nak();
        static Fault silence();
        // Text plus CR where an ACK belongs.
        static Fault text(std::string_view text);
        static Fault garbage(std::vector<std::uint8_t> bytes);
        static Fault enqs(std::size_t count);
        // BEL, a 16-bit little-endian count and the payload, as an unsolicited data block.
        static Fault bel_block(std::span<const std::uint8_t> payload);
        static Fault unplug(std::vector<std::uint8_t> bytes_first = {});
        // Printable text that never reaches its CR.
        static Fault endless_text();
        // The normal answer, held back as by an instrument (or a simulator's thread) that is
        // busy elsewhere for a while.
        static Fault late(std::chrono::milliseconds pause);
    };

    // Given to handlers: the way to answer the host.
    class Reply {
      public:
        explicit Reply(InstrumentSim& sim) : sim_(sim) {}
        ~Reply();
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;
        // Bytes sent with the next write, in the same piece, as a real instrument's single
        // transmission would arrive.
        void prefix(std::span<const std::uint8_t> bytes);
        void write(std::span<const std::uint8_t> bytes);
        void ack();
        void nak();
        // The text followed by CR.
        void text(std::string_view text);
        InstrumentSim& sim() { return sim_; }

      private:
        InstrumentSim& sim_;
        std::vector<std::uint8_t> prefix_;
    };

    // `args` is everything after the first blank of a command line; empty for queries.
    using Handler = std::function<void(Reply&, std::string_view args)>;

    InstrumentSim();
    // Stops serving first (see `stop`).
    ~InstrumentSim();
    InstrumentSim(const InstrumentSim&) = delete;
    InstrumentSim& operator=(const InstrumentSim&) = delete;

    const std::string& port_path() const { return slave_path_; }

    // The 28 parameters and the text each answers with until a test or the host changes it.
    static const std::vector<std::pair<std::string, std::string>>& default_parameters();
    void set_param(std::string_view wire_name, std::string reply_text);
    std::optional<std::string> param(std::string_view wire_name) const;
    void remove_param(std::string_view wire_name);
    // Puts every parameter back as it stood when the host sent its first line, as the
    // instrument's reset does; before that line, nothing changes.
    void restore_power_on();

    // Names are matched without regard to letter case.
    void on_command(std::string_view name, Handler handler);
    void on_query(std::string_view name, Handler handler);

    void inject(Fault fault);
    // Sends bytes at once, unasked.
    void send_raw(std::span<const std::uint8_t> bytes);
    // Closes the master side, as pulling the instrument's cable would; waits until it is closed
    // (or the simulator has stopped).
    void unplug();
    // Stops taking the host's bytes, as a hung instrument would: what the host writes piles up
    // until its writes find no room.
    void stop_reading();
    // Ends the serving thread, waiting for a handler that is running; no line is answered after.
    // Whoever owns the state that handlers use calls it before that state goes away.
    void stop();

    // Waits until the host has read every byte sent to it so far, so that the next bytes cannot
    // arrive in the same read; false when the host has not read them within `timeout`.
    bool wait_until_host_read(std::chrono::milliseconds timeout) const;

    // Waits until at least `lines` lines have been received and the answer to every received
    // line has been written in full, so that bytes sent now follow those answers on the line;
    // false on time-out.
    bool wait_for_answers(std::size_t lines, std::chrono::milliseconds timeout) const;

    // Waits until every line the host has written so far has been taken from the port and
    // answered in full (a partial line waits for its CR, unanswered). A simulator that has
    // stopped, stopped reading or been unplugged answers nothing more, so it has answered all it
    // will. False on time-out.
    bool wait_until_answered(std::chrono::milliseconds timeout) const;
    // The same for the simulator of this process that serves `port_path`; nothing when none
    // does (the port may be another process's simulator, or no simulator at all).
    static std::optional<bool> wait_until_answered(std::string_view port_path,
                                                   std::chrono::milliseconds timeout);

    std::vector<std::string> transcript() const;
    // The transcript without the queries (lines ending in "?").
    std::vector<std::string> commands() const;
    void clear_transcript();
    // Waits until at least `count` lines have been received; false on time-out.
    bool wait_for_lines(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    void run();
    void handle_line(const std::string& line);
    void write_master(std::span<const std::uint8_t> bytes);
    void close_master();
    // Whether every line the host has written so far has been answered, at this moment.
    bool answered_all() const;
    bool serves(std::string_view port_path) const;

    std::string slave_path_;
    int master_fd_ = -1;
    int slave_fd_ = -1;  // held so the master sees no hang-up while the host has the port closed
    int wake_pipe_[2] = {-1, -1};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, std::string> params_;
    std::optional<std::map<std::string, std::string>> power_on_;  // taken at the first line
    std::map<std::string, Handler> commands_;
    std::map<std::string, Handler> queries_;
    std::deque<Fault> faults_;
    std::vector<std::string> transcript_;
    bool stop_ = false;
    bool unplug_requested_ = false;
    bool unplugged_ = false;
    bool deaf_ = false;
    // Lines taken from the port whose answers are not all written yet. Set together with the
    // read that takes them, under read_mutex_, so that a line is always either still in the
    // port or counted here.
    bool answering_ = false;

    std::mutex write_mutex_;
    // Held while the serving thread takes bytes from the master side, and while the master side
    // is closed; taken before mutex_, and after write_mutex_.
    mutable std::mutex read_mutex_;
    std::thread thread_;
};

}  // namespace tarmel::testing
