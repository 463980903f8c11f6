/*
 * Checks the naming tree: where new children are placed, how the cursor moves within a depth
 * limit, how each function handles missing arguments, name interning up to kTreeNames, a
 * child-count limit, and the two node-collecting walks. TreePtr frees each tree through Tree_free.
 * AddPath returns the cursor to the root and then adds and steps into one word at a time.
 * ChildNames and Path read the resulting structure through FirstChild, Next and Tree_getfuladdr.
 */
#include "engine/naming/naming_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/errors/error_record.h"

namespace tavrin::test {
namespace {

// Frees the tree even when an ASSERT ends the test early.
struct FreeTree {
    void operator()(Tree* t) const { Tree_free(t); }
};
using TreePtr = std::unique_ptr<Tree, FreeTree>;

TreePtr NewTree() {
    TreePtr t(Tree_create());
    EXPECT_NE(t, nullptr);
    return t;
}

std::vector<std::string> ChildNames(const TreeNode* node) {
    std::vector<std::string> names;
    // Siblings are read in list order, by following FirstChild and then each Next.
    for (const TreeNode* c = node->FirstChild; c != nullptr; c = c->Next) names.push_back(c->Name);
    return names;
}

// Adds a path below the root, leaving the cursor at its end.
void AddPath(Tree* t, const std::vector<std::string>& words, void* data = nullptr) {
    // Starting at the root makes each path independent of where the cursor was. Only the last node
    // receives data; an ASSERT here ends only this helper, not the test.
    Tree_start(t);
    for (size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(Tree_addnode(t, words[i].c_str(), i + 1 == words.size() ? data : nullptr), 0);
        ASSERT_EQ(Tree_down(t, words[i].c_str()), 0);
    }
}

std::string Path(const TreeNode* node) {
    // Starts as "unset", so the check shows whether the call wrote anything. The root's full
    // address is an empty string.
    std::string text = "unset";
    EXPECT_EQ(Tree_getfuladdr(node, &text), 0);
    return text;
}

// A new name is compared only with the first child. A smaller name becomes the first child; any
// other name goes to the end. With a, c, b, the name b is not smaller than a, so it follows c.
// Comparison is by unsigned byte, and an existing name is not added again.
TEST(NamingTree, OnlyTheFirstChildDecidesWhereANewChildGoes) {
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {{"b", "a", "c"}, {"a", "b", "c"}},
        {{"c", "b", "a"}, {"a", "b", "c"}},
        {{"a", "c", "b"}, {"a", "c", "b"}},                  // b goes last, behind c
        {{"a", "c", "b", "c", "a", "b"}, {"a", "c", "b"}},   // names occur once
        {{"B", "a", "\xe9", "A"}, {"A", "B", "a", "\xe9"}},  // byte order, 0xE9 after 'a'
    };
    for (const Case& c : cases) {
        TreePtr t = NewTree();
        for (const std::string& name : c.added)
            EXPECT_EQ(Tree_addnode(t.get(), name.c_str(), nullptr), 0);
        EXPECT_EQ(ChildNames(t->Root), c.children);
        // One node for the root, plus one for each distinct child.
        EXPECT_EQ(t->NodeCount, 1 + static_cast<int32_t>(c.children.size()));
        EXPECT_EQ(t->Current, t->Root) << "adding does not move the cursor";
    }
}

TEST(NamingTree, CursorWalksDownToDepthEightAndUpToTheRoot) {
    TreePtr t = NewTree();
    // Tree_up at the root succeeds and leaves the cursor and depth unchanged.
    EXPECT_EQ(Tree_up(t.get()), 0);
    EXPECT_EQ(t->Current, t->Root);
    EXPECT_EQ(t->Depth, 0);

    const std::vector<std::string> path = {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"};
    AddPath(t.get(), path);
    EXPECT_EQ(t->Depth, 8);
    // A child at depth 9 can be added but not reached.
    EXPECT_EQ(Tree_addnode(t.get(), "l9", nullptr), 0);
    ErrorRecord.LastErrorCode = 0;
    // Depth 8 is the limit, so stepping into l9 fails with the missing-child code, and both the
    // depth and the cursor stay where they were.
    EXPECT_EQ(Tree_down(t.get(), "l9"), 0xae201);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0xae201u);
    EXPECT_EQ(t->Depth, 8);
    EXPECT_EQ(Path(t->Current), "l1.l2.l3.l4.l5.l6.l7.l8.");
    EXPECT_EQ(Path(t->Current->FirstChild), "l1.l2.l3.l4.l5.l6.l7.l8.l9.");

    EXPECT_EQ(Tree_up(t.get()), 0);
    EXPECT_EQ(t->Depth, 7);
    // Tree_down looks only among the children of the current node, so the node's own name is not
    // found.
    EXPECT_EQ(Tree_down(t.get(), "l7"), 0xae201) << "only children are found";
    EXPECT_EQ(Tree_start(t.get()), 0);
    EXPECT_EQ(t->Depth, 0);
    EXPECT_EQ(Path(t->Root), "");
}

// Each null argument gives its own code and leaves the tree and the error count unchanged. A
// collecting call that fails this way writes 0 to count.
TEST(NamingTree, MissingArgumentsGiveTheirCodesAndChangeNothing) {
    TreePtr t = NewTree();
    ASSERT_EQ(Tree_addnode(t.get(), "a", nullptr), 0);
    std::string text;
    TreeNode* list[4];
    int32_t count = 7;
    struct Case {
        const char* what;
        std::function<int()> call;
        uint32_t code;
    };
    // The error count is saved so the end of the test can show these failures were only stored as
    // the last code, not counted.
    const int32_t errors = ErrorRecord.ErrorCount;
    const Case cases[] = {
        {"start", [&] { return Tree_start(nullptr); }, 0xae001},
        {"up", [&] { return Tree_up(nullptr); }, 0xae101},
        {"down", [&] { return Tree_down(nullptr, "a"); }, 0xae201},
        {"down to no name", [&] { return Tree_down(t.get(), nullptr); }, 0xae201},
        {"add to no tree", [&] { return Tree_addnode(nullptr, "a", nullptr); }, 0xae501},
        {"add no name", [&] { return Tree_addnode(t.get(), nullptr, nullptr); }, 0xae501},
        {"path of no node", [&] { return Tree_getfuladdr(nullptr, &text); }, 0xae801},
        {"path into nothing", [&] { return Tree_getfuladdr(t->Root, nullptr); }, 0xae801},
        {"near down", [&] { return GetNearDownNodes(nullptr, list, 4, &count); }, 0xae901},
        {"near down of tree", [&] { return GetNearDownNodesOfTree(nullptr, list, 4, &count); },
         0xae901},
        {"data nodes", [&] { return GetDataNodes(t->Root, nullptr, 4, &count); }, 0xae901},
    };
    for (const Case& c : cases) {
        ErrorRecord.LastErrorCode = 0;
        EXPECT_EQ(c.call(), static_cast<int>(c.code)) << c.what;
        EXPECT_EQ(ErrorRecord.LastErrorCode, c.code) << c.what;
    }
    EXPECT_EQ(ChildNames(t->Root), std::vector<std::string>{"a"});
    EXPECT_EQ(t->NodeCount, 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ErrorRecord.ErrorCount, errors) << "nothing is recorded";

    EXPECT_EQ(Tree_newnode(nullptr, "a", nullptr), nullptr);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0xae301u);
    EXPECT_EQ(Tree_getdata(nullptr), nullptr);
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0xae701u);
    EXPECT_EQ(Tree_getdata(t.get()), nullptr);
    // A pointer-returning call clears the code when it starts, so a null data result on a valid
    // tree leaves the code at 0.
    EXPECT_EQ(ErrorRecord.LastErrorCode, 0u) << "pointer results clear the code when they start";
}

