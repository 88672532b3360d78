// What the tool must write and say, for the tests.
#pragma once

#include <string>

namespace quillarn::test {

// The message lines about the listing or source named `name`, line feed included.
inline std::string ReadMessage(const std::string& name) {
  return "Quillarn: Cannot read file '" + name + "'.\n";
}
inline std::string WriteMessage(const std::string& name) {
  return "Quillarn: Cannot write file '" + name + "'.\n";
}

// Every line of `listing` that does not begin with "@", in order.
inline std::string DropAnnotations(const std::string& listing) {
  std::string source;
  for (size_t start = 0; start < listing.size();) {
    size_t end = listing.find('\n', start);
    end = end == std::string::npos ? listing.size() : end + 1;
    if (listing[start] != '@') source += listing.substr(start, end - start);
    start = end;
  }
  return source;
}

}  // namespace quillarn::test
