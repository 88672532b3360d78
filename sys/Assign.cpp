/*
 * Copies text between character arrays, bounded by both sizes.
 */
#include "Assign.h"

namespace quillarn {

void Assign(char* destination, size_t destinationSize, const char* source, size_t sourceSize) {
  size_t i = 0;
  // The size tests come first, lest source[i] be read past its end.
  for (; i < destinationSize && i < sourceSize && source[i] != '\0'; ++i) {
    destination[i] = source[i];
  }
  if (i < destinationSize) destination[i] = '\0';
}

}  // namespace quillarn
