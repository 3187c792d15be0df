// Where the key decoder takes its bytes from: the terminal layer feeds it
// from read(2) and poll(2), a test from a script.
#pragma once

namespace vantrelo {

class KeyByteSource {
public:
    virtual ~KeyByteSource() = default;

    // The next byte, waiting at most `timeoutMilliseconds` (-1 = forever,
    // 0 = don't wait). Returns 0..255, or noByte when none came in time, or
    // breakSignal when the break key (SIGINT) arrived while waiting, or
    // endOfInput once no byte will ever come, or terminalChanged when the
    // terminal was resized or the program continued after a stop (only
    // between keys: with a timeout of -1 or 0).
    virtual int nextByte(int timeoutMilliseconds) = 0;

    static constexpr int noByte = -1, breakSignal = -2, endOfInput = -3, terminalChanged = -4;
};

}  // namespace vantrelo
