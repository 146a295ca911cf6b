// Deterministic driver for the fuzz targets: feeds a fixed number of pseudo-random inputs
// (a fixed seed, sizes from 0 to 4096 bytes, some built from printable text) to the target.
// Usage: <target>_replay [iterations] [files...] - files given are fed first, as they are.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::printf("replaying %d file(s) and %ld generated inputs\n", argc > 2 ? argc - 2 : 0,
                iterations);
    std::fflush(stdout);
    for (int i = 2; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }

    std::mt19937 random(12345);
    std::vector<uint8_t> buffer;
    for (long n = 0; n < iterations; ++n)
    {
        const size_t size = random() % 4097;
        buffer.resize(size);
        const bool text = (n % 2) == 0;
        for (auto& b : buffer)
            b = static_cast<uint8_t>(text ? 32 + random() % 95 : random() % 256);
        LLVMFuzzerTestOneInput(buffer.data(), buffer.size());
    }
    return 0;
}
