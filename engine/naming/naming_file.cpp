/*
 * Builds two trees from the channel file for one host. The name tree's paths are the words before
 * the "!" mark, and the address tree's paths are the six words after it; each name leaf and its
 * address leaf share one TreeItem. Lookups walk a dotted text down one tree and follow the item to
 * the other tree's node to get that node's full path. SetGetByName keeps its pair of trees in
 * globals, loaded by its first successful call and kept until ResetNamingFile, and sends each
 * request through the shared CurrAddress, CurrValue and CurrStatus. ListChildNames builds and
 * frees its own pair on each call.
 */
#include "engine/naming/naming_file.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/errors/error_record.h"
#include "engine/model/config_files.h"
#include "engine/model/config_reader.h"
#include "engine/model/func_code.h"
#include "engine/model/request_words.h"
#include "engine/model/snapshot_reader.h"
#include "engine/model/tables.h"
#include "engine/naming/chan_names.h"
#include "engine/operations/func_table.h"
#include "engine/requests/client.h"
#include "engine/requests/scan_dump.h"

namespace tavrin {

namespace {

constexpr int kFileWords = 16;
constexpr int kMarkWords = 7;     // the "!" word is one of the first seven
constexpr int kAddressWords = 6;  // host, node, port, unit, channel, status word

// The trees of SetGetByName, loaded by its first call that succeeds.
Tree* ByNameNames;
// Set together with ByNameNames only after a complete load, so a non-null ByNameNames means both
// trees are ready.
Tree* ByNameAddrs;
// The result text of ListChildNames, rewritten by each call.
std::string ChildNames;

void SetLastError(ErrorCode code) {
    ErrorRecord.LastErrorCode = code;
}

// The non-empty words of a dotted text.
std::vector<std::string> DottedWords(std::string_view text) {
    // Empty words are dropped: "a..b." gives a and b, and "" gives none.
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('.', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The cursor to the end of a dotted text; false (the code in LastErrorCode)
// when a step fails.
bool WalkDotted(Tree* tree, const char* text) {
    Tree_start(tree);
    for (const std::string& word : DottedWords(text)) {
        if (Tree_down(tree, word.c_str()) != 0) return false;
    }
    return true;
}

// Adds the path of `words` below the root, from the root down; the cursor ends
// on its last node.
int AddPath(Tree* tree, const std::vector<std::string>& words) {
    Tree_start(tree);
    for (const std::string& word : words) {
        // Stops at the first failing tree call and returns its code.
        if (int r = Tree_addnode(tree, word.c_str(), nullptr)) return r;
        if (int r = Tree_down(tree, word.c_str())) return r;
    }
    return 0;
}

std::string UnquotedWord(const ConfigWords& w, int i) {
    char word[kWordChars + 1];
    w.TextUnquoted(i, word, sizeof word);
    return word;
}

// The path of the item of `node` through `end` (the item's AddrNode or
// NameNode), with the codes of a missing node, a node without an item and a
// failed path.
int ItemPath(const TreeNode* node, TreeNode* TreeItem::*end, std::string* text, ErrorCode nullCode,
             ErrorCode noItemCode, ErrorCode pathCode) {
    if (node == nullptr || text == nullptr) return static_cast<int>(nullCode);
    // The node's Data is taken as its TreeItem; the member pointer picks which of the item's two
    // nodes supplies the path.
    auto* item = static_cast<TreeItem*>(node->Data);
    if (item == nullptr) return static_cast<int>(noItemCode);
    return Tree_getfuladdr(item->*end, text) == 0 ? 0 : static_cast<int>(pathCode);
}

int PathOfText(Tree* tree, const char* text, TreeNode* TreeItem::*end, std::string* out,
               ErrorCode nullCode, ErrorCode noItemCode, ErrorCode pathCode) {
    if (tree == nullptr || text == nullptr || out == nullptr) return static_cast<int>(nullCode);
    // GetTreeItem leaves its own reason in LastErrorCode; the caller gets only noItemCode.
    TreeItem* item = GetTreeItem(tree, text);
    if (item == nullptr) return static_cast<int>(noItemCode);
    return Tree_getfuladdr(item->*end, out) == 0 ? 0 : static_cast<int>(pathCode);
}

int32_t RecordAt(int32_t code, const AddrWords& at) {
    // Records the code with the five levels, then hands it back so that callers can record and
    // return in one step.
    SetDCSerror(static_cast<ErrorCode>(code), at.Hs, at.Nd, at.Pr, at.Un, at.Ch);
    return code;
}

int32_t RecordAtHost(int32_t code) {
    // Only the host is known here, so the other four levels are 99.
    return RecordAt(code, AddrWords{CurrAddress.Hs, kListEnd, kListEnd, kListEnd, kListEnd});
}

// Makes and loads the by-name trees unless an earlier call did.
int32_t LoadByNameTrees() {
    if (ByNameNames != nullptr) return 0;
    // The earlier code is restored once both trees exist, though LoadNamingFile clears it again as
    // its first step.
    uint32_t kept = ErrorRecord.LastErrorCode;
    SetLastError(0);
    Tree* names = Tree_create();
    Tree* addrs = Tree_create();
    if (names == nullptr || addrs == nullptr) {
        ReleaseNamingTrees(names, addrs);
        return static_cast<int32_t>(ErrTreeCreate);
    }
    SetLastError(kept);
    if (int r = LoadNamingFile(CurrAddress.Hs, names, addrs)) {
        ReleaseNamingTrees(names, addrs);  // the next call tries again
        return r;
    }
    // The globals are set only after a full load, so a failed load leaves them null.
    ByNameNames = names;
    ByNameAddrs = addrs;
    return 0;
}

// The codes that SetGetByName runs for every channel below a name: those a
// caller may send that address one channel, and the dump.
bool RunsBelowName(int64_t code) {
    if (code < 0 || code > func::Highest) return false;
    const FuncCodeEntry* row = FuncRowOf(static_cast<int32_t>(code));
    if (row == nullptr) return false;
    // A code whose row names exactly all five levels addresses a single channel; the dump code
    // joins it whatever its levels. A refused five-level code takes the single-item path instead.
    constexpr uint8_t kChannel = kLevelHost | kLevelNode | kLevelPort | kLevelUnit | kLevelChan;
    return (row->Levels == kChannel && row->Take != ClientTake::Refused) ||
           row->Take == ClientTake::Dump;
}

// CurrAddress from a node's address path.
int32_t CurrAddressOf(const TreeNode* node) {
    std::string text;
    // The node's item gives its address-tree path (host.node.port.unit.chan.status), which
    // SplitTreeAddress turns into the five levels; the data flag is discarded.
    if (int r = GetTreAdrByNode(node, &text)) return r;
    uint32_t flags = 0;
    return SplitTreeAddress(text.c_str(), &CurrAddress.Hs, &CurrAddress.Nd, &CurrAddress.Pr,
                            &CurrAddress.Un, &CurrAddress.Ch, &flags);
}

int32_t RequestCurrAddress(const int32_t* code, const int32_t* data, uint32_t* status,
                           int32_t* error) {
    // The reply value lands in CurrValue, which the callers copy out straight after.
    return SetGetByAddress(&CurrAddress.Hs, &CurrAddress.Nd, &CurrAddress.Pr, &CurrAddress.Un,
                           &CurrAddress.Ch, code, data, &CurrValue, status, error);
}

}  // namespace

int LoadNamingFile(int32_t host, Tree* names, Tree* addrs) {
    SetLastError(0);
    if (int r = Tree_start(names)) return r;
    if (int r = Tree_start(addrs)) return r;
    ConfigFile file(CnfFileNames.Chan);
    if (!file.IsOpen()) return static_cast<int>(ErrNamingFileOpen);
    // The first line is a header and is not read as a channel.
    file.SkipLine();
    ConfigWords w;
    while (file.Next(&w, kFileWords, kWordChars)) {
        int k = 0;
        while (k < kMarkWords && !w.Is(k, "!")) ++k;
        if (k == kMarkWords) return static_cast<int>(ErrNoChanMark);
        const int32_t lineHost = w.DecimalUnquoted(k + 1);
        // A host of 99 ends the table; lines after it are not read.
        if (lineHost == kListEnd) break;
        // Any host of 1 or more fails the whole load, even on a line meant for another host.
        if (lineHost >= 1) return static_cast<int>(ErrNamingHostMax);
        if (lineHost != host) continue;
        const AddrWords at{lineHost, w.DecimalUnquoted(k + 2), w.DecimalUnquoted(k + 3),
                           w.DecimalUnquoted(k + 4), w.DecimalUnquoted(k + 5)};
        if (ErrorCode code = FirstBadLevel({{at.Nd, 1, ErrNamingNodeMax},
                                            {at.Pr, 2, ErrNamingPortMax},
                                            {at.Un, 16, ErrNamingUnitMax},
                                            {at.Ch, kChanCount, ErrNamingChanMax}})) {
            return static_cast<int>(code);
        }
        // A 99 in any lower level marks a line without a channel, which is skipped once its limits
        // have passed.
        if (at.Nd == kListEnd || at.Pr == kListEnd || at.Un == kListEnd || at.Ch == kListEnd) {
            continue;
        }

        std::vector<std::string> namePath;
        // The name path is words 1 to k-1, so word 0 and the mark are left out; with the mark at
        // word 6 the name has five words.
        for (int i = 1; i < k; ++i) namePath.push_back(UnquotedWord(w, i));
        if (int r = AddPath(names, namePath)) return r;
        auto* item = static_cast<TreeItem*>(names->Current->Data);
        // A repeated name reuses its item: the later line's address node replaces AddrNode, while
        // the earlier address node still points at the same item.
        if (item == nullptr) item = new (std::nothrow) TreeItem;
        if (item == nullptr) return static_cast<int>(ErrTreeNewNode);
        names->Current->Data = item;
        item->NameNode = names->Current;

        std::vector<std::string> addressPath;
        // Six words from k+1: host, node, port, unit, channel and the status word, each unquoted.
        for (int i = 1; i <= kAddressWords; ++i) addressPath.push_back(UnquotedWord(w, k + i));
        if (int r = AddPath(addrs, addressPath)) return r;
        // The address leaf shares the item with the name leaf; only the name tree's nodes are used
        // to release it.
        addrs->Current->Data = item;
        item->AddrNode = addrs->Current;
    }
    return 0;
}

void ReleaseNamingTrees(Tree* names, Tree* addrs) {
    // Every item is the data of one node of the name tree (of more than one
    // only when both trees are one).
    if (names != nullptr) {
        std::unordered_set<TreeItem*> items;
        // The set holds each item once, plus nullptr for nodes without an item, so no item is
        // deleted twice.
        for (const auto& node : names->Nodes) items.insert(static_cast<TreeItem*>(node->Data));
        for (TreeItem* item : items) delete item;
    }
    Tree_free(names);
    // When one tree is passed as both, it is freed once.
    if (addrs != names) Tree_free(addrs);
}

TreeItem* GetTreeItem(Tree* tree, const char* text) {
    // The error is cleared first, so after a null return LastErrorCode tells apart a bad argument,
    // a failed step of the walk and a node without an item.
    SetLastError(0);
    if (tree == nullptr || text == nullptr) {
        SetLastError(ErrTreeItemNull);
        return nullptr;
    }
    if (!WalkDotted(tree, text)) return nullptr;
    auto* item = static_cast<TreeItem*>(Tree_getdata(tree));
    if (item == nullptr) SetLastError(ErrTreeItemNone);
    return item;
}

TreeNode* GetTreeNode(Tree* tree, const char* text) {
    // Unlike GetTreeItem, this reports a bad argument before the clear, and success returns the
    // node even when it carries no item.
    if (tree == nullptr || text == nullptr) {
        SetLastError(ErrTreeNodeNull);
        return nullptr;
    }
    SetLastError(0);
    return WalkDotted(tree, text) ? tree->Current : nullptr;
}

int GetTreeAddr(Tree* names, const char* name, std::string* text) {
    // From the name tree to the address path: the name must reach a node that carries an item.
    return PathOfText(names, name, &TreeItem::AddrNode, text, ErrTreeAddrNull, ErrTreeAddrNoItem,
                      ErrTreeAddrPath);
}

int GetTreAdrByNode(const TreeNode* node, std::string* text) {
    return ItemPath(node, &TreeItem::AddrNode, text, ErrAdrByNodeNull, ErrAdrByNodeNoItem,
                    ErrAdrByNodePath);
}

int GetTreeName(Tree* addrs, const char* address, std::string* text) {
    // The reverse lookup: an address path in the address tree gives the name path.
    return PathOfText(addrs, address, &TreeItem::NameNode, text, ErrTreeNameNull, ErrTreeNameNoItem,
                      ErrTreeNamePath);
}

int GetTreNamByNode(const TreeNode* node, std::string* text) {
    return ItemPath(node, &TreeItem::NameNode, text, ErrNamByNodeNull, ErrNamByNodeNoItem,
                    ErrNamByNodePath);
}

int SetItemPointer(Tree* tree, const char* text, void* pointer) {
    SetLastError(0);
    if (tree == nullptr || text == nullptr) return static_cast<int>(ErrSetPointerNull);
    TreeItem* item = GetTreeItem(tree, text);
    // Any lookup failure becomes ErrItemPointerNone; the specific reason stays in LastErrorCode,
    // set by GetTreeItem.
    if (item == nullptr) return static_cast<int>(ErrItemPointerNone);
    item->Pointer = pointer;
    return 0;
}

int GetItemPointer(Tree* tree, const char* text, void** pointer) {
    SetLastError(0);
    if (tree == nullptr || text == nullptr || pointer == nullptr) {
        return static_cast<int>(ErrGetPointerNull);
    }
    TreeItem* item = GetTreeItem(tree, text);
    if (item == nullptr) return static_cast<int>(ErrItemPointerNone);
    *pointer = item->Pointer;
    return 0;
}

int SplitTreeAddress(const char* text, int32_t* host, int32_t* node, int32_t* port, int32_t* unit,
                     int32_t* chan, uint32_t* word) {
    int32_t* outputs[] = {host, node, port, unit, chan};
    if (text == nullptr || word == nullptr) return static_cast<int>(ErrSplitTreeText);
    for (int32_t* out : outputs) {
        if (out == nullptr) return static_cast<int>(ErrSplitTreeText);
    }
    const std::vector<std::string> words = DottedWords(text);
    for (size_t i = 0; i < std::size(outputs); ++i) {
        // Outputs before a missing word are already written when this fails; "0.1.2" fills host,
        // node and port first.
        if (i >= words.size()) return static_cast<int>(ErrSplitTreeText);
        *outputs[i] = DecimalOf(words[i].c_str());
    }
    // Only this bit of *word changes: "0.0.1.3.12.Data" clears it, and any other sixth word, or
    // none, sets it.
    if (words.size() > std::size(outputs) && words[std::size(outputs)] == "Data") {
        *word &= ~kAddressDataBit;
    } else {
        *word |= kAddressDataBit;
    }
    return 0;
}

int SplitTreeName(const char* text, std::string* w1, std::string* w2, std::string* w3,
                  std::string* w4, std::string* w5) {
    std::string* outputs[] = {w1, w2, w3, w4, w5};
    constexpr size_t kOutputs = std::size(outputs);
    if (text == nullptr) return static_cast<int>(ErrSplitTreeText);
    for (std::string* out : outputs) {
        if (out == nullptr) return static_cast<int>(ErrSplitTreeText);
    }
    const std::vector<std::string> words = DottedWords(text);
    // An empty or all-dot text fails here.
    if (words.empty()) return static_cast<int>(ErrSplitTreeText);
    const size_t n = words.size() < kOutputs ? words.size() : kOutputs;
    // Words are right-aligned: "A.B.C" clears w1 and w2 and puts A, B and C into w3, w4 and w5.
    // Past five words, only the first five are kept.
    for (size_t i = 0; i < kOutputs - n; ++i) outputs[i]->clear();
    for (size_t i = 0; i < n; ++i) *outputs[kOutputs - n + i] = words[i];
    return 0;
}

int ListChildNames(uint32_t option, int32_t host, const char* word1, const char* word2,
                   const char** text, int32_t* count) {
    if (word1 == nullptr || word2 == nullptr || text == nullptr || count == nullptr) {
        return static_cast<int>(ErrNearDownNull);
    }
    // Sets CurrAddress to the host with zeros, the value and status to 0, LastErrorCode to 0 and
    // SystemFlags to option, all before anything can fail.
    SetCurrAddress(host, 0, 0, 0, 0, 0, 0, 0, option);
    Tree* names = Tree_create();
    Tree* addrs = Tree_create();
    // The trees serve this call only.
    struct Release {
        Tree* names;
        Tree* addrs;
        // Runs on every return below, so the trees of this call are released on each path,
        // failures included.
        ~Release() { ReleaseNamingTrees(names, addrs); }
    } release{names, addrs};
    if (names == nullptr || addrs == nullptr) return static_cast<int>(ErrTreeCreate);
    if (int r = LoadNamingFile(host, names, addrs)) return r;

    ChildNames.clear();
    const std::string path = std::string(word1) + "." + word2;
    TreeNode* node = GetTreeNode(names, path.c_str());
    // A node has at most one child per distinct name.
    std::vector<TreeNode*> leaves(kTreeNames);
    int32_t n = 0;
    if (int r = GetNearDownNodes(node, leaves.data(), kTreeNames, &n)) return r;
    // Only the first kChildNamesMax children are named, yet *count receives all n found.
    for (int32_t i = 0; i < n && i < kChildNamesMax; ++i) {
        std::string name;
        if (int r = GetTreNamByNode(leaves[i], &name)) return r;
        // A path "A.B.C." is appended as "A.B.C" followed by one separating space.
        name.pop_back();  // the path's final dot
        ChildNames += name;
        ChildNames += ' ';
    }
    *count = n;
    *text = ChildNames.c_str();
    return 0;
}

int32_t SetGetByName(const char* name, const int32_t* code, const int32_t* data,
                     std::span<float> values, std::span<uint32_t> statuses, int32_t* error,
                     int32_t* count) {
    if (name == nullptr || code == nullptr || data == nullptr || error == nullptr ||
        count == nullptr) {
        return static_cast<int32_t>(ErrNamingArgument);
    }
    int64_t c = *code;
    // A negative code asks for a limit check: the flag records the sign, and c holds the magnitude
    // in 64 bits, so -2147483648 stays positive.
    LimitCheckFlag = c < 0 ? 1 : 0;
    if (c < 0) c = -c;
    if (int32_t r = LoadByNameTrees()) return RecordAtHost(r);

    if (!RunsBelowName(c)) {
        if (values.empty() || statuses.empty()) {
            return RecordAtHost(static_cast<int32_t>(ErrTreeNoNextNodes));
        }
        std::string text;
        // The name must reach a channel's own node; that node's item gives the address path.
        if (int32_t r = GetTreeAddr(ByNameNames, name, &text)) return RecordAtHost(r);
        uint32_t flags = 0;
        if (int32_t r =
                SplitTreeAddress(text.c_str(), &CurrAddress.Hs, &CurrAddress.Nd, &CurrAddress.Pr,
                                 &CurrAddress.Un, &CurrAddress.Ch, &flags)) {
            return RecordAt(r, CurrAddress);
        }
        uint32_t status = 0;
        // The caller's code goes out with its sign, unlike the codes sent in the loop below.
        if (int32_t r = RequestCurrAddress(code, data, &status, error)) {
            return RecordAt(r, CurrAddress);
        }
        values[0] = CurrValue;
        CurrStatus = status;
        statuses[0] = status;
        // This path leaves *count as it was.
        return 0;
    }

    // The saved code is restored only when the node is found; on failure, the walk's own code is
    // the one recorded.
    const uint32_t kept = ErrorRecord.LastErrorCode;
    SetLastError(0);
    TreeNode* node = GetTreeNode(ByNameNames, name);
    if (node == nullptr)
        return RecordAt(static_cast<int32_t>(ErrorRecord.LastErrorCode), CurrAddress);
    SetLastError(kept);

    std::vector<TreeNode*> list(kByNameMax);
    int32_t n = 0;
    if (int32_t r = GetDataNodes(node, list.data(), kByNameMax, &n))
        return RecordAt(r, CurrAddress);
    if (n == 0) {
        *count = 0;
        return 0;
    }
    // The whole list must fit both spans before any request is sent.
    if (static_cast<size_t>(n) > values.size() || static_cast<size_t>(n) > statuses.size()) {
        return RecordAt(static_cast<int32_t>(ErrTreeNoNextNodes), CurrAddress);
    }
    const int32_t each = static_cast<int32_t>(c);
    for (int32_t i = 0; i < n; ++i) {
        // CurrAddress is overwritten for each channel, so after the loop it holds the last channel
        // handled.
        if (int32_t r = CurrAddressOf(list[i])) return RecordAt(r, CurrAddress);
        int32_t r = 0;
        // For codes other than read-all, the sign reaches the request only through LimitCheckFlag.
        if (each != func::ReadAll) {
            uint32_t status = 0;
            r = RequestCurrAddress(&each, data, &status, error);
            if (r != 0) return RecordAt(r, CurrAddress);
            values[i] = CurrValue;
            CurrStatus = status;
        } else {
            // The read-all request takes its sign back from LimitCheckFlag, and the value is read
            // from the reply dump's snapshot even when the request failed.
            r = ClientRequest(CurrAddress.Hs, CurrAddress.Nd, CurrAddress.Pr, CurrAddress.Un,
                              CurrAddress.Ch, LimitCheckFlag == 1 ? -func::ReadAll : func::ReadAll,
                              0);
            GetChanFromSnapshot(ReplyDump(), CurrAddress.Hs, CurrAddress.Nd, CurrAddress.Pr,
                                CurrAddress.Un, CurrAddress.Ch, &CurrValue, &CurrStatus);
            values[i] = CurrValue;
        }
        statuses[i] = CurrStatus;
        // A failed read-all still stores its value and status and reports all n in *count; a
        // failure in the other branch returns before either happens.
        if (r != 0) {
            *count = n;
            return RecordAt(r, CurrAddress);
        }
    }
    *count = n;
    return 0;
}

void SetCurrAddress(int32_t host, int32_t node, int32_t port, int32_t unit, int32_t chan,
                    uint32_t valueBits, uint32_t status, uint32_t errorCode, uint32_t option) {
    CurrAddress = AddrWords{host, node, port, unit, chan};
    // The value arrives as raw float bits and is copied as bits, not converted: 0x3F800000 gives
    // 1.0.
    std::memcpy(&CurrValue, &valueBits, sizeof CurrValue);
    CurrStatus = status;
    ErrorRecord.LastErrorCode = errorCode;
    SystemFlags = option;
}

void GetCurrAddress(int32_t* host, int32_t* node, int32_t* port, int32_t* unit, int32_t* chan,
                    uint32_t* valueBits, uint32_t* status, uint32_t* errorCode) {
    const int32_t levels[] = {CurrAddress.Hs, CurrAddress.Nd, CurrAddress.Pr, CurrAddress.Un,
                              CurrAddress.Ch};
    int32_t* outputs[] = {host, node, port, unit, chan};
    for (size_t i = 0; i < std::size(outputs); ++i) {
        // Each output is optional; a null pointer skips that level.
        if (outputs[i] != nullptr) *outputs[i] = levels[i];
    }
    if (valueBits != nullptr) std::memcpy(valueBits, &CurrValue, sizeof *valueBits);
    if (status != nullptr) *status = CurrStatus;
    if (errorCode != nullptr) *errorCode = ErrorRecord.LastErrorCode;
}

void GetSystParams(uint32_t* option, int32_t* hostTimeout, int32_t* hostParam, int32_t* limitCheck,
                   uint32_t* systStatus, uint32_t* currStatus, Tree** nameTree,
                   uint32_t* errorCode) {
    if (option != nullptr) *option = SystemFlags;
    if (hostTimeout != nullptr) *hostTimeout = HostTimeout;
    if (hostParam != nullptr) *hostParam = ClientHostParam;
    if (limitCheck != nullptr) *limitCheck = LimitCheckFlag;
    if (systStatus != nullptr) *systStatus = SystStatus;
    if (currStatus != nullptr) *currStatus = CurrStatus;
    // Null until SetGetByName has loaded its trees.
    if (nameTree != nullptr) *nameTree = ByNameNames;
    if (errorCode != nullptr) *errorCode = ErrorRecord.LastErrorCode;
}

void ResetNamingFile() {
    // After this, the next SetGetByName call loads the channel file again.
    ReleaseNamingTrees(ByNameNames, ByNameAddrs);
    ByNameNames = nullptr;
    ByNameAddrs = nullptr;
    ChildNames.clear();
}

}  // namespace tavrin
