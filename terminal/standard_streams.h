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
// Before anything is read or written: a write to a closed pipe fails, and
// the failure is reported as any other (StandardOutput::failure), instead of
// ending the program (SIGPIPE); the C library's streams (the texts of --help,
// standard error) take bytes as they are, with no CR put before a LF.
void prepareStandardStreams();

// Bytes gathered and written whole at each flush. A byte that cannot be
// written is lost and the output goes on; the first failure is remembered.
class StandardOutput final : public ByteStream {
public:
    void put(std::uint8_t byte) override { pending_.push_back(static_cast<char>(byte)); }
    void flush() override;
    // The errno of the first failed write, or 0.
    int failure() const { return failure_; }

private:
    std::string pending_;
    int failure_ = 0;
};

// Standard input read one byte per event, with its end detected.
class StandardInput {
public:
    std::optional<std::uint8_t> nextByte();
    bool atEnd() const { return atEnd_; }
    // Bytes already read in: nextByte gives the next one without a read.
    bool bytesBuffered() const { return next_ < filled_; }

private:
    unsigned char buffer_[4096];
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    bool atEnd_ = false;
};

}  // namespace vantrelo
