/*
 * Runs the program under test on a pseudo-terminal and plays the terminal's side of it. The
 * constructor opens the descriptors, records the terminal's settings and forks; after that nothing
 * happens in the background. Output is collected, cursor position requests are answered, endless
 * input is fed and the program's end is noticed in pumpOnce, which the waiting methods call in a
 * loop, so a test that stops waiting also stops the terminal. The free functions at the end take
 * the collected output apart into control sequences and plain text.
 */
#include "tests/support/pty_driver.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrelo::support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The path goes to execve as it is, with no search through PATH.
constexpr const char* program = VANTRELO_PROGRAM;
// A cross build's programs run as EMULATOR … PROGRAM.
#ifdef VANTRELO_EMULATOR
const char* const emulatorWords[] = {VANTRELO_EMULATOR};
#else
// An array cannot be empty, so one null pointer stands for no emulator; start() leaves it out of
// the arguments.
const char* const emulatorWords[] = {nullptr};
#endif

constexpr std::string_view positionRequest = "\x1b[6n";
// A program finds the screen's size by moving far beyond the corner and asking where the cursor
// stopped. Just these bytes, directly before a request, count as that question in pumpOnce.
constexpr std::string_view cornerMove = "\x1b[999;999H";
// How often a wait looks at the program: the resolution of endTime().
constexpr Milliseconds pollRound{2};
// Between the bytes of a reply sent one at a time.
constexpr Milliseconds byteGap{4};

// Never negative, since the result is used as a wait. The cast cuts fractions, so 0.4 ms left
// gives 0 and the caller's loop goes round without sleeping.
Milliseconds leftUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : Milliseconds{0};
}

// The flags are read first so that the other status flags stay as they are.
void setNonBlocking(int descriptor) { ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK); }

// With the introducer ESC [ and row 5, column 12 this gives ESC [ 5 ; 12 R, the form of a cursor
// position report.
std::string reply(const char* introducer, int row, int column) {
    return introducer + std::to_string(row) + ";" + std::to_string(column) + "R";
}

struct FlagName {
    tcflag_t flag;
    const char* name;
};

constexpr FlagName inputFlags[] = {{IGNBRK, "IGNBRK"}, {BRKINT, "BRKINT"}, {PARMRK, "PARMRK"}, {ISTRIP, "ISTRIP"},
                                   {INLCR, "INLCR"},   {IGNCR, "IGNCR"},   {ICRNL, "ICRNL"},   {IXON, "IXON"},
                                   {IXOFF, "IXOFF"},   {IXANY, "IXANY"},   {IUTF8, "IUTF8"}};
