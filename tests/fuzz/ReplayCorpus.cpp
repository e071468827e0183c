// Feeds every file of the given folders (or the given files) to the fuzzer's checks once, so that
// the seed corpus runs as an ordinary test, under the native build's sanitizers, with no libFuzzer.
// A broken property aborts with the property's name; the input is the last one named.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path))
        {
            for (const auto& file : std::filesystem::directory_iterator(path))
            {
                inputs.push_back(file.path());
            }
        }
        else
        {
            inputs.push_back(path);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    // An empty or mistyped folder must not pass as a clean replay.
    if (inputs.empty())
    {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...: no inputs found\n", argv[0]);
        return 2;
    }
    for (const auto& path : inputs)
    {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(std::filesystem::file_size(path));
        if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 2;
        }
        std::fprintf(stderr, "%s\n", path.filename().c_str());
        // libFuzzer never passes a null pointer, not even for an empty input.
        const std::uint8_t empty = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &empty
                                             : reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
