#include "REL/ID.h"

namespace REL::database
{
std::uint64_t istream_t::size()
{
    const auto at = stream_.tellg();
    stream_.seekg(0, std::ios_base::end);
    const auto size = static_cast<std::uint64_t>(stream_.tellg());
    stream_.seekg(at);
    return size;
}

void istream_t::rewind()
{
    stream_.seekg(0);
}

std::size_t istream_t::read(std::span<std::byte> bytes)
{
    stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(stream_.gcount());
    stream_.clear(); // a short read at the end is no error here; a read error has thrown
    return got;
}
} // namespace REL::database