// Each tree keeps one copy of each name, and nodes share a pointer to it. Other trees keep their
// own copies. Once kTreeNames names are stored, a new name is refused, but a name already stored
// can still make nodes.
TEST(NamingTree, NamesAreInternedPerTreeUpTo2720) {
    TreePtr t = NewTree(), other = NewTree();
    AddPath(t.get(), {"x", "y"});
    AddPath(t.get(), {"y", "x"});
    const TreeNode* x1 = t->Root->FirstChild;
    const TreeNode* x2 = x1->Next->FirstChild;
    EXPECT_EQ(x1->Name, x2->Name) << "one copy of a name per tree";
    EXPECT_EQ(t->Names.size(), 2u);
    EXPECT_EQ(Tree_addnode(other.get(), "x", nullptr), 0);
    EXPECT_NE(other->Root->FirstChild->Name, x1->Name);

    // A node can be created with no name.
    TreeNode* unnamed = Tree_newnode(t.get(), nullptr, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->Name, nullptr);

    // Names in falling order each go first, so no sibling walk limits them.
    Tree_start(t.get());
    char name[16];
    // Counting starts at 2 because x and y are already stored. Each name is smaller than the one
    // before, so it becomes the first child and no walk through siblings is needed.
    for (int i = 2; i < kTreeNames; ++i) {
        std::snprintf(name, sizeof name, "n%05d", 99999 - i);
        ASSERT_EQ(Tree_addnode(t.get(), name, nullptr), 0);
    }
    EXPECT_EQ(t->Names.size(), static_cast<size_t>(kTreeNames));
    const int32_t nodes = t->NodeCount;
    EXPECT_EQ(Tree_addnode(t.get(), "a new one", nullptr), 0xae301);
    EXPECT_EQ(Tree_newnode(t.get(), "a new one", nullptr), nullptr);
    EXPECT_EQ(t->NodeCount, nodes);
    ASSERT_EQ(Tree_down(t.get(), "x"), 0);
    // name still holds the last name added, so it is already interned, and a child under x is
    // created.
    EXPECT_EQ(Tree_addnode(t.get(), name, nullptr), 0) << "a known name still makes nodes";
    EXPECT_EQ(t->NodeCount, nodes + 1);
}