constexpr FlagName outputFlags[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}};
constexpr FlagName localFlags[] = {{ISIG, "ISIG"},       {ICANON, "ICANON"}, {ECHO, "ECHO"},     {ECHOE, "ECHOE"},
                                   {ECHOK, "ECHOK"},     {ECHONL, "ECHONL"}, {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"},
                                   {ECHOCTL, "ECHOCTL"}, {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"}};

// Writes nothing when the fields agree. Otherwise both values are given in hexadecimal, then the
// named flags that differ, in the table's order: local flags that gained ISIG and lost ECHO end in
// " +ISIG -ECHO". A differing bit that the table does not name shows in the hexadecimal values
// alone.
template <std::size_t n>
void compareFlags(const char* field, tcflag_t expected, tcflag_t found, const FlagName (&names)[n],
                  std::ostringstream& text) {
    if (expected == found) return;
    text << field << ": expected 0x" << std::hex << expected << ", found 0x" << found << std::dec;
    for (const FlagName& name : names) {
        if ((expected & name.flag) != (found & name.flag)) {
            text << ((found & name.flag) != 0 ? " +" : " -") << name.name;
        }
    }
    text << "\n";
}

}  // namespace

PositionReply PositionReply::at(int row, int column, Milliseconds delay) {
    return {reply("\x1b[", row, column), delay};
}

// The byte 0x9B is the one-byte form of ESC [, so the report starts with a byte above 0x7F.
PositionReply PositionReply::eightBitAt(int row, int column) { return {reply("\x9b", row, column), Milliseconds{0}}; }

void PrintTo(const ProgramEnd& end, std::ostream* out) {
    if (end.killed) {
        *out << "killed by signal " << end.number;
    } else {
        *out << "exit status " << end.number;
    }
}

// An empty result means that the settings are equal, so a test can compare it with "" and have the
// differences in its failure message.
std::string settingsDifference(const termios& expected, const termios& found) {
    std::ostringstream text;
    compareFlags("c_iflag", expected.c_iflag, found.c_iflag, inputFlags, text);
    compareFlags("c_oflag", expected.c_oflag, found.c_oflag, outputFlags, text);
    compareFlags("c_cflag", expected.c_cflag, found.c_cflag, outputFlags, text);
    compareFlags("c_lflag", expected.c_lflag, found.c_lflag, localFlags, text);
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (expected.c_cc[i] != found.c_cc[i]) {
            // The braces turn the character code into an int; streamed as it is, it would come out
            // as a raw control character.
            text << "c_cc[" << i << "]: expected " << int{expected.c_cc[i]} << ", found " << int{found.c_cc[i]} << "\n";
        }
    }
    if (cfgetispeed(&expected) != cfgetispeed(&found) || cfgetospeed(&expected) != cfgetospeed(&found)) {
        text << "speeds differ\n";
    }
    return text.str();
}

PtyDriver::PtyDriver(PtyOptions options) : options_(std::move(options)) {
    ::signal(SIGPIPE, SIG_IGN);  // a pipe to a program that has ended: EPIPE, not the end of the test
    start();
}

PtyDriver::~PtyDriver() {
    // Once reap() has collected the program, its process number may belong to another process, so
    // it is killed and waited for only while end_ is empty.
    if (child_ > 0 && !end_) {
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (const int descriptor : {master_, slave_, inputPipe_, fullErrorPipe_}) {
        if (descriptor >= 0) ::close(descriptor);
    }
    // With one terminal the screen descriptors are copies of master_ and slave_ and are closed by
    // the loop above; a second close could hit a descriptor opened since.
    if (screenMaster_ != master_ && screenMaster_ >= 0) ::close(screenMaster_);
    if (screenSlave_ != slave_) ::close(screenSlave_);
}

void PtyDriver::start() {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.columns);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    // With one terminal, input and screen are the same pty. With two, the openpty below replaces
    // these copies, and master_ and slave_ remain the input side.
    screenMaster_ = master_;
    screenSlave_ = slave_;
    const bool twoTerminals = options_.input == PtyOptions::Input::otherTerminal ||
                              options_.input == PtyOptions::Input::pipeBesideOtherTerminal;
    if (twoTerminals && ::openpty(&screenMaster_, &screenSlave_, nullptr, nullptr, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Close-on-exec keeps the driver's ends out of the program. The copies that dup2 makes in the
    // child do not inherit the flag, so standard input, output and error survive the exec.
    for (const int descriptor : {master_, slave_, screenMaster_, screenSlave_})
        ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    // Only the master ends are made non-blocking. The slave shares its status flags with the
    // program's standard input, so a change there would be visible to the program.
    setNonBlocking(master_);
    setNonBlocking(screenMaster_);
    if (options_.settings) {
        termios changed{};
        if (::tcgetattr(slave_, &changed) != 0) throw std::runtime_error("tcgetattr failed");
        options_.settings(changed);
        if (::tcsetattr(slave_, TCSANOW, &changed) != 0) throw std::runtime_error("tcsetattr failed");
    }
    // Taken after options_.settings has made its changes and before the program runs, so this is
    // the state the program finds.
    if (::tcgetattr(slave_, &before_) != 0) throw std::runtime_error("tcgetattr failed");
    statusFlagsBefore_ = ::fcntl(slave_, F_GETFL);
    // The keys enter the terminal's input queue before the fork, under the settings just made, so
    // the program finds them waiting.
    if (!options_.typedBeforeStart.empty() && !writeAll(master_, options_.typedBeforeStart, defaultTimeout)) {
        throw std::runtime_error("the pty did not take the keys typed ahead");
    }

    int pipeEnds[2] = {-1, -1};
    if (options_.input == PtyOptions::Input::pipe || options_.input == PtyOptions::Input::nonBlockingPipe ||
        options_.input == PtyOptions::Input::pipeBesideOtherTerminal) {
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // The flag belongs to the open pipe, not to the descriptor number, so the program gets a
        // non-blocking standard input through dup2.
        if (options_.input == PtyOptions::Input::nonBlockingPipe) setNonBlocking(pipeEnds[0]);
        // A program that does not read must not block the driver: a full pipe gives EAGAIN, and
        // the writers try again in a later round.
        setNonBlocking(pipeEnds[1]);
        inputPipe_ = pipeEnds[1];
    }

    int errorEnds[2] = {-1, -1};
    if (options_.standardErrorFull) {
        if (::pipe2(errorEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        setNonBlocking(errorEnds[1]);
        // A non-blocking pipe write of at most PIPE_BUF bytes is taken whole or not at all, so
        // 4096-byte blocks may leave a smaller room, which the single bytes then fill.
        const std::string filling(4096, 'x');
        while (::write(errorEnds[1], filling.data(), filling.size()) > 0) {
        }
        while (::write(errorEnds[1], filling.data(), 1) > 0) {  // the last bytes of room
        }
        ::fcntl(errorEnds[1], F_SETFL, ::fcntl(errorEnds[1], F_GETFL) & ~O_NONBLOCK);
        // The read end stays open and unread: a write by the program then blocks, where with no
        // reader it would fail with EPIPE.
        fullErrorPipe_ = errorEnds[0];
    }
    int outputFile = -1;
    if (!options_.standardOutputFile.empty()) {
        outputFile = ::open(options_.standardOutputFile.c_str(), O_WRONLY | O_CLOEXEC);
        if (outputFile < 0) throw std::runtime_error("cannot open " + options_.standardOutputFile);
    }

    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls.
    std::vector<std::string> environment = options_.environment;
    // These pointers lead into the strings of environment, which must stay unchanged until the
    // exec. The list is the program's whole environment; nothing is added from the test's own.
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const char* word : emulatorWords) {
        if (word != nullptr) argv.push_back(const_cast<char*>(word));
    }
    argv.push_back(const_cast<char*>(program));
    argv.push_back(nullptr);
    const int standardInput = pipeEnds[0] >= 0 ? pipeEnds[0] : slave_;
    const int standardOutput = screenSlave_;
    const bool controlling = options_.controllingTerminal;
    // The terminal that becomes the controlling one receives the break key's signal and the
    // hang-up for the program's session, so it can be the input's or the screen's.
    const int controlled = options_.screenControlling ? screenSlave_ : slave_;
    const std::vector<int> ignored = options_.ignoredSignals;
    const rlimit descriptors{static_cast<rlim_t>(options_.descriptorLimit), static_cast<rlim_t>(options_.descriptorLimit)};
    std::string slaveName;
    // The name is looked up here because ttyname is not async-signal-safe and so may not be called
    // in the child.
    if (options_.standardOutputReadOnly) {
        const char* name = ::ttyname(screenSlave_);
        if (name == nullptr) throw std::runtime_error("ttyname failed");
        slaveName = name;
    }

    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
        ::setsid();
        // A session made by setsid has no controlling terminal, and without this call it stays so,
        // as the program's own descriptors are inherited and not opened.
        if (controlling) ::ioctl(controlled, TIOCSCTTY, 0);
        ::dup2(standardInput, STDIN_FILENO);
        ::dup2(outputFile >= 0 ? outputFile : standardOutput, STDOUT_FILENO);
        ::dup2(errorEnds[1] >= 0 ? errorEnds[1] : standardOutput, STDERR_FILENO);
        // Opening the terminal anew gives a separate open file with its own access mode; a copy of
        // the slave would stay writable. It replaces the standard output set above.
        if (!slaveName.empty()) {
            const int readOnly = ::open(slaveName.c_str(), O_RDONLY | O_NOCTTY);
            ::dup2(readOnly, STDOUT_FILENO);
            ::close(readOnly);
        }
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = SIG_DFL;
        // Ignored signals stay ignored across execve, so without this the program would inherit
        // the SIGPIPE setting from the constructor. The calls for SIGKILL and SIGSTOP fail and
        // change nothing.
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &action, nullptr);
        action.sa_handler = SIG_IGN;
        for (const int s : ignored) ::sigaction(s, &action, nullptr);
        // The signal mask also passes through execve; a signal blocked in the test would otherwise
        // stay blocked in the program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};  // the signals that dump core leave no files behind
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (descriptors.rlim_cur > 0) ::setrlimit(RLIMIT_NOFILE, &descriptors);
        ::execve(argv.front(), argv.data(), envp.data());
        ::_exit(127);
    }
    // The driver must not hold the program's ends: with the read end still open here, writing to a
    // program that has ended would fill the pipe instead of failing with EPIPE.
    if (pipeEnds[0] >= 0) ::close(pipeEnds[0]);
    if (errorEnds[1] >= 0) ::close(errorEnds[1]);
    if (outputFile >= 0) ::close(outputFile);
}

// Does not wait. The end is recorded once, and endTime_ is the moment it was noticed, so it can
// lie a poll round after the real end. The guard on child_ matters, as waitpid takes 0 and -1 to
// mean other children than this one.
void PtyDriver::reap() {
    if (end_ || child_ <= 0) return;
    int status = 0;
    if (::waitpid(child_, &status, WNOHANG) != child_) return;
    endTime_ = Clock::now();
    end_ = WIFSIGNALED(status) ? ProgramEnd::killedBy(WTERMSIG(status)) : ProgramEnd::exited(WEXITSTATUS(status));
}

// One round: wait briefly, collect output, queue replies to the requests found in it, feed the
// pipe, send what is due, look for the program's end. The wait is cut to the next reply's due time
// and to pollRound, so callers may pass the whole time they have left.
void PtyDriver::pumpOnce(Milliseconds wait) {
    const auto now = Clock::now();
    for (const auto& due : repliesDue_) {
        wait = std::min(wait, std::chrono::duration_cast<Milliseconds>(due.due - now));
    }
    wait = std::clamp(wait, Milliseconds{0}, pollRound);

    pollfd watched[2];
    nfds_t count = 0;
    // While stalled_ is set the output stays in the pty, which fills up until the program's writes
    // block.
    const bool reading = screenMaster_ >= 0 && !stalled_;
    const bool feeding = inputPipe_ >= 0 && !feedChunk_.empty();
    if (reading) watched[count++] = {screenMaster_, POLLIN, 0};
    if (feeding) watched[count++] = {inputPipe_, POLLOUT, 0};
    if (count > 0) {
        ::poll(watched, count, static_cast<int>(wait.count()));
    } else if (wait.count() > 0) {
        ::usleep(static_cast<useconds_t>(wait.count() * 1000));
    }

    if (reading) {
        char buffer[65536];
        for (ssize_t got; (got = ::read(screenMaster_, buffer, sizeof buffer)) > 0;) {
            output_.append(buffer, static_cast<std::size_t>(got));
        }
        // Requests are searched for in the collected output, not in the single reads, so one that
        // is split between two reads is still found. Each is counted in requests_, whether or not
        // it gets a reply.
        for (std::size_t at; (at = output_.find(positionRequest, scannedForRequests_)) != std::string::npos;) {
            ++requests_;
            scannedForRequests_ = at + positionRequest.size();
            // Where a corner is set, a request right after the corner move is answered with the
            // screen's size; other requests get the configured reply, or none if it has no bytes.
            const bool afterCornerMove = options_.corner && at >= cornerMove.size() &&
                                         output_.compare(at - cornerMove.size(), cornerMove.size(), cornerMove) == 0;
            if (afterCornerMove) {
                repliesDue_.push_back({Clock::now() + options_.reply.delay,
                                       reply("\x1b[", options_.corner->rows, options_.corner->columns),
                                       options_.reply.byteByByte});
            } else if (options_.reply.bytes) {
                repliesDue_.push_back(
                    {Clock::now() + options_.reply.delay, *options_.reply.bytes, options_.reply.byteByByte});
            }
        }
        // The last three bytes are searched again next time, as they may begin a four-byte
        // request: of 100 bytes, the search resumes at 97. The maximum keeps it from going back
        // into a request already counted.
        scannedForRequests_ =
            std::max(scannedForRequests_, output_.size() - std::min(output_.size(), positionRequest.size() - 1));
    }
    if (feeding) {
        const std::string_view rest = std::string_view(feedChunk_).substr(feedOffset_);
        const ssize_t written = ::write(inputPipe_, rest.data(), rest.size());
        if (written > 0) {
            // The offset wraps to the chunk's start, which makes the input endless: of the two
            // bytes x and CR, one taken leaves the offset at 1, the next one brings it back to 0.
            feedOffset_ = (feedOffset_ + static_cast<std::size_t>(written)) % feedChunk_.size();
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
            feedChunk_.clear();  // the program has closed its end
        }
    }
    // Replies that are due, in the order of their requests, on the input of
    // the terminal asked.
    while (!repliesDue_.empty() && repliesDue_.front().due <= Clock::now() && screenMaster_ >= 0) {
        DueReply& due = repliesDue_.front();
        const std::string& bytes = due.bytes;
        if (due.byteByByte) {
            // When the terminal takes no byte now, the reply stays at the front with its place in
            // due.written and goes on in a later round.
            if (::write(screenMaster_, bytes.data() + due.written, 1) != 1) break;
            if (++due.written < bytes.size()) {
                due.due = Clock::now() + byteGap;
                break;  // the next byte in a later round
            }
        } else if (::write(screenMaster_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            break;
        }
        repliesDue_.erase(repliesDue_.begin());
    }
    reap();
}

// Returns true once all bytes are taken; on false a first part may have been written. The deadline
// is looked at after a failed attempt, so even a timeout of zero tries once.
bool PtyDriver::writeAll(int descriptor, std::string_view bytes, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
        // Full: keep the pty going until it takes more.
        pollfd writable{descriptor, POLLOUT, 0};
        ::poll(&writable, 1, 0);
        // The program may itself be blocked on output that nobody has read, and then never gets to
        // its input. Pumping reads that output and so lets both sides move on.
        if ((writable.revents & POLLOUT) == 0) pumpOnce(pollRound);
    }
    return true;
}

bool PtyDriver::type(std::string_view bytes, Milliseconds timeout) {
    return master_ >= 0 && writeAll(master_, bytes, timeout);
}

bool PtyDriver::feed(std::string_view bytes, Milliseconds timeout) {
    return inputPipe_ >= 0 && writeAll(inputPipe_, bytes, timeout);
}

// Only stores the chunk; the bytes move in pumpOnce. An empty chunk stops the feeding.
void PtyDriver::feedForever(std::string chunk) {
    feedChunk_ = std::move(chunk);
    feedOffset_ = 0;
}

// Closing the write end is what gives the program the end of its input, after the bytes still in
// the pipe. The -1 makes later calls to feed() return false.
void PtyDriver::closeInput() {
    feedChunk_.clear();
    if (inputPipe_ >= 0) ::close(inputPipe_);
    inputPipe_ = -1;
}

void PtyDriver::sendSignal(int signalNumber) const {
    if (child_ > 0 && !end_) ::kill(child_, signalNumber);
}

// The new reply is for requests found from now on; replies already queued keep their bytes. The
// kernel sends SIGWINCH to the terminal's foreground group when the size really changes.
void PtyDriver::resize(int columns, int rows, PositionReply reply) {
    options_.reply = std::move(reply);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(screenMaster_, TIOCSWINSZ, &size);
}

// Closing the master is a hang-up for the input's terminal. If it is also the screen, no more
// output can be read, and screenMaster_ says so to pumpOnce; a separate screen stays open.
void PtyDriver::hangUp() {
    if (master_ >= 0) ::close(master_);
    if (screenMaster_ == master_) screenMaster_ = -1;
    master_ = -1;
    repliesDue_.clear();
}

// The predicate gets the whole output since the start and is asked before the time is checked, so
// text already there is accepted with a timeout of zero. After the program's end the wait goes on
// for 100 ms, for output still in the pty.
bool PtyDriver::waitFor(const std::function<bool(const std::string& output)>& accept, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (accept(output_)) return true;
        if (Clock::now() >= deadline) return false;
        const bool drained = end_ && Clock::now() - endTime_ > 100ms;
        if (drained) return false;  // nothing more will come
        pumpOnce(leftUntil(deadline));
    }
}

// A caller passes the output's earlier size as from, so that the same text shown before does not
// count.
bool PtyDriver::waitForOutput(std::string_view text, std::size_t from, Milliseconds timeout) {
    return waitFor(
        [&](const std::string& output) {
            return output.size() >= from && output.find(text, from) != std::string::npos;
        },
        timeout);
}

void PtyDriver::keepGoing(Milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline) pumpOnce(leftUntil(deadline));
}

