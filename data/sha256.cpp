/*
 * Implements the state setup and the block step of SHA-256. A caller runs Sha256Init once for a
 * message and then Sha256Transform for each block in order, since the state left by one block is
 * the input of the next. The state array belongs to the caller, and nothing is kept here between
 * calls.
 */
#include "data/sha256.h"

#include <bit>

namespace {

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

uint32_t Rotr(uint32_t v, int n) {
    return std::rotr(v, n);
}

}  // namespace

void Sha256Init(uint32_t state[SHA256_STATE_WORDS]) {
    static constexpr uint32_t kInitial[SHA256_STATE_WORDS] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (int n = 0; n < SHA256_STATE_WORDS; ++n) state[n] = kInitial[n];
}

void Sha256Transform(uint32_t state[SHA256_STATE_WORDS], const uint8_t block[SHA256_BLOCK_SIZE]) {
    uint32_t w[64];
    // The first byte of each group is the lowest: bytes 01 02 03 04 give 0x04030201.
    for (int n = 0; n < 16; ++n)
        w[n] = uint32_t(block[4 * n]) | uint32_t(block[4 * n + 1]) << 8 | uint32_t(block[4 * n + 2]) << 16 |
               uint32_t(block[4 * n + 3]) << 24;
    // Each further word needs words as close as two places back, so they are filled in rising
    // order; the unsigned sums wrap modulo 2^32, as the algorithm requires.
    for (int n = 16; n < 64; ++n) {
        uint32_t s0 = Rotr(w[n - 15], 7) ^ Rotr(w[n - 15], 18) ^ (w[n - 15] >> 3);
        uint32_t s1 = Rotr(w[n - 2], 17) ^ Rotr(w[n - 2], 19) ^ (w[n - 2] >> 10);
        w[n] = w[n - 16] + s0 + w[n - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int n = 0; n < 64; ++n) {
        uint32_t t1 =
            h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[n] + w[n];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a, so each variable is copied before it is overwritten;
        // only e and a take in the new sums.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}
