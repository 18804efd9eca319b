// Runs the fuzz target over every seed file, for compilers without libFuzzer.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

// Passes each file found directly in the folders named on the command line to the linked fuzz
// target; a target aborts on a broken property, so reaching the final message means every input
// held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    std::cout << count << " seeds passed\n";
    // No inputs at all counts as failure, so empty folders cannot pass.
    return count > 0 ? 0 : 1;
}
