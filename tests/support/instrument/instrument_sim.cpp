/*
 * Plays the instrument on the master end of a pseudo-terminal, so that host code can open the
 * slave path like a serial port. One thread collects bytes up to a CR, records the line and
 * answers it from a queued fault, a test's handler or the parameter table, while tests steer it
 * from their own threads. mutex_ guards the tables, flags and transcript; read_mutex_ and
 * write_mutex_ guard use of the master descriptor. Locks nest in the order registry_mutex,
 * write_mutex_, read_mutex_, mutex_, and a byte in the wake pipe makes the thread look at changed
 * flags.
 */
#include "instrument_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarmel::testing {
namespace {

// ASCII control bytes. Without a fault or handler, a setting is answered with ACK, an unknown line
// with NAK and a query with text ending in CR; ENQ and BEL are used here only to build faults.
constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kNak = 0x15;

// Names pass through this both when stored and when looked up, so "para:tint" and "PARA:TINT" are
// one entry. Only ASCII letters change, whatever the locale.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// The simulators of this process, so that a port can be traced to the one serving it. Held while
// a wait by port runs: a simulator leaves the list only after it has stopped, which ends any such
// wait at once.
std::mutex registry_mutex;
// Hold registry_mutex for as long as the returned reference is in use.
std::vector<const InstrumentSim*>& registry() {
    static std::vector<const InstrumentSim*> sims;
    return sims;
}

}  // namespace

// A Replace fault takes the place of all handling: after `*PARA:TINT 20` the host gets NAK and the
// stored value stays as it was.
InstrumentSim::Fault InstrumentSim::Fault::nak() {
    return {Kind::Replace, {kNak}};
}
// With no bytes to write, the host gets nothing at all and runs into its own time-out.
InstrumentSim::Fault InstrumentSim::Fault::silence() {
    return {Kind::Replace, {}};
}
InstrumentSim::Fault InstrumentSim::Fault::text(std::string_view text) {
    auto b = bytes_of(text);
    b.push_back(kCr);
    return {Kind::Replace, std::move(b)};
}
// These bytes go in front of the regular answer, and the line is still carried out.
InstrumentSim::Fault InstrumentSim::Fault::garbage(std::vector<std::uint8_t> bytes) {
    return {Kind::Before, std::move(bytes)};
}
InstrumentSim::Fault InstrumentSim::Fault::enqs(std::size_t count) {
    return {Kind::Before, std::vector<std::uint8_t>(count, kEnq)};
}
// The length follows BEL as 16 bits, low byte first: 300 bytes is 0x012C and starts 07 2C 01.
// Higher bits are dropped, so a payload may hold at most 65535 bytes.
InstrumentSim::Fault InstrumentSim::Fault::bel_block(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> b{kBel, static_cast<std::uint8_t>(payload.size() & 0xff),
                                static_cast<std::uint8_t>((payload.size() >> 8) & 0xff)};
    b.insert(b.end(), payload.begin(), payload.end());
    return {Kind::Before, std::move(b)};
}
InstrumentSim::Fault InstrumentSim::Fault::unplug(std::vector<std::uint8_t> bytes_first) {
    return {Kind::Unplug, std::move(bytes_first)};
}
// The block contains no CR, so a host looking for the end of the line never finds one. It is
// repeated until the simulator is stopped or unplugged.
InstrumentSim::Fault InstrumentSim::Fault::endless_text() {
    return {Kind::Endless, std::vector<std::uint8_t>(4096, 'A')};
}
InstrumentSim::Fault InstrumentSim::Fault::late(std::chrono::milliseconds pause) {
    return {Kind::Late, {}, pause};
}

// When a handler writes nothing, the bytes meant to go before its answer are still sent here.
InstrumentSim::Reply::~Reply() {
    if (!prefix_.empty()) {
        sim_.write_master(prefix_);
    }
}
void InstrumentSim::Reply::prefix(std::span<const std::uint8_t> bytes) {
    prefix_.insert(prefix_.end(), bytes.begin(), bytes.end());
}
// The waiting prefix and the answer leave in one call, so bytes from send_raw cannot get between
// them. Later writes of the same reply go out without the prefix.
void InstrumentSim::Reply::write(std::span<const std::uint8_t> bytes) {
    if (prefix_.empty()) {
        sim_.write_master(bytes);
        return;
    }
    prefix_.insert(prefix_.end(), bytes.begin(), bytes.end());
    sim_.write_master(prefix_);
    prefix_.clear();
}
void InstrumentSim::Reply::ack() {
    write(std::span<const std::uint8_t>(&kAck, 1));
}
void InstrumentSim::Reply::nak() {
    write(std::span<const std::uint8_t>(&kNak, 1));
}
void InstrumentSim::Reply::text(std::string_view text) {
    auto b = bytes_of(text);
    b.push_back(kCr);
    write(b);
}

