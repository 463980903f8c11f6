// Writing a whole file into the working directory, for fixtures. Free of the
// test framework, so the fuzz targets can build fixtures with it too.
#pragma once

#include <string>

namespace tavrin::test {

// Writes `text` to `name` in the working directory, turning every "\n" into
// "\r\n" when crLf is set (files written on the original platform).
void WriteTextFile(const std::string& name, const std::string& text, bool crLf = false);

}  // namespace tavrin::test
