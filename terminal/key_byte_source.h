// Where the key decoder takes its bytes from: the terminal layer feeds it
// from read(2) and poll(2), a test from a script.
#pragma once

#include <cstdint>

namespace vantrelo {

// What one read of a KeyByteSource gave: a byte, or in its place what
// happened instead.
struct ByteRead {
    enum class Kind : std::uint8_t {
        byte,             // `value` came
        none,             // nothing came in time (or the wait was woken)
        breakKey,         // the break key (SIGINT) arrived while waiting
        endOfInput,       // no byte will ever come
        terminalChanged,  // the terminal was resized, or the program continued after a stop
    };
    Kind kind = Kind::none;
    std::uint8_t value = 0;  // for Kind::byte only

    static constexpr ByteRead of(std::uint8_t byte) { return {Kind::byte, byte}; }
    static constexpr ByteRead none() { return {Kind::none, 0}; }
    static constexpr ByteRead breakKey() { return {Kind::breakKey, 0}; }
    static constexpr ByteRead endOfInput() { return {Kind::endOfInput, 0}; }
    static constexpr ByteRead terminalChanged() { return {Kind::terminalChanged, 0}; }

    constexpr bool isByte() const { return kind == Kind::byte; }
    // The byte `byte` came.
    constexpr bool is(std::uint8_t byte) const { return isByte() && value == byte; }
    constexpr bool operator==(const ByteRead&) const = default;
};

class KeyByteSource {
public:
    virtual ~KeyByteSource() = default;

    // The next byte, waiting at most `timeoutMilliseconds` (-1 = forever,
    // 0 = don't wait); or none when none came in time, the break key when it
    // arrived while waiting, the end of the input once no byte will ever
    // come, or a terminal change (only between keys: with a timeout of -1 or
    // 0).
    virtual ByteRead nextByte(int timeoutMilliseconds) = 0;
};

}  // namespace vantrelo