// Empty when the program still runs at the timeout.
std::optional<ProgramEnd> PtyDriver::waitForEnd(Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!end_ && Clock::now() < deadline) pumpOnce(leftUntil(deadline));
    if (end_ && screenMaster_ >= 0 && !stalled_) {
        // What the program wrote last is still in the pty: read it all.
        for (std::size_t before = output_.size() + 1; before != output_.size();) {
            before = output_.size();
            for (int i = 0; i < 10; ++i) pumpOnce(pollRound);
        }
    }
    return end_;
}

void PtyDriver::setSettings(const termios& settings) const {
    if (slave_ >= 0) ::tcsetattr(slave_, TCSANOW, &settings);
}

// Works after the program's end too, as the driver holds the slave open.
std::optional<termios> PtyDriver::settingsNow() const {
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) return std::nullopt;
    return settings;
}

std::string PtyDriver::pendingInput() { return pendingInputOf(slave_); }

std::string PtyDriver::pendingScreenInput() { return pendingInputOf(screenSlave_); }

// Takes the bytes out of the queue, so a second call gives only what has come since. Line mode
// would hold back an unfinished line, and with VMIN and VTIME at 0 a read of an empty queue
// returns at once instead of blocking. TCSANOW leaves the queued bytes in place, where a flushing
// change would drop them.
std::string PtyDriver::pendingInputOf(int slave) {
    termios found{};
    if (::tcgetattr(slave, &found) != 0) return {};
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave, TCSANOW, &raw);
    std::string pending;
    char buffer[256];
    for (ssize_t got; (got = ::read(slave, buffer, sizeof buffer)) > 0;)
        pending.append(buffer, static_cast<std::size_t>(got));
    ::tcsetattr(slave, TCSANOW, &found);
    return pending;
}

