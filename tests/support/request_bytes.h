// Requests as the session queues them, written out byte by byte for the
// tests that compare what a window sent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_append.h"

namespace qmreq {

using Bytes = std::vector<uint8_t>;

// A request: code, sub-code and the rest.
inline Bytes Request(uint8_t code, uint8_t sub, const Bytes& rest = {}) {
    Bytes out = {code, sub};
    qmtest::AppendBytes(out, rest.begin(), rest.end());
    return out;
}
// Big-endian numbers.
inline Bytes U16(uint16_t v) {
    return {uint8_t(v >> 8), uint8_t(v)};
}
inline Bytes U32(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// u8 length and the bytes.
inline Bytes Text(const std::string& text) {
    Bytes out = {uint8_t(text.size())};
    qmtest::AppendBytes(out, text.begin(), text.end());
    return out;
}
// The same with the terminating 0 counted.
inline Bytes TextZ(const std::string& text) {
    Bytes out = {uint8_t(text.size() + 1)};
    qmtest::AppendBytes(out, text.begin(), text.end());
    out.push_back(0);
    return out;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
    qmtest::AppendBytes(a, b.begin(), b.end());
    return a;
}

}  // namespace qmreq
