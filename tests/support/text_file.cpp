/*
 * Writes the text in binary mode, replacing the file, with '\r' put before each '\n' when crLf is
 * set, so "\r\n" becomes "\r\r\n".
 */
#include "tests/support/text_file.h"

#include <fstream>

namespace tavrin::test {

void WriteTextFile(const std::string& name, const std::string& text, bool crLf) {
    std::string out;
    for (char c : text) {
        if (c == '\n' && crLf) out += '\r';
        out += c;
    }
    std::ofstream(name, std::ios::binary | std::ios::trunc) << out;
}

}  // namespace tavrin::test