// Where the program's standard input is this terminal, it shares the open file with slave_, so
// O_NONBLOCK left set by the program shows here.
int PtyDriver::statusFlagsNow() const { return ::fcntl(slave_, F_GETFL); }

// Counts without taking the bytes, unlike pendingInput(); -1 means the count could not be had.
int PtyDriver::inputQueued() const {
    int queued = 0;
    return ::ioctl(slave_, FIONREAD, &queued) == 0 ? queued : -1;
}

std::optional<ProcessSample> PtyDriver::sample() const {
    if (end_ || child_ <= 0) return std::nullopt;
    const std::string directory = "/proc/" + std::to_string(child_) + "/";
    std::ifstream statFile(directory + "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The second field is the program's name in parentheses and may itself hold spaces and
    // parentheses, so the fields are counted from the last closing one. The state comes first
    // after it, as field 3.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    ProcessSample sample;
    std::string skipped;
    fields >> sample.state;
    for (int field = 4; field <= 13; ++field) fields >> skipped;  // ppid … cmajflt
    long userTicks = 0, systemTicks = 0;
    if (!(fields >> userTicks >> systemTicks)) return std::nullopt;
    sample.cpuTicks = userTicks + systemTicks;

    std::ifstream status(directory + "status");
    for (std::string line; std::getline(status, line);) {
        constexpr std::string_view name = "voluntary_ctxt_switches:";
        // The match is at the line's start, so the line for nonvoluntary switches is passed over;
        // stol skips the blanks before the number.
        if (line.starts_with(name)) sample.wakeUps = std::stol(line.substr(name.size()));
    }
    std::ifstream io(directory + "io");
    for (std::string line; std::getline(io, line);) {
        constexpr std::string_view name = "syscw:";
        if (line.starts_with(name)) sample.writeCalls = std::stol(line.substr(name.size()));
    }
    return sample;
}

// An empty field gives the value of missing: with missing 1, "?25;;7" gives 25, 1, 7, and no
// parameters at all give a single 1. A field is read up to its first non-digit, so "4:3" gives 4.
std::vector<int> ControlSequence::numbers(int missing) const {
    std::vector<int> found;
    std::string_view rest = parameters;
    while (!rest.empty() && (rest.front() == '?' || rest.front() == '>')) rest.remove_prefix(1);
    for (;;) {
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view field = rest.substr(0, end);
        int value = 0;
        bool digits = false;
        for (const char c : field) {
            if (c < '0' || c > '9') break;
            value = value * 10 + (c - '0');
            digits = true;
        }
        found.push_back(digits ? value : missing);
        if (end == rest.size()) return found;
        rest.remove_prefix(end + 1);
    }
}

namespace {

constexpr char escapeByte = '\x1b';

// The length of the escape sequence at `at` (an ESC), or 0 when it is cut off.
std::size_t escapeLength(std::string_view output, std::size_t at) {
    std::size_t next = at + 1;
    if (next >= output.size()) return 0;
    const char kind = output[next];
    if (kind == '[') {
        for (++next; next < output.size(); ++next) {
            const auto c = static_cast<unsigned char>(output[next]);
            // The parameters and intermediates lie below 0x40, so the first byte from 0x40 to 0x7E
            // ends the sequence.
            if (c >= 0x40 && c <= 0x7E) return next + 1 - at;
        }
        return 0;
    }
    if (kind == 'P' || kind == ']') {  // a string, to ST (or BEL for ]).
        for (++next; next < output.size(); ++next) {
            if (output[next] == '\a' && kind == ']') return next + 1 - at;
            if (output[next] == escapeByte && next + 1 < output.size() && output[next + 1] == '\\')
                return next + 2 - at;
        }
        return 0;
    }
    while (next < output.size() && output[next] >= 0x20 && output[next] <= 0x2F) ++next;  // intermediates
    // For ESC ( B the loop passes the parenthesis and stops at B, which gives a length of 3.
    return next < output.size() ? next + 1 - at : 0;
}

}  // namespace

std::vector<ControlSequence> controlSequences(std::string_view output) {
    std::vector<ControlSequence> found;
    for (std::size_t at = output.find(escapeByte); at != std::string_view::npos; at = output.find(escapeByte, at + 1)) {
        if (at + 1 >= output.size() || output[at + 1] != '[') continue;
        const std::size_t length = escapeLength(output, at);
        // No byte from 0x40 to 0x7E follows, and "[" is one of these, so no further sequence can
        // start in the rest.
        if (length == 0) break;
        // The length includes ESC, "[" and the final byte: ESC [ 2 ; 5 H has length 6, so three
        // bytes are parameters, "2;5", and H is the final byte.
        found.push_back({at, std::string(output.substr(at + 2, length - 3)), output[at + length - 1]});
    }
    return found;
}

// Gives the printable bytes in the order they were written, not where they stood on the screen.
// Line ends are dropped as well, so "ab", CR, LF, "cd" becomes "abcd"; bytes from 0x80 up are
// kept. A sequence cut off at the end stops the text there.
std::string shownText(std::string_view output) {
    std::string text;
    for (std::size_t at = 0; at < output.size();) {
        const auto c = static_cast<unsigned char>(output[at]);
        if (c == 0x1B) {
            const std::size_t length = escapeLength(output, at);
            if (length == 0) break;
            at += length;
        } else {
            if (c >= 0x20 && c != 0x7F) text += output[at];
            ++at;
        }
    }
    return text;
}

// An empty result means all were found. Each search begins after the previous match, so matches
// cannot overlap: in "abab", "ab" followed by "ba" is reported as missing, though "ba" does occur
// at 1.
std::string missingInOrder(const std::string& shown, const std::vector<std::string>& texts) {
    std::size_t from = 0;
    for (const std::string& text : texts) {
        const std::size_t at = shown.find(text, from);
        if (at == std::string::npos) return "\"" + text + "\" not shown (in order) in: " + shown;
        from = at + text.size();
    }
    return "";
}

}  // namespace vantrelo::support
