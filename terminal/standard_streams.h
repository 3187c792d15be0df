// Standard output and standard input as byte streams, for when they are not
// the console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "terminal/screen.h"

namespace vantrelo {

// The environment of the process: "NAME=value" strings, ended by a null.
const char* const* processEnvironment();
// The program's arguments as main has them, ended by a null: `arguments` on
// POSIX; on Windows the UTF-16 command line's words in UTF-8, as a POSIX
// system in a UTF-8 locale gives them (main's are in the ANSI code page).
const char* const* programArguments(int count, char** arguments);
// Before anything is read or written: a write to a closed pipe fails with
// EPIPE, and the failure is handled as any other (StandardOutput's failure
// handler), instead of ending the program (SIGPIPE) before the terminal is
// put back; the C library's streams (the texts of --help, standard error)
// take bytes as they are, with no CR put before a LF.
void prepareStandardStreams();

// What a standard stream calls once, at its first failure; it may end the
// program. Null for none.
using StreamFailureHandler = void (*)();

// Bytes gathered and written whole at each flush. The first write that
// fails is remembered and handed to the failure handler; from then on
// nothing more is written: what is put is dropped.
class StandardOutput final : public ByteStream {
public:
    void put(std::uint8_t byte) override {
        if (failure_ == 0) pending_.push_back(static_cast<char>(byte));
    }
    void flush() override;
    void onFailure(StreamFailureHandler handler) { onFailure_ = handler; }
    // The errno of the first failed write, or 0.
    int failure() const { return failure_; }

private:
    void failed(int error) {
        pending_.clear();
        if (failure_ != 0) return;
        failure_ = error;
        if (onFailure_ != nullptr) onFailure_();
    }

    std::string pending_;
    int failure_ = 0;
    StreamFailureHandler onFailure_ = nullptr;
};

// Standard input read one byte per event, with its end detected. A read that
// fails is remembered and handed to the failure handler; if that returns,
// the bytes end there, as at the end of the input.
class StandardInput {
public:
    std::optional<std::uint8_t> nextByte();
    bool atEnd() const { return atEnd_; }
    // Bytes already read in: nextByte gives the next one without a read.
    bool bytesBuffered() const { return next_ < filled_; }
    void onFailure(StreamFailureHandler handler) { onFailure_ = handler; }
    // The errno of the failed read, or 0.
    int failure() const { return failure_; }

private:
    void failed(int error) {
        atEnd_ = true;
        failure_ = error;
        if (onFailure_ != nullptr) onFailure_();
    }

    unsigned char buffer_[4096];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool atEnd_ = false;
    int failure_ = 0;
    StreamFailureHandler onFailure_ = nullptr;
};

}  // namespace vantrelo
