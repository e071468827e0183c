/*
 * Steps through a span of bytes by unaligned copies; take() and skip() check nothing, so has()
 * must be asked first.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace REL::database
{
// Reads a file's bytes in turn, only where it was told they are there.
class byte_cursor
{
  public:
    explicit byte_cursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

    // Subtracts rather than adds, so a huge count cannot overflow: at position 8 of 10 bytes, 2
    // fit and 3 do not.
    bool has(std::size_t count) const { return count <= bytes_.size() - position_; }

    template <class T>
    T take()
    {
        T value;
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }

    // Size is at most 8. The bytes not copied stay zero, so a size of 0 gives 0.
    std::uint64_t take(std::size_t size)
    {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes_.data() + position_, size);
        position_ += size;
        return value;
    }

    const std::byte* here() const { return bytes_.data() + position_; }
    void skip(std::size_t count) { position_ += count; }
    std::size_t position() const { return position_; }

  private:
    std::span<const std::byte> bytes_;
    std::size_t position_ = 0;
};
} // namespace REL::database
