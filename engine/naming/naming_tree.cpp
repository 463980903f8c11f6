/*
 * Nodes live in the tree's Nodes vector and names in its Names table, so the raw Parent,
 * FirstChild, Next and Name pointers stay valid until Tree_free. Building needs an order: place
 * the cursor with Tree_start and Tree_down, then Tree_addnode, which uses Tree_newnode for a node
 * whose parent is the cursor and then links it among the cursor's children. Tree_getfuladdr,
 * GetNearDownNodes and GetDataNodes only follow links and never move the cursor. Failures go
 * through Fail into ErrorRecord.LastErrorCode.
 */
#include "engine/naming/naming_tree.h"

#include <cstring>
#include <new>

#include "engine/errors/error_record.h"

namespace tavrin {

namespace {

// Returning the code as int lets callers write return Fail(...).
int Fail(ErrorCode code) {
    ErrorRecord.LastErrorCode = code;
    return static_cast<int>(code);
}

// Names in byte order; a missing name (the root's) sorts as the empty text.
int CompareNames(const char* a, const char* b) {
    // The root's null name and an empty name compare equal, so CompareNames(nullptr, "") is 0.
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}
bool SameName(const char* a, const char* b) {
    return CompareNames(a, b) == 0;
}

// The tree's copy of `name`: the one already there, or a new entry; null when
// the table is full.
const char* InternName(Tree* tree, const char* name) {
    // A repeated name costs no table slot, so after 2720 distinct names a repeat still succeeds
    // and only a new name gets null.
    auto found = tree->NameIndex.find(name);
    if (found != tree->NameIndex.end()) return found->second;
    if (tree->Names.size() >= kTreeNames) return nullptr;
    // Each string has its own heap block, so its c_str() and the string_view key made from it stay
    // valid when Names grows and moves its unique_ptrs.
    tree->Names.push_back(std::make_unique<std::string>(name));
    const std::string& copy = *tree->Names.back();
    tree->NameIndex.emplace(copy, copy.c_str());
    return copy.c_str();
}

// The node is not put into any sibling list here; the caller links it, so NodeCount also counts
// nodes that are never linked.
TreeNode* MakeNode(Tree* tree, TreeNode* parent, const char* name, void* data) {
    tree->Nodes.push_back(std::make_unique<TreeNode>());
    TreeNode* node = tree->Nodes.back().get();
    node->Parent = parent;
    node->Name = name;
    node->Data = data;
    ++tree->NodeCount;
    return node;
}

}  // namespace

Tree* Tree_create() {
    ErrorRecord.LastErrorCode = 0;
    try {
        auto tree = std::make_unique<Tree>();
        // The root's null Parent is where Tree_getfuladdr stops, so the root adds nothing to a
        // path.
        tree->Root = MakeNode(tree.get(), nullptr, nullptr, nullptr);
        tree->Current = tree->Root;
        return tree.release();
    } catch (const std::bad_alloc&) {
        // The unique_ptr frees a partly built tree when make_unique or push_back throws.
        Fail(ErrTreeCreate);
        return nullptr;
    }
}

void Tree_free(Tree* tree) {
    delete tree;
}

TreeNode* Tree_newnode(Tree* tree, const char* name, void* data) {
    ErrorRecord.LastErrorCode = 0;
    if (tree == nullptr) {
        Fail(ErrTreeNewNode);
        return nullptr;
    }
    try {
        const char* interned = nullptr;
        // A null name gives a nameless node and uses no name slot.
        if (name != nullptr) {
            interned = InternName(tree, name);
            if (interned == nullptr) {
                Fail(ErrTreeNewNode);
                return nullptr;
            }
        }
        // The node is unlinked, so Tree_down cannot find it until Tree_addnode puts it under its
        // parent.
        return MakeNode(tree, tree->Current, interned, data);
    } catch (const std::bad_alloc&) {
        Fail(ErrTreeNewNode);
        return nullptr;
    }
}

int Tree_start(Tree* tree) {
    if (tree == nullptr) return Fail(ErrTreeStartNull);
    tree->Current = tree->Root;
    tree->Depth = 0;
    return 0;
}

int Tree_up(Tree* tree) {
    if (tree == nullptr) return Fail(ErrTreeUpNull);
    if (tree->Current->Parent != nullptr) {
        tree->Current = tree->Current->Parent;
        --tree->Depth;
    }
    return 0;
}

int Tree_down(Tree* tree, const char* name) {
    // The depth test comes before any search, so the cursor never goes below depth 8 through
    // Tree_down; Tree_addnode itself has no depth limit.
    if (tree == nullptr || name == nullptr || tree->Depth >= kTreeMaxDepth) {
        return Fail(ErrTreeDown);
    }
    for (TreeNode* child = tree->Current->FirstChild; child != nullptr; child = child->Next) {
        if (SameName(child->Name, name)) {
            tree->Current = child;
            ++tree->Depth;
            return 0;
        }
    }
    // With no match, the cursor and Depth stay unchanged.
    return Fail(ErrTreeDown);
}

int Tree_addnode(Tree* tree, const char* name, void* data) {
    if (tree == nullptr || name == nullptr) return Fail(ErrTreeAddNodeNull);
    TreeNode* parent = tree->Current;
    TreeNode* first = parent->FirstChild;
    TreeNode* after = nullptr;  // the sibling the new node follows; null: it goes first
    if (first != nullptr) {
        // With children "b", "d": adding "a" makes it first, but adding "c" puts it after "d", so
        // the list is not fully sorted.
        int order = CompareNames(first->Name, name);
        // A duplicate returns 0 and keeps the existing node's data; the new data is dropped.
        if (order == 0) return 0;
        if (order < 0) {
            after = first;
            // The walk fails (0xae601) when it reaches the 2113th child without a match, even if
            // that child is the last.
            for (int steps = 0; after->Next != nullptr;) {
                after = after->Next;
                if (SameName(after->Name, name)) return 0;
                if (++steps == kTreeSiblingSteps) return Fail(ErrTreeNoNextNodes);
            }
        }
    }
    // The cursor has not moved, so the new node's parent is `parent`; on success this also resets
    // LastErrorCode to 0.
    TreeNode* node = Tree_newnode(tree, name, data);
    if (node == nullptr) return Fail(ErrTreeNewNode);
    if (after == nullptr) {
        // A new first child keeps the old list after it.
        node->Next = first;
        parent->FirstChild = node;
    } else {
        after->Next = node;
    }
    return 0;
}

void* Tree_getdata(Tree* tree) {
    ErrorRecord.LastErrorCode = 0;
    if (tree == nullptr) {
        Fail(ErrTreeGetDataNull);
        return nullptr;
    }
    // A null result can be either the data or a failure; LastErrorCode, set to 0 on entry, tells
    // which.
    return tree->Current->Data;
}

int Tree_getfuladdr(const TreeNode* node, std::string* text) {
    if (node == nullptr || text == nullptr) return Fail(ErrTreeFulAddrNull);
    std::vector<const TreeNode*> path;
    // A path longer than 2112 levels fails before text is cleared, so *text keeps its old content.
    for (const TreeNode* n = node; n->Parent != nullptr; n = n->Parent) {
        if (path.size() == kTreePathSteps) return Fail(ErrTreeNoNextNodes);
        path.push_back(n);
    }
    text->clear();
    // The path was collected bottom-up; reversing it gives c under b under a as "a.b.c.".
    for (auto n = path.rbegin(); n != path.rend(); ++n) {
        // A nameless node below the root gives an empty word, as in "a..c.".
        if ((*n)->Name != nullptr) *text += (*n)->Name;
        *text += '.';
    }
    return 0;
}

int GetNearDownNodes(const TreeNode* node, TreeNode** list, int32_t capacity, int32_t* count) {
    // *count is 0 even when a later argument is null.
    if (count != nullptr) *count = 0;
    if (node == nullptr || list == nullptr || count == nullptr) return Fail(ErrNearDownNull);
    for (TreeNode* child = node->FirstChild; child != nullptr; child = child->Next) {
        TreeNode* leaf = child;
        // A childless child is listed as itself; a child with a chain of 7 first children gives
        // the node 5 levels below it.
        for (int steps = 0; steps < kNearDownSteps && leaf->FirstChild != nullptr; ++steps) {
            leaf = leaf->FirstChild;
        }
        // The capacity test comes before the store, so on failure the list is full and *count
        // equals capacity; capacity 0 fails on any child.
        if (*count >= capacity) return Fail(ErrTreeNoNextNodes);
        list[(*count)++] = leaf;
    }
    return 0;
}

int GetNearDownNodesOfTree(const Tree* tree, TreeNode** list, int32_t capacity, int32_t* count) {
    if (count != nullptr) *count = 0;
    if (tree == nullptr) return Fail(ErrNearDownNull);
    return GetNearDownNodes(tree->Root, list, capacity, count);
}

int GetDataNodes(const TreeNode* node, TreeNode** list, int32_t capacity, int32_t* count) {
    // Unlike GetNearDownNodes, *count keeps its old value when an argument is null.
    if (node == nullptr || list == nullptr || count == nullptr) return Fail(ErrNearDownNull);
    *count = 0;
    // Depth first without recursion: down to the first child, else on to the
    // next sibling of the nearest node below `node` that has one.
    TreeNode* n = node->FirstChild;
    while (n != nullptr) {
        // A node is tested before its children are visited, which gives the parent-first order.
        if (n->Data != nullptr) {
            if (*count >= capacity) return Fail(ErrTreeNoNextNodes);
            list[(*count)++] = n;
        }
        if (n->FirstChild != nullptr) {
            n = n->FirstChild;
            continue;
        }
        while (n != node && n->Next == nullptr) n = n->Parent;
        // Tracing `node` with children x (child y) and z: visit x, then y; y has no sibling, so
        // climb to x and go on to z; z has none, so climb to `node` and stop.
        n = n == node ? nullptr : n->Next;
    }
    return 0;
}

}  // namespace tavrin
