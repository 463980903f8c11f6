// The channel-name lookups on an arbitrary channel file: the input's first
// line is a name (and broad-name pattern), the rest is "Cnf_Chan.txt". Every
// lookup must give one of its codes; a listed address must lie inside the
// list's bounds, be part of the list of every channel line, and lead to a
// name that leads back to a channel line; a name copied out stays inside the
// caller's buffer; no descriptor stays open.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tavrin.h"
#include "tests/support/text_file.h"

using namespace tavrin;

namespace {

struct Address {
    int32_t Hs = -7, Nd = -7, Pr = -7, Un = -7, Ch = -7;
    bool operator==(const Address&) const = default;
};

bool IsWalkResult(int32_t r) {
    switch (r) {
        case 0:
        case 0xaeb01:  // no "!" word
        case 0x10801:
        case 0x10701:
        case 0x10601:
        case 0x10501:
        case 0x10401:  // host, node, port, unit, channel out of range
            return true;
        default:
            return false;
    }
}

size_t OpenDescriptors() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

std::vector<Address> List(const std::string& pattern, int32_t* result) {
    int32_t count = -1;
    *result = ListAddressesByBroadName_D(pattern.c_str(), &count);
    fuzz::Require(IsWalkResult(*result) || (*result == 1 && pattern.size() > 380),
                  "the list gives one of its results");
    fuzz::Require(count >= 0 && count <= 2112 && (*result == 0 || count == 0), "the list count");
    std::vector<Address> list;
    for (int32_t i = 0; i < count; ++i) {
        Address a;
        fuzz::Require(GetAddressFromList_D(i, &a.Hs, &a.Nd, &a.Pr, &a.Un, &a.Ch) == 0,
                      "every counted entry reads back");
        fuzz::Require(a.Hs == 0 && a.Nd >= 0 && a.Nd <= 2 && a.Pr >= 0 && a.Pr <= 1 && a.Un >= 0 &&
                          a.Un < (a.Nd == 0 ? 16 : 4) && a.Ch >= 0 && a.Ch <= 65,
                      "a listed address lies inside the list's bounds");
        list.push_back(a);
    }
    Address outside;
    fuzz::Require(GetAddressFromList_D(count, &outside.Hs, &outside.Nd, &outside.Pr, &outside.Un,
                                       &outside.Ch) == 1 &&
                      outside == Address{},
                  "an index past the list is refused and writes nothing");
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterTempDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::AsText(data, size);
    const size_t eol = input.find('\n');
    const std::string name = input.substr(0, eol == std::string::npos ? input.size() : eol);
    const std::string file = eol == std::string::npos ? std::string() : input.substr(eol + 1);
    test::WriteTextFile("Cnf_Chan.txt", file);
    const size_t descriptors = OpenDescriptors();

    Address byName;
    int32_t r = GetAddressByName_D(name.c_str(), &byName.Hs, &byName.Nd, &byName.Pr, &byName.Un,
                                   &byName.Ch);
    fuzz::Require(IsWalkResult(r), "the name lookup gives one of its results");
    if (r != 0) fuzz::Require(byName == (Address{99, 99, 99, 99, 99}), "a failed lookup gives 99s");

    int32_t allResult = 0, someResult = 0;
    const std::vector<Address> all = List("All5.All4.All3.All2.All1", &allResult);
    const std::vector<Address> some = List(name, &someResult);
    // The pattern's list is the all-list with entries left out, in file order.
    if (someResult == 0) {
        fuzz::Require(allResult == 0, "a list that succeeds walks a file the all-list walks");
        size_t j = 0;
        for (const Address& a : some) {
            while (j < all.size() && !(all[j] == a)) ++j;
            fuzz::Require(j < all.size(), "a listed address is in the all-list, in file order");
            ++j;
        }
    }

    // Each of the first listed channels has a name that leads to a channel.
    for (size_t i = 0; i < all.size() && i < 16; ++i) {
        const Address& a = all[i];
        struct {
            char Text[TAVRIN_NAME_BUFFER_BYTES];
            char Guard[8];
        } buf;
        std::memset(&buf, 'G', sizeof buf);
        fuzz::Require(GetNameByAddress_D(a.Hs, a.Nd, a.Pr, a.Un, a.Ch, buf.Text) == 0,
                      "a listed address is found on a file whose list succeeded");
        fuzz::Require(std::memchr(buf.Text, '\0', sizeof buf.Text) != nullptr &&
                          std::string(buf.Guard, sizeof buf.Guard) == std::string(8, 'G'),
                      "a name stays inside the caller's buffer");
        Address back;
        fuzz::Require(
            GetAddressByName_D(buf.Text, &back.Hs, &back.Nd, &back.Pr, &back.Un, &back.Ch) == 0,
            "a found name is looked up");
        if (std::strlen(buf.Text) < TAVRIN_NAME_BUFFER_BYTES - 1) {
            fuzz::Require(!(back == Address{0, 0, 0, 99, 99}), "a name read out leads to a line");
        }
    }
    fuzz::Require(OpenDescriptors() == descriptors, "no descriptor stays open");
    return 0;
}
