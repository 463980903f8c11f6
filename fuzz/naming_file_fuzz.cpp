// The naming file on an arbitrary channel file: LoadNamingFile into fresh
// trees must give one of its codes; afterwards the trees keep their shape
// (counted nodes, names interned once, each name once among siblings), every
// item is the data of the name node it names, the paths of every item can be
// written, and the child listing loads the same file with the same result.
// The trees are freed after each input, so a leak shows as a finding.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/model/tables.h"
#include "engine/naming/naming_file.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/text_file.h"

using namespace tavrin;

namespace {

bool IsLoadResult(int r) {
    switch (r) {
        case 0:
        case 0xaeb01:  // no "!" word
        case 0xac801:
        case 0xac701:
        case 0xac601:
        case 0xac501:
        case 0xac401:  // host, node, port, unit, channel out of range
        case 0xae301:  // a tree's name table is full
        case 0xae601:  // a node's sibling walk is at its limit
            return true;
        default:
            return false;
    }
}

void CheckShape(const Tree* t) {
    fuzz::Require(t->NodeCount == static_cast<int32_t>(t->Nodes.size()), "every node is counted");
    fuzz::Require(t->Names.size() <= kTreeNames && t->NameIndex.size() == t->Names.size(),
                  "names are interned once, at most 2720");
    for (const auto& node : t->Nodes) {
        if (node->Name != nullptr) {
            auto it = t->NameIndex.find(node->Name);
            fuzz::Require(it != t->NameIndex.end() && it->second == node->Name,
                          "a node's name is the tree's copy");
        }
        std::unordered_set<const char*> seen;
        for (const TreeNode* c = node->FirstChild; c != nullptr; c = c->Next) {
            fuzz::Require(c->Parent == node.get(), "a child's parent");
            fuzz::Require(seen.insert(c->Name).second, "a name occurs once among siblings");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterTempDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test::WriteTextFile("Cnf_Chan.txt", fuzz::AsText(data, size));
    Tree* names = Tree_create();
    Tree* addrs = Tree_create();
    fuzz::Require(names != nullptr && addrs != nullptr, "trees are made");
    const int loaded = LoadNamingFile(0, names, addrs);
    fuzz::Require(IsLoadResult(loaded), "the load gives one of its codes");
    CheckShape(names);
    CheckShape(addrs);

    std::vector<TreeNode*> items(names->Nodes.size());
    int32_t count = 0;
    fuzz::Require(
        GetDataNodes(names->Root, items.data(), static_cast<int32_t>(items.size()), &count) == 0,
        "the data nodes fit a list of every node");
    for (int32_t i = 0; i < count; ++i) {
        const auto* item = static_cast<const TreeItem*>(items[i]->Data);
        fuzz::Require(item->NameNode == items[i], "an item names its own name node");
        std::string path;
        fuzz::Require(GetTreNamByNode(items[i], &path) == 0 && !path.empty() && path.back() == '.',
                      "an item's name path is written");
        if (item->AddrNode == nullptr) {
            fuzz::Require(loaded != 0, "only a failed load leaves an item without its address");
            continue;
        }
        fuzz::Require(GetTreAdrByNode(items[i], &path) == 0, "an item's address path is written");
        fuzz::Require(std::count(path.begin(), path.end(), '.') >= 6, "six address levels");
    }

    if (count > 0 && loaded == 0) {
        // The children of the first item's two top words, as listed anew from the file.
        std::string first;
        GetTreNamByNode(items[0], &first);
        std::string w1 = first.substr(0, first.find('.'));
        std::string rest = first.substr(w1.size() + 1);
        std::string w2 = rest.substr(0, rest.find('.'));
        const uint32_t flags = SystemFlags;
        const char* text = nullptr;
        int32_t children = -1;
        int r = ListChildNames(flags, 0, w1.c_str(), w2.c_str(), &text, &children);
        fuzz::Require(r == 0 || r == 0xae901 || r == 0xae201 || r == 0xafa01,
                      "the child listing loads the same file");
        if (r == 0) fuzz::Require(children >= 0 && text != nullptr, "the child listing's count");
        SystemFlags = flags;
    }
    ReleaseNamingTrees(names, addrs);
    return 0;
}