const std::vector<std::pair<std::string, std::string>>& InstrumentSim::default_parameters() {
    // A 2048-pixel class-100 sensor with a wavelength polynomial spanning about 1.5 to 3.6 µm.
    static const std::vector<std::pair<std::string, std::string>> params = {
        {"PARA:TINT", "10"},      {"PARA:PIXRAN", "0 2047"}, {"PARA:PIXBIN", "1"},
        {"PARA:PIXEL", "2048"},   {"PARA:ROWCOUNT", "1"},    {"PARA:ROWRAN", "0 0"},
        {"PARA:DIRECT", "1"},     {"PARA:AVER", "1"},        {"PARA:OVSAMP", "1"},
        {"PARA:OFFS", "0"},       {"PARA:GAIN", "1"},        {"PARA:PDAG", "0"},
        {"PARA:ADCV", "2500"},    {"PARA:ADCR", "16"},       {"PARA:TRIG", "0"},
        {"PARA:TRSL", "0"},       {"PARA:FUNC", "2"},        {"PARA:FAST", "0"},
        {"PARA:PRESC", "0"},      {"PARA:FIT0", "1.5"},      {"PARA:FIT1", "0.001"},
        {"PARA:FIT2", "0"},       {"PARA:FIT3", "0"},        {"PARA:FIT4", "0"},
        {"PARA:SERN", "SIM0001"}, {"PARA:SPNUM", "SP-42"},   {"PARA:DEVNUM", "SIMULATOR"},
        {"PARA:SENS", "100"},
    };
    return params;
}

// Terminal, wake pipe and parameters are all in place before the thread starts, because run() uses
// them at once. The simulator joins the registry last, when it can already answer.
InstrumentSim::InstrumentSim() {
    for (const auto& [name, value] : default_parameters()) {
        params_[upper(name)] = value;
    }
    master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_fd_ < 0 || ::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0) {
        throw std::runtime_error(std::string("pseudo-terminal: ") + std::strerror(errno));
    }
    char name[128] = {};
    if (::ptsname_r(master_fd_, name, sizeof name) != 0) {
        throw std::runtime_error("ptsname failed");
    }
    slave_path_ = name;
    // Held open for the simulator's whole life: without any open slave, reads from the master
    // fail, and the host could not close the port and open it again.
    slave_fd_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_fd_ < 0) {
        throw std::runtime_error(std::string("open slave: ") + std::strerror(errno));
    }
    // Raw from the start, so nothing the instrument sends is echoed or translated before the
    // host configures the port itself.
    termios tio{};
    ::tcgetattr(slave_fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_fd_, TCSANOW, &tio);
    ::fcntl(master_fd_, F_SETFL, ::fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
    // Non-blocking at both ends: the reader drains until nothing is left, and a writer holding
    // mutex_ never waits on a full pipe. A wake byte lost that way does no harm, since earlier
    // ones are still there to wake the thread.
    if (::pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("pipe failed");
    }
    thread_ = std::thread([this] { run(); });
    std::lock_guard lock(registry_mutex);
    registry().push_back(this);
}

// Stopping comes first, because it ends a wait by port that holds registry_mutex; erasing first
// could block for that wait's whole time-out. The descriptors close once neither the thread nor
// such a wait can use them.
InstrumentSim::~InstrumentSim() {
    stop();
    {
        std::lock_guard lock(registry_mutex);
        std::erase(registry(), this);
    }
    close_master();
    ::close(slave_fd_);
    ::close(wake_pipe_[0]);
    ::close(wake_pipe_[1]);
}

// Values set before the first line arrives become part of the power-on state; later ones are
// undone by restore_power_on.
void InstrumentSim::set_param(std::string_view wire_name, std::string reply_text) {
    std::lock_guard lock(mutex_);
    params_[upper(wire_name)] = std::move(reply_text);
}

