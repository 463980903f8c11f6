// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin::fuzz {

// Makes a fresh temporary directory the working directory, once per process,
// and removes it when the process ends.
void EnterTempDir();

// Writes bytes to a file in the working directory, replacing it.
void WriteBytes(const char* name, const uint8_t* data, size_t size);
void WriteText(const char* name, const std::string& text);

}  // namespace tavrin::fuzz
