// The naming tree: named nodes with parent, first-child and sibling links, a
// cursor that walks them, and the searches below a node. Node names are
// interned per tree, so every node of one name points to one copy.
//
// Operations return 0 or a code; those that return a pointer give null on
// failure. A failing operation leaves its code in ErrorRecord.LastErrorCode
// and records nothing; the pointer-returning ones also set it to 0 when they
// start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/errors/error_code.h"

namespace tavrin {

inline constexpr ErrorCode ErrTreeStartNull = EngineError(ProcSetGetByName, 0x20);    // 0xae001
inline constexpr ErrorCode ErrTreeUpNull = EngineError(ProcSetGetByName, 0x21);       // 0xae101
inline constexpr ErrorCode ErrTreeDown = EngineError(ProcSetGetByName, 0x22);         // 0xae201
inline constexpr ErrorCode ErrTreeNewNode = EngineError(ProcSetGetByName, 0x23);      // 0xae301
inline constexpr ErrorCode ErrTreeCreate = EngineError(ProcSetGetByName, 0x24);       // 0xae401
inline constexpr ErrorCode ErrTreeAddNodeNull = EngineError(ProcSetGetByName, 0x25);  // 0xae501
inline constexpr ErrorCode ErrTreeNoNextNodes = EngineError(ProcSetGetByName, 0x26);  // 0xae601
inline constexpr ErrorCode ErrTreeGetDataNull = EngineError(ProcSetGetByName, 0x27);  // 0xae701
inline constexpr ErrorCode ErrTreeFulAddrNull = EngineError(ProcSetGetByName, 0x28);  // 0xae801
inline constexpr ErrorCode ErrNearDownNull = EngineError(ProcSetGetByName, 0x29);     // 0xae901

inline constexpr int kTreeNames = 2720;         // distinct names per tree
inline constexpr int32_t kTreeMaxDepth = 8;     // deepest level Tree_down reaches
inline constexpr int kTreeSiblingSteps = 2112;  // sibling steps of Tree_addnode
inline constexpr int kTreePathSteps = 2112;     // levels of a dotted path
inline constexpr int kNearDownSteps = 5;        // first-child steps of GetNearDownNodes

struct TreeNode {
    TreeNode* Parent = nullptr;  // null for the root
    TreeNode* FirstChild = nullptr;
    TreeNode* Next = nullptr;    // next sibling
    const char* Name = nullptr;  // an interned name of the tree; null for the root
    void* Data = nullptr;        // the caller's data
};

struct Tree {
    TreeNode* Root = nullptr;
    TreeNode* Current = nullptr;  // the node the walk stands on
    int32_t Depth = 0;            // levels of Current below the root
    int32_t NodeCount = 0;        // nodes made for this tree, the root included

    // The distinct node names in the order they came, and their index.
    std::vector<std::unique_ptr<std::string>> Names;
    std::unordered_map<std::string_view, const char*> NameIndex;
    // Every node made for the tree; freed with the tree.
    std::vector<std::unique_ptr<TreeNode>> Nodes;
};

// A new tree with an unnamed root as its cursor; null (0xae401) when it
// cannot be made.
Tree* Tree_create();
// Frees the tree, its nodes and names (not the nodes' data).
void Tree_free(Tree* tree);

// A new node under the cursor, not yet linked as a child; null (0xae301)
// without a tree or when the name would be a 2721st distinct name.
TreeNode* Tree_newnode(Tree* tree, const char* name, void* data);

int Tree_start(Tree* tree);  // cursor to the root
int Tree_up(Tree* tree);     // cursor to its parent; at the root nothing changes
// Cursor to the child named `name`; 0xae201 when there is none, or when the
// cursor already stands at depth 8.
int Tree_down(Tree* tree, const char* name);
// Adds a child named `name` under the cursor unless the cursor has one: a name
// that sorts before the first child's goes first, any other goes last (only
// the first child is compared for order). The cursor does not move.
int Tree_addnode(Tree* tree, const char* name, void* data);
// The cursor's data; null (0xae701) without a tree.
void* Tree_getdata(Tree* tree);

// The dotted path of `node`: the names from below the root down to the node,
// each followed by a dot ("a.b.c."); the root gives "".
int Tree_getfuladdr(const TreeNode* node, std::string* text);

// For each child of `node`, in sibling order, the node reached by following
// first children (at most 5 steps), into list[0 ...]; *count of them.
// 0xae601 once `capacity` entries are used.
int GetNearDownNodes(const TreeNode* node, TreeNode** list, int32_t capacity, int32_t* count);
int GetNearDownNodesOfTree(const Tree* tree, TreeNode** list, int32_t capacity, int32_t* count);
// Every node below `node` that carries data, depth first (a node before its
// children, children in sibling order); `node` itself is not listed.
int GetDataNodes(const TreeNode* node, TreeNode** list, int32_t capacity, int32_t* count);

}  // namespace tavrin