std::optional<std::string> InstrumentSim::param(std::string_view wire_name) const {
    std::lock_guard lock(mutex_);
    auto it = params_.find(upper(wire_name));
    if (it == params_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void InstrumentSim::remove_param(std::string_view wire_name) {
    std::lock_guard lock(mutex_);
    params_.erase(upper(wire_name));
}

// The snapshot is taken when the first line arrives, so before that there is nothing to restore
// and the call changes nothing.
void InstrumentSim::restore_power_on() {
    std::lock_guard lock(mutex_);
    if (power_on_) {
        params_ = *power_on_;
    }
}

// The handler takes over the whole command: the parameter table is neither changed nor used for
// the answer. Queries have a table of their own, so one name can have a handler for each.
void InstrumentSim::on_command(std::string_view name, Handler handler) {
    std::lock_guard lock(mutex_);
    commands_[upper(name)] = std::move(handler);
}

void InstrumentSim::on_query(std::string_view name, Handler handler) {
    std::lock_guard lock(mutex_);
    queries_[upper(name)] = std::move(handler);
}

// Faults are used up in the order given, one per line received, whatever the line says.
void InstrumentSim::inject(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void InstrumentSim::send_raw(std::span<const std::uint8_t> bytes) {
    write_master(bytes);
}

// Waits until the serving thread has closed the master. Handlers run on that thread, so one that
// called this would wait for itself. A second call returns at once.
void InstrumentSim::unplug() {
    std::unique_lock lock(mutex_);
    unplug_requested_ = true;
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wake_pipe_[1], &c, 1);
    changed_.wait(lock, [&] { return unplugged_ || stop_; });
}

// Nothing clears this flag again. Lines already taken are still answered, and what the host writes
// afterwards stays in the terminal's queue until that is full.
void InstrumentSim::stop_reading() {
    std::lock_guard lock(mutex_);
    deaf_ = true;
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wake_pipe_[1], &c, 1);
}

// The flag is set before the wake byte is written, so the woken thread is sure to see it. Calling
// this again is harmless, as the destructor does after a test has stopped the simulator itself.
void InstrumentSim::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    const char c = 0;
    [[maybe_unused]] auto n = ::write(wake_pipe_[1], &c, 1);
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool InstrumentSim::wait_until_host_read(std::chrono::milliseconds timeout) const {
    // The slave side kept open here shares its input queue with the host's descriptor. Bytes
    // written to the master reach that queue later, from a kernel worker that a loaded machine
    // may hold back for a long time, so an empty queue alone proves nothing. Polling the slave
    // first waits for that worker to hand over whatever is pending; only then does "nothing
    // readable" mean that the host has taken every byte.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + timeout;
    for (;;) {
        pollfd pfd{slave_fd_, POLLIN, 0};
        // Only looks, with no wait and no read: reading from the slave here would take bytes meant
        // for the host.
        const int r = ::poll(&pfd, 1, 0);
        if (r == 0 || (r > 0 && (pfd.revents & POLLIN) == 0)) {
            return true;
        }
        if (r < 0 && errno != EINTR) {
            return true;
        }
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// A line enters the transcript and sets answering_ under the same lock, so the count cannot be
// reached with the answer still unnoticed.
bool InstrumentSim::wait_for_answers(std::size_t lines, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return transcript_.size() >= lines && !answering_; });
}

// A stopped or deaf simulator counts as done, since no answer will come. So does a line begun
// without its CR once its bytes have been taken.
bool InstrumentSim::answered_all() const {
    std::lock_guard read(read_mutex_);
    {
        std::lock_guard lock(mutex_);
        if (stop_ || deaf_) {
            return true;
        }
        if (answering_) {
            return false;
        }
    }
    if (master_fd_ < 0) {
        return true;
    }
    // The serving thread cannot take bytes meanwhile, so what it has taken is answered and the
    // rest is still in the port. Polling first makes the kernel hand over whatever the host
    // wrote that is still on its way to the master side, as reading would.
    pollfd pfd{master_fd_, POLLIN, 0};
    int r = 0;
    do {
        r = ::poll(&pfd, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r == 0 || (r > 0 && (pfd.revents & POLLIN) == 0);
}

bool InstrumentSim::wait_until_answered(std::chrono::milliseconds timeout) const {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + timeout;
    while (!answered_all()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool InstrumentSim::serves(std::string_view port_path) const {
    // An unplugged simulator's terminal may already belong to a newer one.
    std::lock_guard read(read_mutex_);
    return master_fd_ >= 0 && slave_path_ == port_path;
}

// An empty result means that no simulator in this process serves the port, while false means that
// the time ran out.
std::optional<bool> InstrumentSim::wait_until_answered(std::string_view port_path,
                                                       std::chrono::milliseconds timeout) {
    std::lock_guard lock(registry_mutex);
    for (const InstrumentSim* sim : registry()) {
        if (sim->serves(port_path)) {
            return sim->wait_until_answered(timeout);
        }
    }
    return std::nullopt;
}

std::vector<std::string> InstrumentSim::transcript() const {
    std::lock_guard lock(mutex_);
    return transcript_;
}

// Whatever does not end in "?" counts, stray text and empty lines included: `*PARA:TINT 20` is
// kept, `*PARA:TINT?` is not.
std::vector<std::string> InstrumentSim::commands() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : transcript_) {
        if (!line.ends_with("?")) {
            out.push_back(line);
        }
    }
    return out;
}

// The waits that count lines start again from zero after this.
void InstrumentSim::clear_transcript() {
    std::lock_guard lock(mutex_);
    transcript_.clear();
}

bool InstrumentSim::wait_for_lines(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return transcript_.size() >= count; });
}

// The master does not block, so a write may take only part of the bytes; the loop sends the rest
// as room appears. One lock for the whole span keeps answers and send_raw from mixing.
void InstrumentSim::write_master(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(write_mutex_);
    std::size_t done = 0;
    while (done < bytes.size() && master_fd_ >= 0) {
        const ssize_t n = ::write(master_fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;  // the host side is gone; a real instrument would not notice either
        }
        pollfd pfd{master_fd_, POLLOUT, 0};
        if (::poll(&pfd, 1, 50) == 0) {
            // A host that reads nothing must not keep the simulator from stopping or unplugging.
            std::lock_guard state(mutex_);
            if (stop_ || unplug_requested_) {
                return;
            }
        }
    }
}

// Taking both locks makes sure that no read, write or poll is using the descriptor, whose number
// the system may hand out again once it is closed. Callers must hold neither of them, nor mutex_.
void InstrumentSim::close_master() {
    std::lock_guard lock(write_mutex_);
    std::lock_guard read(read_mutex_);
    if (master_fd_ >= 0) {
        ::close(master_fd_);
        master_fd_ = -1;
    }
}

void InstrumentSim::run() {
    // Keeps an unfinished line between reads: "*PARA:TI" followed by "NT?" and a CR is handled as
    // one line.
    std::string pending;
    std::uint8_t buf[4096];
    for (;;) {
        bool deaf = false;
        bool unplug = false;
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                return;
            }
            unplug = unplug_requested_ && !unplugged_;
            deaf = deaf_;
        }
        if (unplug) {
            // Not under mutex_: a writer waiting for room holds write_mutex_ and then takes it.
            close_master();
            std::lock_guard lock(mutex_);
            unplugged_ = true;
            changed_.notify_all();
        }
        pollfd pfds[2] = {{wake_pipe_[0], POLLIN, 0}, {master_fd_, POLLIN, 0}};
        // When the master is closed or the simulator is deaf, only the wake pipe is watched;
        // unread host bytes would otherwise end every poll at once and keep the loop spinning.
        const nfds_t count = master_fd_ >= 0 && !deaf ? 2 : 1;
        if (::poll(pfds, count, -1) < 0 && errno != EINTR) {
            return;
        }
        if ((pfds[0].revents & POLLIN) != 0) {
            char drain[16];
            while (::read(wake_pipe_[0], drain, sizeof drain) > 0) {
            }
        }
        if (count < 2 || (pfds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        ssize_t n = 0;
        int read_error = 0;
        {
            std::lock_guard read(read_mutex_);
            n = ::read(master_fd_, buf, sizeof buf);
            // Saved at once, because releasing the lock or any later call may change errno.
            read_error = errno;
            if (n > 0) {
                pending.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
                if (pending.find('\r') != std::string::npos) {
                    // Set while read_mutex_ is still held. Otherwise answered_all could find the
                    // port empty and answering_ still false, and report a line as answered that
                    // has only just been taken.
                    std::lock_guard lock(mutex_);
                    answering_ = true;
                }
            }
        }
        if (n <= 0) {
            if (n < 0 && (read_error == EAGAIN || read_error == EINTR)) {
                continue;
            }
            // The slave is held open by us, so this only happens on a real error: stop serving.
            close_master();
            continue;
        }
        for (auto cr = pending.find('\r'); cr != std::string::npos; cr = pending.find('\r')) {
            const std::string line = pending.substr(0, cr);
            pending.erase(0, cr + 1);
            handle_line(line);
            // Lines left behind by an unplug are never answered.
            const bool more = master_fd_ >= 0 && pending.find('\r') != std::string::npos;
            {
                std::lock_guard lock(mutex_);
                // Stays true between lines that came in one read. For "*A?", CR, "*B 1", CR, "*C"
                // it falls only after the second answer, and "*C" waits for its CR.
                answering_ = more;
                changed_.notify_all();
            }
            if (!more) {
                break;
            }
        }
    }
}

void InstrumentSim::handle_line(const std::string& line) {
    std::optional<Fault> fault;
    Handler handler;
    std::string args;
    std::string param_name;
    bool is_query = false;
    {
        std::lock_guard lock(mutex_);
        transcript_.push_back(line);
        // Copied before the first line can change a value, so later restores bring back what the
        // test had set up.
        if (!power_on_) {
            power_on_ = params_;
        }
        answering_ = true;
        changed_.notify_all();
        if (!faults_.empty()) {
            fault = std::move(faults_.front());
            faults_.pop_front();
        }
        if (!line.empty() && line[0] == '*') {
            std::string_view body(line);
            body.remove_prefix(1);
            if (!body.empty() && body.back() == '?') {
                is_query = true;
                param_name = upper(body.substr(0, body.size() - 1));
                if (auto it = queries_.find(param_name); it != queries_.end()) {
                    // Copied so that it can run without mutex_; a handler may then call set_param
                    // or param, which take that lock themselves.
                    handler = it->second;
                }
            } else {
                // Splits at the first blank only: `*PARA:PIXRAN 0 1023` gives the name PARA:PIXRAN
                // and the arguments "0 1023". Without a blank the whole body is the name and the
                // arguments are empty.
                const auto blank = body.find(' ');
                param_name = upper(body.substr(0, blank));
                args = blank == std::string_view::npos ? "" : std::string(body.substr(blank + 1));
                if (auto it = commands_.find(param_name); it != commands_.end()) {
                    handler = it->second;
                }
            }
        }
    }
    // Made after mutex_ is released, because its writes, the one in the destructor included, may
    // take that lock.
    Reply reply(*this);
    if (fault && fault->kind == Fault::Kind::Late) {
        // Nothing cuts this pause short, so stop() has to wait it out. The line is then handled as
        // if there had been no fault.
        std::this_thread::sleep_for(fault->pause);
        fault.reset();
    }
    if (fault) {
        if (fault->kind == Fault::Kind::Before) {
            reply.prefix(fault->bytes);
        } else {
            reply.write(fault->bytes);
        }
        if (fault->kind == Fault::Kind::Unplug) {
            close_master();
            std::lock_guard lock(mutex_);
            unplugged_ = true;
            changed_.notify_all();
            return;
        }
        if (fault->kind == Fault::Kind::Replace) {
            return;
        }
        if (fault->kind == Fault::Kind::Endless) {
            for (;;) {
                {
                    std::lock_guard lock(mutex_);
                    // Checked before every block, because this loop keeps the thread from
                    // returning to run(), where a stop or unplug is otherwise noticed.
                    if (stop_ || unplug_requested_ || master_fd_ < 0) {
                        return;
                    }
                }
                reply.write(fault->bytes);
            }
        }
    }
    if (handler) {
        handler(reply, args);
        return;
    }
    std::string answer;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        auto it = params_.find(param_name);
        // The name is empty for a line without a leading star, which therefore ends in NAK.
        if (!param_name.empty() && it != params_.end()) {
            known = true;
            if (is_query) {
                answer = it->second;
            } else {
                // Trailing blanks belong to the line format, not to the value.
                while (!args.empty() && args.back() == ' ') {
                    args.pop_back();
                }
                // Only known names can be set, and the text is kept unchecked: `*PARA:TINT abc` is
                // acknowledged and the next query returns "abc".
                it->second = args;
            }
        }
    }
    if (!known) {
        reply.nak();  // unknown command, stray text or an empty line
    } else if (is_query) {
        reply.text(answer);
    } else {
        reply.ack();
    }
}

}  // namespace tarmel::testing
