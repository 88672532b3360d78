// Runs the fuzz target's entry point on every file it is given, and on every file of every
// directory it is given, in name order, so that the seeds and the target's model are checked by
// an ordinary build with any compiler. The target aborts on a mismatch; the replay fails too when
// an operand cannot be read or when it finds no input at all, so that a corpus that went missing
// is not taken for one that passed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (fs::is_directory(argv[i], error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], error)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
      if (error) {
        fprintf(stderr, "%s: cannot list the directory\n", argv[i]);
        return 1;
      }
    } else {
      inputs.push_back(argv[i]);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...: no input to replay\n", argv[0]);
    return 1;
  }
  for (const fs::path& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    if (!file.is_open()) {
      fprintf(stderr, "%s: cannot open the input\n", input.c_str());
      return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The target reports a mismatch itself, on standard error, and aborts.
    fprintf(stderr, "%s (%zu bytes)\n", input.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  fprintf(stderr, "%zu inputs replayed, no mismatch\n", inputs.size());
  return 0;
}
