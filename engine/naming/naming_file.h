// The naming file: the channel file loaded into two naming trees, a name tree
// (each channel's name words as a path) and an address tree (host, node, port,
// unit, channel and status word as a path), joined per channel by a TreeItem;
// translation between names and address texts over them, the item's pointer
// slot, the splitting of dotted texts, the child listing, and SetGetByName,
// which runs engine requests for one named channel or every channel below a
// name. Dotted texts are split at dots; empty words between dots are skipped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/errors/error_code.h"
#include "engine/naming/naming_tree.h"

namespace tavrin {

inline constexpr ErrorCode ErrNamingFileOpen = EngineError(ProcSetGetByName, 0x2a);       // 0xaea01
inline constexpr ErrorCode ErrNamingHostMax = EngineError(ProcSetGetByName, ActHostMax);  // 0xac801
inline constexpr ErrorCode ErrNamingNodeMax = EngineError(ProcSetGetByName, ActNodeMax);  // 0xac701
inline constexpr ErrorCode ErrNamingPortMax = EngineError(ProcSetGetByName, ActPortMax);  // 0xac601
inline constexpr ErrorCode ErrNamingUnitMax = EngineError(ProcSetGetByName, ActUnitMax);  // 0xac501
inline constexpr ErrorCode ErrNamingChanMax = EngineError(ProcSetGetByName, ActChanMax);  // 0xac401
inline constexpr ErrorCode ErrTreeItemNull = EngineError(ProcSetGetByName, 0x2c);         // 0xaec01
inline constexpr ErrorCode ErrTreeItemNone = EngineError(ProcSetGetByName, 0x2d);         // 0xaed01
inline constexpr ErrorCode ErrTreeNodeNull = EngineError(ProcSetGetByName, 0x2e);         // 0xaee01
inline constexpr ErrorCode ErrTreeAddrNull = EngineError(ProcSetGetByName, 0x30);         // 0xaf001
inline constexpr ErrorCode ErrTreeAddrNoItem = EngineError(ProcSetGetByName, 0x31);       // 0xaf101
inline constexpr ErrorCode ErrTreeAddrPath = EngineError(ProcSetGetByName, 0x32);         // 0xaf201
inline constexpr ErrorCode ErrAdrByNodeNull = EngineError(ProcSetGetByName, 0x33);        // 0xaf301
inline constexpr ErrorCode ErrAdrByNodeNoItem = EngineError(ProcSetGetByName, 0x34);      // 0xaf401
inline constexpr ErrorCode ErrAdrByNodePath = EngineError(ProcSetGetByName, 0x35);        // 0xaf501
inline constexpr ErrorCode ErrTreeNameNull = EngineError(ProcSetGetByName, 0x36);         // 0xaf601
inline constexpr ErrorCode ErrTreeNameNoItem = EngineError(ProcSetGetByName, 0x37);       // 0xaf701
inline constexpr ErrorCode ErrTreeNamePath = EngineError(ProcSetGetByName, 0x38);         // 0xaf801
inline constexpr ErrorCode ErrNamByNodeNull = EngineError(ProcSetGetByName, 0x39);        // 0xaf901
inline constexpr ErrorCode ErrNamByNodeNoItem = EngineError(ProcSetGetByName, 0x3a);      // 0xafa01
inline constexpr ErrorCode ErrNamByNodePath = EngineError(ProcSetGetByName, 0x3b);        // 0xafb01
inline constexpr ErrorCode ErrSetPointerNull = EngineError(ProcSetGetByName, 0x3c);       // 0xafc01
inline constexpr ErrorCode ErrItemPointerNone = EngineError(ProcSetGetByName, 0x3d);      // 0xafd01
inline constexpr ErrorCode ErrGetPointerNull = EngineError(ProcSetGetByName, 0x3e);       // 0xafe01
inline constexpr ErrorCode ErrSplitTreeText = EngineError(ProcSetGetByName, 0x3f);        // 0xaff01

inline constexpr int32_t kByNameMax = 2112;          // channels one SetGetByName reaches
inline constexpr int32_t kChildNamesMax = 66;        // names ListChildNames lists
inline constexpr uint32_t kAddressDataBit = 0x8000;  // cleared by a sixth word "Data"

// One channel of the naming file: its last node in each tree.
struct TreeItem {
    TreeNode* AddrNode = nullptr;
    TreeNode* NameNode = nullptr;
    void* Pointer = nullptr;  // free for the caller
};

// Loads the channel lines of `host` from "Cnf_Chan.txt" into both trees, up to
// the 99 line or the end of the file. It stops at the first bad line (the
// trees keep the lines before it). A line whose name path another line had
// reuses that line's item, which then leads to the later address.
int LoadNamingFile(int32_t host, Tree* names, Tree* addrs);
// Frees two trees that LoadNamingFile filled, with their items.
void ReleaseNamingTrees(Tree* names, Tree* addrs);

// The item at the end of a dotted text, or null (code in LastErrorCode;
// 0xaed01 when the node reached carries none).
TreeItem* GetTreeItem(Tree* tree, const char* text);
// The node at the end of a dotted text, or null (code in LastErrorCode).
TreeNode* GetTreeNode(Tree* tree, const char* text);

// The address path ("0.0.1.2.7.54.") of a channel name in the name tree, and
// the name path ("Crate1.Temp.Air.Out.In.") of an address text in the address
// tree; the ...ByNode forms start from a node carrying the item.
int GetTreeAddr(Tree* names, const char* name, std::string* text);
int GetTreAdrByNode(const TreeNode* node, std::string* text);
int GetTreeName(Tree* addrs, const char* address, std::string* text);
int GetTreNamByNode(const TreeNode* node, std::string* text);

int SetItemPointer(Tree* tree, const char* text, void* pointer);
int GetItemPointer(Tree* tree, const char* text, void** pointer);

// The first five words of an address text as numbers, each stored as it is
// read (0xaff01 at the first missing one); then bit 15 of *word cleared when
// the sixth word is "Data", else set.
int SplitTreeAddress(const char* text, int32_t* host, int32_t* node, int32_t* port, int32_t* unit,
                     int32_t* chan, uint32_t* word);
// Up to five words of a dotted text into the last of the five outputs, the
// first ones empty ("a.b" gives "", "", "", "a", "b"); 0xaff01 without a word.
int SplitTreeName(const char* text, std::string* w1, std::string* w2, std::string* w3,
                  std::string* w4, std::string* w5);

// Sets SystemFlags to `option`, loads fresh trees for `host`, and lists the
// full names of the first leaves of the children of node word1.word2, each
// followed by a blank (at most 66 names) in *text; *count is the number of
// children. *text points to a buffer that the next call rewrites.
int ListChildNames(uint32_t option, int32_t host, const char* word1, const char* word2,
                   const char** text, int32_t* count);

// A request by channel name: the name tree and address tree of the process
// are loaded on the first call that succeeds. Codes 32, 36, 40, 44, 48, 52, 56,
// 60 and 144 (and their negatives, which set LimitCheckFlag) run for every
// channel below the name, into values[i] and statuses[i] and *count; any other
// code runs one request for the named channel into values[0] and statuses[0].
// Failures are recorded. 0xae601 when more channels lie below the name than
// 2112 or than the arrays hold.
int32_t SetGetByName(const char* name, const int32_t* code, const int32_t* data,
                     std::span<float> values, std::span<uint32_t> statuses, int32_t* error,
                     int32_t* count);

// Copies of the current-request state. The value crosses as its 32 bits.
void SetCurrAddress(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                    uint32_t valueBits, uint32_t status, uint32_t errorCode, uint32_t option);
void GetCurrAddress(int32_t* host, int32_t* node, int32_t* port, int32_t* unit, int32_t* chan,
                    uint32_t* valueBits, uint32_t* status, uint32_t* errorCode);
void GetSystParams(uint32_t* option, int32_t* hostTimeout, int32_t* hostParam, int32_t* limitCheck,
                   uint32_t* systStatus, uint32_t* currStatus, Tree** nameTree,
                   uint32_t* errorCode);

// Releases the by-name trees (the next SetGetByName loads them again) and
// empties the child listing.
void ResetNamingFile();

}  // namespace tavrin
