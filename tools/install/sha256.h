// SHA-256 (FIPS 180-4), by which make uninstall knows a file is still the one
// make install wrote.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace install_files {

// Bytes in, in as many pieces as come; hex() then gives the digest.
class sha256 {
public:
    void update(std::string_view bytes);
    // The digest of everything given so far, as 64 lowercase hex digits; the
    // object takes nothing more after it.
    std::string hex();

private:
    void compress(const unsigned char* block);

    std::array<std::uint32_t, 8> state_{ 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c,
        0x1f83d9ab, 0x5be0cd19 };
    std::array<unsigned char, 64> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t total_size_ = 0;
};

// The digest of `bytes`, as 64 lowercase hex digits.
std::string sha256_hex(std::string_view bytes);

} // namespace install_files
