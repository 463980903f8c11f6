// An emulated crate controller (address A) on the virtual bus. It answers the
// crate identifier scheme, identifier = function x 0x80 + A:
// - remote request on A (function 0): status words of fragment 0 on A;
// - remote requests on 0x100 + A ... 0x380 + A (functions 2-7): data fragment
//   function - 2, eight bytes, on the same identifier;
// - data on 0x500 + A with byte 0x80-0x89: status words of fragment byte - 0x7E
//   on 0x480 + A; on 0x600 + A with byte 0x80-0x83: fragment byte - 0x74 on
//   0x580 + A (other bytes get no answer);
// - data on 0x080 + A: the command word (bytes 0-1, little-endian).
// A status answer holds four little-endian words, one per position 0-3. The
// crate knows no NMT. A wrong answer goes out on the next function's identifier.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/answering_device.h"

namespace tavrin::test {

class EmulatedCrate : public AnsweringDevice {
  public:
    static constexpr int kDataFragments = 6;
    static constexpr int kStatusFragments = 16;  // fragment 1 has none

    EmulatedCrate(int bus, uint8_t address);

    void SetData(int frag, const std::array<uint8_t, 8>& bytes);
    void SetStatus(int frag, int pos, uint16_t word);
    // The command words received, oldest first.
    const std::vector<uint16_t>& Commands() const { return commands_; }

  protected:
    void OnFrame(const nican::CanFrame& frame, std::vector<nican::CanFrame>& answers) override;

  private:
    nican::CanFrame StatusFrame(uint32_t identifier, int frag) const;

    uint8_t address_;
    std::array<std::array<uint8_t, 8>, kDataFragments> data_{};
    std::array<std::array<uint16_t, 4>, kStatusFragments> status_{};
    std::vector<uint16_t> commands_;
};

}  // namespace tavrin::test
