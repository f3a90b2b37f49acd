// Appending bytes to a byte vector one at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qmtest {

// Appends [first, last) byte by byte: GCC 12 at -O2 misreads a range insert
// into a short vector made from a brace list as writing out of bounds.
template <typename It>
inline void AppendBytes(std::vector<uint8_t>& out, It first, It last) {
    out.reserve(out.size() + static_cast<size_t>(last - first));
    for (; first != last; ++first) out.push_back(static_cast<uint8_t>(*first));
}

}  // namespace qmtest