// Increasing names each go to the end, after a walk over the siblings. The walk fails once a node
// has 2113 children. A repeated name is still found. A name smaller than the first child is placed
// first without any walk.
TEST(NamingTree, ANodeTakes2113ChildrenByAppending) {
    TreePtr t = NewTree();
    char name[16];
    for (int i = 0; i < 2113; ++i) {
        std::snprintf(name, sizeof name, "c%04d", i);
        ASSERT_EQ(Tree_addnode(t.get(), name, nullptr), 0) << name;
    }
    EXPECT_EQ(Tree_addnode(t.get(), "c2113", nullptr), 0xae601);
    EXPECT_EQ(Tree_addnode(t.get(), "c2112", nullptr), 0) << "the last child is still found";
    EXPECT_EQ(Tree_addnode(t.get(), "a", nullptr), 0) << "a first child needs no walk";
    EXPECT_EQ(t->NodeCount, 1 + 2114);
}

// GetNearDownNodesOfTree follows first children from each child of the root, taking at most five
// steps. GetDataNodes lists, in pre-order, every node below the given one that holds data.
TEST(NamingTree, NearDownNodesAndDataNodes) {
    TreePtr t = NewTree();
    int d1, d2, d3, d4;
    AddPath(t.get(), {"a", "b", "c"}, &d1);
    AddPath(t.get(), {"a", "b", "d"}, &d2);
    AddPath(t.get(), {"a", "e"}, &d3);
    AddPath(t.get(), {"f", "1", "2", "3", "4", "5", "6", "7"}, &d4);
    AddPath(t.get(), {"a"}, &d3);
    // AddPath on the existing a adds nothing, so its data stays null.
    EXPECT_EQ(t->Current->Data, nullptr) << "adding an existing name changes nothing";
    t->Current->Data = &d3;  // an inner node with data

    TreeNode* list[8];
    int32_t count = -1;
    EXPECT_EQ(GetNearDownNodesOfTree(t.get(), list, 8, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(Path(list[0]), "a.b.c.");
    EXPECT_EQ(Path(list[1]), "f.1.2.3.4.5.") << "at most five first-child steps";
    // With room for one node, the call returns the overflow code after storing that one node.
    EXPECT_EQ(GetNearDownNodesOfTree(t.get(), list, 1, &count), 0xae601);
    EXPECT_EQ(count, 1);

    EXPECT_EQ(GetDataNodes(t->Root, list, 8, &count), 0);
    ASSERT_EQ(count, 5);
    const void* order[] = {&d3, &d1, &d2, &d3, &d4};  // a, a.b.c, a.b.d, a.e, f...7
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i]->Data, order[i]) << i;
    EXPECT_EQ(GetDataNodes(t->Current, list, 8, &count), 0);
    EXPECT_EQ(count, 3) << "the node itself is not listed";
    // Five data nodes and room for four give the overflow code.
    EXPECT_EQ(GetDataNodes(t->Root, list, 4, &count), 0xae601);
}

}  // namespace
}  // namespace tavrin::test
