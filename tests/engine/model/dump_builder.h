// Test helper: writes a scan dump into RespMess item by item, independently
// of the dump writer, so that the readers can be given well-formed and
// malformed dumps alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/model/bytes.h"
#include "engine/model/tables.h"
#include "engine/model/value_code.h"
#include "engine/requests/message.h"

namespace tavrin::test {

class DumpBuilder {
  public:
    // Blocks: Open() reserves the length word, Close() writes the closing byte
    // and the length.
    void Open() {
        starts_.push_back(pos_);
        pos_ += 2;
    }
    void Close(uint8_t closing) {
        Raw(&closing, 1);
        int start = starts_.back();
        starts_.pop_back();
        PutLe16(&RespMess[start], static_cast<uint16_t>(pos_ - start));
    }
    void Float(float v) {
        uint8_t item[kNumberCodeMax];
        Raw(item, EncodeFloatCode(&v, item));
    }
    void Int(int32_t v) {
        uint8_t item[kNumberCodeMax];
        Raw(item, EncodeIntCode(&v, item));
    }
    void Raw(const uint8_t* bytes, int n) {
        for (int i = 0; i < n; ++i) {
            if (pos_ >= kMessBytes) {
                ADD_FAILURE() << "fixture dump does not fit the message";
                return;
            }
            RespMess[pos_++] = bytes[i];
        }
    }
    int Pos() const { return pos_; }

  private:
    int pos_ = 26;
    std::vector<int> starts_;
};

struct ChanEntry {
    float Value;
    uint32_t Status;
};

// A whole node-0 dump, 2 ports x 16 units x 66 channels, each channel given
// by `chan` (keep the items short: the whole must fit the message); returns
// the end of the system block.
inline int BuildFullDump(const std::function<ChanEntry(int port, int unit, int chan)>& chan) {
    DumpBuilder b;
    b.Open();  // system
    b.Open();  // host
    b.Open();  // node
    for (int p = 0; p < 2; ++p) {
        b.Open();
        for (int u = 0; u < 16; ++u) {
            b.Open();
            for (int c = 0; c < kChanCount; ++c) {
                ChanEntry e = chan(p, u, c);
                b.Float(e.Value);
                b.Int(static_cast<int32_t>(e.Status));
            }
            b.Close(0x81);  // unit state item: the number 8
        }
        b.Close(8);
    }
    b.Close(8);
    b.Close(76);
    b.Close(8);
    return b.Pos();
}

}  // namespace tavrin::test
