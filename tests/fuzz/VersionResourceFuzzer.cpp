// Treats the input as a Windows executable and reads its version resource from the file's bytes,
// as the Linux build of versionlib reads the game's, then checks that the reading is one of those
// the reader gives: a version; no version information, or none that holds ProductVersion; or a
// ProductVersion that is no version, quoted as valid UTF-8. The sanitizers watch every read.
#include "REL/VersionResource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// abort() makes libFuzzer keep the input as a crash artifact.
void check(bool holds, const char* property)
{
    if (!holds)
    {
        std::fprintf(stderr, "property violated: %s\n", property);
        std::abort();
    }
}

// The most the reader may ask for at once: every count in the headers it sizes a piece by is 16
// bits wide, the largest being 65535 section headers of 40 bytes. The Linux build allocates each
// piece before reading it, so a size taken from a 32-bit field (a section's) would let a damaged
// file ask it for gigabytes.
constexpr std::size_t kLargestPiece = 65535 * 40;

// The length of the UTF-8 sequence that `lead` starts, 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
    {
        return 1;
    }
    if (lead < 0xC2)
    {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// Whether `text` is UTF-8 as a conversion from UTF-16 writes it: shortest forms, no surrogates,
// nothing past U+10FFFF.
bool is_utf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto length = sequence_length(lead);
        if (length == 0 || text.size() - i < length)
        {
            return false;
        }
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        {
            return false;
        }
        i += length;
    }
    return true;
}

bool is_documented(const REL::version_reading& reading)
{
    if (reading.version)
    {
        return reading.reason.empty();
    }
    if (reading.reason == REL::kNoVersionInformation || reading.reason == REL::kNoProductVersion)
    {
        return true;
    }
    constexpr std::string_view kBefore = "its ProductVersion \"";
    constexpr std::string_view kAfter = "\" is not a version";
    const std::string_view reason = reading.reason;
    return reason.size() >= kBefore.size() + kAfter.size() && reason.starts_with(kBefore) &&
           reason.ends_with(kAfter) &&
           is_utf8(reason.substr(kBefore.size(), reason.size() - kBefore.size() - kAfter.size()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);

    // Each piece in memory of its own and of its exact length, so that a read past what the
    // reader was given is one past a heap block, which the address sanitizer reports.
    bool pieces_bounded = true;
    const auto reading = REL::read_version_resource(
        [&](std::uint64_t offset, std::size_t length)
        {
            pieces_bounded = pieces_bounded && length <= kLargestPiece;
            std::vector<std::byte> piece;
            if (offset < file.size())
            {
                const auto rest = file.subspan(static_cast<std::size_t>(offset));
                const auto part = rest.first(std::min(length, rest.size()));
                piece.assign(part.begin(), part.end());
            }
            return piece;
        });

    check(pieces_bounded, "no piece asked for is larger than 16-bit counts can make it");
    check(is_documented(reading), "the reading is a version, no version, or one that is none");
    check(REL::read_version_resource(file) == reading,
          "the file read whole reads as the file read in pieces");
    return 0;
}
