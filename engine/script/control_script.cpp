#include "engine/script/control_script.h"

#include <cstdio>
#include <cstring>

#include "drivers/backend.h"
#include "engine/errors/error_record.h"
#include "engine/model/config_reader.h"
#include "engine/model/tables.h"
#include "engine/operations/func_table.h"
#include "platform/clock/clock.h"
#include "platform/files/regular_file.h"

namespace tavrin {

std::FILE* ScriptFile;
int32_t ScriptReopen = 1;
int32_t ScriptLineCount;
int32_t ScriptWaitMs;

namespace {

int64_t ScriptWaitStart;  // monotonic milliseconds when the wait began

constexpr int kScriptWords = 18;
constexpr int kScriptLineLimit = 1000;

constexpr ErrorCode ErrScriptFile = EngineError(ProcRequestError, 0x20);        // 0xa6001
constexpr ErrorCode ErrScriptHost = EngineError(ProcRequestError, ActHostMax);  // 0xa4801
constexpr ErrorCode ErrScriptNode = EngineError(ProcRequestError, ActNodeMax);  // 0xa4701
constexpr ErrorCode ErrScriptPort = EngineError(ProcRequestError, ActPortMax);  // 0xa4601
constexpr ErrorCode ErrScriptUnit = EngineError(ProcRequestError, ActUnitMax);  // 0xa4501
constexpr ErrorCode ErrScriptChan = EngineError(ProcRequestError, ActChanMax);  // 0xa4401

// The result a request line records for a keyword that runs no operation.
constexpr int32_t kNoOperation = 1;

// Word positions of a request line.
constexpr int kWordCommand = 1;
constexpr int kWordHost = 2;
constexpr int kWordKeyword = 7;
constexpr int kWordData = 8;  // also the first text word of SendStri
constexpr int kWordTextLast = 17;

// The first address level out of range, or 0. Every level must be a real
// number here: 99 and 100 are refused like any other value.
ErrorCode CheckScriptAddr(const AddrWords& a) {
    if (a.Hs >= 1) return ErrScriptHost;
    if (a.Nd >= 3) return ErrScriptNode;
    if (a.Pr >= 2) return ErrScriptPort;
    if (a.Un >= (a.Nd == 0 ? kUnitsPerPort : kSerialUnitsPerPort)) return ErrScriptUnit;
    if (a.Ch >= kChanCount) return ErrScriptChan;
    return 0;
}

// Builds the SendStri text from words 8-17. "<ESC>" appends 27; "<CR>" appends
// 13 and publishes the text so far into SendString; "<LF>" appends 10,
// publishes and ends the text; other words are appended, after a blank unless
// first. The text is cut at the 67 characters SendString holds; without a
// "<CR>" or "<LF>" SendString keeps its text.
void BuildSendText(const ConfigWords& words) {
    char text[kStringBytes] = {};
    size_t len = 0;
    auto append = [&](const char* piece) {
        size_t n = std::strlen(piece);
        if (n > kStringBytes - 1 - len) n = kStringBytes - 1 - len;
        std::memcpy(text + len, piece, n);
        len += n;
        text[len] = '\0';
    };
    auto publish = [&]() { std::memcpy(SendString, text, sizeof SendString); };
    for (int i = kWordData; i <= kWordTextLast && i < words.Count; ++i) {
        char word[kWordChars + 1];
        words.TextUnquoted(i, word, sizeof word);
        if (std::strcmp(word, "<ESC>") == 0) {
            append("\x1b");
        } else if (std::strcmp(word, "<CR>") == 0) {
            append("\r");
            publish();
        } else if (std::strcmp(word, "<LF>") == 0) {
            append("\n");
            publish();
            return;
        } else {
            if (i != kWordData) append(" ");
            append(word);
        }
    }
}

// The row of a request keyword, if a script may name it.
const FuncCodeEntry* ScriptRowOf(const char* keyword) {
    const FuncCodeEntry* row = FuncRowOf(FuncCodeByName(keyword));
    return row != nullptr && row->Script != ScriptUse::None ? row : nullptr;
}

// One request line: checks the address, runs the keyword's operation and
// records a non-zero result (kNoOperation for a keyword that runs none, and
// for an unknown keyword). Only an address failure is returned. Take and Read
// values stay here.
int32_t ExecuteRequestLine(const ConfigWords& words, char* out) {
    char keyword[kWordChars + 1];
    words.TextUnquoted(kWordKeyword, keyword, sizeof keyword);
    const FuncCodeEntry* row = ScriptRowOf(keyword);
    const ScriptUse use = row != nullptr ? row->Script : ScriptUse::None;
    const AddrWords a{words.DecimalUnquoted(kWordHost), words.DecimalUnquoted(kWordHost + 1),
                      words.DecimalUnquoted(kWordHost + 2), words.DecimalUnquoted(kWordHost + 3),
                      words.DecimalUnquoted(kWordHost + 4)};
    if (ErrorCode bad = CheckScriptAddr(a)) {
        SetDCSerror(bad, a.Hs, a.Nd, a.Pr, a.Un, a.Ch);
        return static_cast<int32_t>(bad);
    }
    if (use == ScriptUse::SendsText) BuildSendText(words);
    int32_t r = kNoOperation;
    if (use == ScriptUse::Runs) {
        uint32_t dropped = 0;
        r = row->Operation(a, words.HexUnquoted(kWordData), &dropped, &dropped);
    }
    if (r != 0) SetDCSerror(static_cast<ErrorCode>(r), a.Hs, a.Nd, a.Pr, a.Un, a.Ch);
    if (use == ScriptUse::TakesText && out != nullptr && out != TakeString) {
        CopyText(out, kStringBytes, TakeString);
    }
    return 0;
}

int64_t WholeSecondsSince(int64_t startMs) {
    return (platform::MonotonicMs() - startMs) / 1000;
}

// Closes the script after its end line (or its end of file); the next call
// opens it again and starts after the header.
int32_t CloseScript() {
    int closed = ScriptFile != nullptr ? std::fclose(ScriptFile) : 0;
    ScriptFile = nullptr;
    ScriptLineCount = 0;
    return closed == 0 ? 0 : static_cast<int32_t>(ErrScriptFile);
}

}  // namespace

void ResetControlScript() {
    if (ScriptFile != nullptr) std::fclose(ScriptFile);
    ScriptFile = nullptr;
    ScriptReopen = 1;
    ScriptLineCount = 0;
    ScriptWaitMs = 0;
    ScriptWaitStart = 0;
}

int32_t MakeNextControl(const char* path, char* out, int32_t* line) {
    auto report = [line](int32_t count) {
        if (line != nullptr) *line = count;
        return 0;
    };
    if (ScriptReopen == 1) {
        if (path == nullptr) return static_cast<int32_t>(ErrScriptFile);
        std::FILE* file = OpenRegularFile(path, "r");
        if (file == nullptr) return static_cast<int32_t>(ErrScriptFile);
        char header[kLineChars + 1];
        size_t length = 0;
        ReadLine(file, header, &length);
        ScriptFile = file;
        ScriptReopen = 0;
    }

    if (ScriptWaitMs != 0 || ScriptLineCount >= kScriptLineLimit) {
        if (ScriptWaitMs != 0 && WholeSecondsSince(ScriptWaitStart) >= ScriptWaitMs / 1000) {
            ScriptWaitMs = 0;
        }
        if (ScriptLineCount >= kScriptLineLimit) return static_cast<int32_t>(ErrScriptHost);
        return report(ScriptLineCount);
    }

    ConfigWords words;
    bool read = ReadWords(ScriptFile, &words, kScriptWords);
    ++ScriptLineCount;

    char command[kWordChars + 1];
    words.TextUnquoted(kWordCommand, command, sizeof command);
    // A file that ends without its end line ends as if it had one.
    if (!read || (std::strcmp(command, "None") == 0 && words.Is(2, "99"))) ScriptReopen = 1;

    if (command[0] == '#' || ScriptReopen == 1) {
        if (ScriptReopen == 1) {
            if (int32_t r = CloseScript()) return r;
        }
        return report(ScriptLineCount);
    }

    if (std::strcmp(command, "Request") == 0) {
        if (int32_t r = ExecuteRequestLine(words, out)) return r;
    } else if (std::strcmp(command, "WaitMsec") == 0) {
        ScriptWaitMs = words.DecimalUnquoted(2);
        ScriptWaitStart = platform::MonotonicMs();
    }
    return report(ScriptLineCount);
}

}  // namespace tavrin
