// SHA-256 of a stream of bytes, as the backup archives list it for each
// file.  Feed the bytes in pieces of any size with Add, then take Hex (64
// lower-case hex digits) once; the result does not depend on how the bytes
// were split.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
public:
    Sha256();
    void Add(const void* data, size_t n);
    // Ends the stream; Add must not be called afterwards.
    std::string Hex();

private:
    void Block(const unsigned char* p);
    std::array<uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    size_t pendingSize_ = 0;
    uint64_t total_ = 0;  // bytes added
};
