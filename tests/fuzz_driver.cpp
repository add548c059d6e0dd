// Runs a fuzz target without libFuzzer: first every file of an optional
// corpus folder, then a fixed number of pseudo-random inputs of varied sizes,
// built partly from mutations of the corpus so that structured inputs get
// past the first checks. Deterministic, so a failure repeats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

#include "identity/folders_for_tests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    suite::NameFoldersForTests();
    long runs = argc > 1 ? std::atol(argv[1]) : 10000;
    std::vector<std::vector<uint8_t>> corpus;
    if (argc > 2 && std::filesystem::is_directory(argv[2])) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
            std::ifstream in(entry.path(), std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937 rng(12345);
    std::vector<uint8_t> buffer;
    for (long i = 0; i < runs; ++i) {
        if (!corpus.empty() && (i % 2) == 0) {
            buffer = corpus[rng() % corpus.size()];
            int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits && !buffer.empty(); ++e) {
                size_t at = rng() % buffer.size();
                switch (rng() % 3) {
                case 0: buffer[at] = static_cast<uint8_t>(rng()); break;
                case 1: buffer.resize(at); break;
                default: buffer.insert(buffer.begin() + static_cast<long>(at), static_cast<uint8_t>(rng())); break;
                }
            }
        } else {
            size_t size = rng() % (i % 10 == 0 ? 8192 : 512);
            buffer.resize(size);
            for (auto& b : buffer) b = static_cast<uint8_t>(rng() % (i % 3 == 0 ? 4 : 256));
        }
        LLVMFuzzerTestOneInput(buffer.data(), buffer.size());
    }
    std::cout << "fuzz: " << corpus.size() << " corpus inputs and " << runs << " generated inputs ran cleanly\n";
    return 0;
}
