#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tavrin::fuzz {

namespace {
std::string tempDir;
void RemoveTempDir() {
    std::error_code ec;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ec);
}
}  // namespace

void EnterTempDir() {
    if (!tempDir.empty()) return;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavrin-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr || chdir(tmpl.c_str()) != 0) std::abort();
    tempDir = tmpl;
    std::atexit(RemoveTempDir);
}

void WriteBytes(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void WriteText(const char* name, const std::string& text) {
    WriteBytes(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace tavrin::fuzz
