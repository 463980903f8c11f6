// Writes the seed corpus of the fuzz targets from the fixtures the tests use:
//     build-fuzz/bin/make_corpus fuzz/corpus
// Run it again when a format changes; it replaces the seeds it writes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/model/bytes.h"
#include "engine/model/host_init.h"
#include "engine/model/tables.h"
#include "engine/model/value_code.h"
#include "engine/operations/host_ops.h"
#include "engine/requests/message.h"
#include "engine/requests/scan_dump.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/text_file.h"

using namespace tavrin;

namespace {

std::filesystem::path root;

void Seed(const char* target, const std::string& name, const std::string& bytes,
          bool crLf = false) {
    std::filesystem::path dir = root / target;
    std::filesystem::create_directories(dir);
    test::WriteTextFile((dir / name).string(), bytes, crLf);
}

// One seed per file: its selector byte and the fixture's text, and a CR LF
// copy of each configuration file.
void ConfigSeeds() {
    std::vector<fuzz::FixtureFile> files = fuzz::FixtureFiles(fuzz::FixtureSystem(0));
    for (size_t i = 0; i < files.size(); ++i) {
        std::string selector(1, static_cast<char>(i));
        Seed("config_fuzz", files[i].Name, selector + files[i].Text);
        if (i < fuzz::kConfigFileCount)
            Seed("config_fuzz", std::string("crlf-") + files[i].Name, selector + files[i].Text,
                 true);
    }
}

std::string Item(uint8_t* item, int size) {
    return std::string(reinterpret_cast<const char*>(item), static_cast<size_t>(size));
}

void ValueCodeSeeds() {
    uint8_t item[kStringCodeMax];
    std::string ints, floats, texts;
    for (int32_t v : {0, 123, -45, 2147483647, -2147483647 - 1}) {
        ints += Item(item, EncodeIntCode(&v, item));
    }
    for (float v : {12.5f, 0.0f, -99999.0f, 3.7f, -3.7f, 1e20f}) {
        floats += Item(item, EncodeFloatCode(&v, item));
    }
    for (const char* t : {"A", "fifteen chars!!", "sixteen chars!!!",
                          "sixty characters of text, the longest a string item carries"}) {
        texts += Item(item, EncodeStringCode(t, item));
    }
    Seed("value_code_fuzz", "integers", ints);
    Seed("value_code_fuzz", "floats", floats);
    Seed("value_code_fuzz", "texts", texts);
}

std::string RespMessUpTo(int end) {
    return std::string(reinterpret_cast<const char*>(MessBytes(RespMess, 0)), static_cast<size_t>(end));
}

// The scan dump of the fixture system, as a ReadAll leaves it in RespMess.
void SnapshotSeeds() {
    fuzz::EnterTempDir();
    for (const fuzz::FixtureFile& f : fuzz::FixtureFiles(fuzz::FixtureSystem(0))) {
        test::WriteTextFile(f.Name, f.Text);
    }
    if (InitDCShost(0) != 0 || GetScanInfo() != 0) {
        std::fprintf(stderr, "make_corpus: the fixture system does not load and dump\n");
        std::exit(1);
    }
    Seed("snapshot_fuzz", "fixture-dump", RespMessUpTo(kMessHeaderBytes + GetLe16(&RespMess[26])));
    // The same with its system block reaching the buffer's last byte.
    PutLe16(&RespMess[26], kMessBytes - 26);
    Seed("snapshot_fuzz", "dump-to-the-end", RespMessUpTo(kMessBytes));
}

// Scripts over the fixture system: its start and stop, every request
// keyword, strings, waits, comments and refused addresses.
void ScriptSeeds() {
    const std::string header = "Label Command  Hs Nd Pr Un Ch Keyword  Data\n";
    Seed("script_fuzz", "start",
         header +
             "1 Request 0 0 0 0 0 InitHost 0\n"
             "2 Request 0 0 0 0 0 InitNode 0\n"
             "3 Request 0 0 1 0 0 InitNode 0\n"
             "4 Request 0 1 0 0 0 InitNode 0\n"
             "5 Request 0 0 0 3 0 InitUnit 0\n"
             "6 Request 0 0 0 5 0 InitUnit 0\n"
             "7 Request 0 0 1 15 0 InitUnit 0\n"
             "8 Request 0 1 0 0 0 InitUnit 0\n"
             "9 # the loop-back channel: 0x19 = 25\n"
             "10 Request 0 0 0 3 0 SendData 19\n"
             "11 Request 0 0 1 15 1 SendStat 1\n"
             "12 None 99\n");
    Seed("script_fuzz", "run",
         header +
             "1 Request 0 0 0 3 1 TakeData 0\n"
             "2 Request 0 0 1 15 2 TakeStat 0\n"
             "3 Request 0 0 0 5 0 ReadData 0\n"
             "4 Request 0 0 0 5 1 ReadStat 0\n"
             "5 WaitMsec 2500\n"
             "6 Request 0 0 0 20 0 ReadData 0\n"
             "7 Request 100 100 100 100 100 TakeData 0\n"
             "8 Request 0 0 0 3 0 SystStat 4C\n"
             "9 None 99\n");
    Seed("script_fuzz", "strings",
         header +
             "1 Request 0 1 0 0 0 SendStri AB \"CD\" <ESC> <CR> <LF>\n"
             "2 Request 0 1 0 0 0 TakeStri 0\n"
             "3 Request 0 1 0 0 0 MoveStri 0\n"
             "4 #Request 0 0 0 0 0 InitHost 0\n"
             "5 Something 0 0\n"
             "\n"
             "7 None 98\n");
    Seed("script_fuzz", "stop-crlf",
         header +
             "1 Request 0 0 0 3 0 ClosUnit 0\n"
             "2 Request 0 1 0 0 0 ClosUnit 0\n"
             "3 Request 0 0 0 0 0 ClosNode 0\n"
             "4 Request 0 0 0 0 0 ClosHost 0\n"
             "5 None 99\n",
         true);
}

// Channel files for the name lookups and the naming file: the fixture
// system's, and one of names that share prefixes, quoted words, a "!" word in
// another place, skipped lines and a node-1 channel.
const char kNamedChannels[] =
    "Label Names ! Host Node Port Unit Chan Csts\n"
    "5 Crate1 Temp Air Out In ! 0 0 1 2 7 54\n"
    "6 Crate1 Temp Air Out In2 ! 0 0 1 2 8 54\n"
    "7 Crate7 Temp Water Out In ! 0 0 1 3 0 54\n"
    "8 \"Crate1\" \"Temp\" Air Out \"In3\" ! 0 0 1 2 9 \"44\"\n"
    "9 Crate1 Volt ! 0 0 0 5 1 54\n"
    "10 Unit Unit0 Unit00 Ch Ch ! 0 0 0 4 1 54\n"
    "11 Skip X Y Z W ! 0 99 0 0 0 54\n"
    "12 Node1 Box A B C ! 0 1 0 3 4 54\n"
    "13 Q1 Q2 Q3 Q4 Q5 ! \"0\" 0 \"1\" 2 3 54\n"
    "End ! 99 99 99 99 99\n";

void NamingSeeds() {
    const std::string fixture = fuzz::FixtureSystem(0).ChanText();
    Seed("chan_names_fuzz", "all-fixture", "All5.All4.All3.All2.All1\n" + fixture);
    Seed("chan_names_fuzz", "any-number",
         std::string("Crate100.Temp.All3.Out.In\n") + kNamedChannels);
    Seed("chan_names_fuzz", "name-crlf", std::string("Crate1.Temp.Air.Out.In\n") + kNamedChannels,
         true);
    Seed("naming_file_fuzz", "fixture", fixture);
    Seed("naming_file_fuzz", "named-crlf", kNamedChannels, true);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus DIR\n");
        return 2;
    }
    root = std::filesystem::absolute(argv[1]);
    ConfigSeeds();
    ValueCodeSeeds();
    SnapshotSeeds();
    ScriptSeeds();
    NamingSeeds();
    return 0;
}
