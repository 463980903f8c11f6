// rtnetlink speaks in the host's byte order; every field is copied out of the
// buffer at its offset, after checking that it lies inside.
#include "platform/nican/socketcan_link.h"

#include <linux/can/netlink.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavrin::nican {

namespace {

// Messages and attributes start on multiples of 4 bytes.
constexpr size_t kHeaderBytes = sizeof(nlmsghdr);
constexpr size_t kLinkBytes = sizeof(ifinfomsg);
constexpr size_t kAttrHeaderBytes = sizeof(rtattr);
// The time-out of each poll for the kernel's answer.
constexpr int kAnswerWaitMs = 500;

size_t Align(size_t n) {
    // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
    return (n + 3) & ~size_t{3};
}

template <typename T>
T Read(const uint8_t* at) {
    // memcpy reads fields at any offset of the byte buffer without relying on alignment.
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Walks the attributes in [begin, end); calls visit(type, payload, length) for
// each. False when an attribute runs past the end.
template <typename Visit>
bool ForEachAttribute(const uint8_t* begin, const uint8_t* end, Visit visit) {
    const uint8_t* at = begin;
    while (end - at >= static_cast<ptrdiff_t>(kAttrHeaderBytes)) {
        auto length = Read<uint16_t>(at);
        // NLA_TYPE_MASK strips the nested and byte-order flag bits from the type.
        auto type = static_cast<uint16_t>(Read<uint16_t>(at + 2) & NLA_TYPE_MASK);
        // The walk fails for a length below the header or past the end; for example, a length of
        // 3, or of 40 with only 20 bytes left.
        if (length < kAttrHeaderBytes || length > end - at) return false;
        visit(type, at + kAttrHeaderBytes, length - kAttrHeaderBytes);
        size_t step = Align(length);
        // The walk ends here, without error, once the padded step reaches the end, so the last
        // attribute need not carry its padding.
        if (step >= static_cast<size_t>(end - at)) break;
        at += step;
    }
    return true;
}

bool ParseCanData(const uint8_t* data, size_t length, LinkInfo* link) {
    return ForEachAttribute(data, data + length, [&](uint16_t type, const uint8_t* p, size_t n) {
        // Checking the length means a short payload is ignored rather than read past.
        if (type == IFLA_CAN_BITTIMING && n >= sizeof(uint32_t)) {
            link->BitRate = Read<uint32_t>(p);  // the first field of can_bittiming
        } else if (type == IFLA_CAN_STATE && n >= sizeof(uint32_t)) {
            link->HasState = true;
            link->State = Read<uint32_t>(p);
        }
    });
}

bool ParseLinkMessage(const uint8_t* body, size_t length, LinkInfo* link) {
    if (length < kLinkBytes) return false;
    // The message is parsed into a local copy, so *link stays untouched when the message is
    // malformed.
    LinkInfo parsed;
    parsed.Type = Read<uint16_t>(body + offsetof(ifinfomsg, ifi_type));
    parsed.Index = Read<int>(body + offsetof(ifinfomsg, ifi_index));
    parsed.Up = (Read<unsigned>(body + offsetof(ifinfomsg, ifi_flags)) & IFF_UP) != 0;
    bool whole = true;
    // Only IFLA_LINKINFO, and within it IFLA_INFO_DATA, is read; a link without them keeps BitRate
    // 0 and HasState false.
    bool attributesWhole = ForEachAttribute(
        body + kLinkBytes, body + length, [&](uint16_t type, const uint8_t* p, size_t n) {
            if (type != IFLA_LINKINFO) return;
            // The visitor cannot return a status through ForEachAttribute, so whole records a
            // malformed nested level.
            whole = whole && ForEachAttribute(p, p + n, [&](uint16_t inner, const uint8_t* q,
                                                              size_t m) {
                if (inner == IFLA_INFO_DATA) whole = whole && ParseCanData(q, m, &parsed);
            });
        });
    if (!attributesWhole || !whole) return false;
    *link = parsed;
    return true;
}

}  // namespace

std::vector<uint8_t> LinkRequest(const std::string& name, uint32_t sequence) {
    // The name takes a terminating NUL; "can0" gives 4 + 4 + 1 = 9 bytes, padded to 12.
    size_t attrLength = kAttrHeaderBytes + name.size() + 1;
    size_t total = kHeaderBytes + kLinkBytes + Align(attrLength);
    // The buffer is zero-filled, so the NUL and the padding are 0.
    std::vector<uint8_t> request(total, 0);
    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(total);
    header.nlmsg_type = RTM_GETLINK;
    // Without NLM_F_DUMP, and with ifi_index 0, the kernel looks up the one link named by
    // IFLA_IFNAME.
    header.nlmsg_flags = NLM_F_REQUEST;
    header.nlmsg_seq = sequence;
    std::memcpy(request.data(), &header, sizeof header);
    ifinfomsg info{};
    info.ifi_family = AF_UNSPEC;
    std::memcpy(request.data() + kHeaderBytes, &info, sizeof info);
    rtattr attr{};
    attr.rta_len = static_cast<unsigned short>(attrLength);
    attr.rta_type = IFLA_IFNAME;
    uint8_t* at = request.data() + kHeaderBytes + kLinkBytes;
    std::memcpy(at, &attr, sizeof attr);
    std::memcpy(at + kAttrHeaderBytes, name.data(), name.size());
    return request;
}

int ParseLinkReply(const uint8_t* bytes, size_t length, uint32_t sequence, LinkInfo* link) {
    size_t at = 0;
    while (length - at >= kHeaderBytes) {
        nlmsghdr header = Read<nlmsghdr>(bytes + at);
        // A length below the header, or running past the buffer, makes the whole datagram
        // unreadable.
        if (header.nlmsg_len < kHeaderBytes || header.nlmsg_len > length - at) return EBADMSG;
        const uint8_t* body = bytes + at + kHeaderBytes;
        size_t bodyLength = header.nlmsg_len - kHeaderBytes;
        // Messages that carry other sequence numbers are skipped.
        if (header.nlmsg_seq == sequence) {
            if (header.nlmsg_type == NLMSG_ERROR) {
                if (bodyLength < sizeof(int)) return EBADMSG;
                int error = Read<int>(body);
                // The kernel sends a negative errno; for example, -ENODEV is returned as ENODEV.
                if (error < 0 && error > -4096) return -error;
                if (error != 0) return EBADMSG;
                // 0 is an acknowledgement: the answer itself comes with it.
            } else if (header.nlmsg_type == RTM_NEWLINK) {
                return ParseLinkMessage(body, bodyLength, link) ? 0 : EBADMSG;
            }
        }
        size_t step = Align(header.nlmsg_len);
        if (step >= length - at) break;
        at += step;
    }
    // EBADMSG also covers a datagram that held no answer for this sequence, and QueryLink then
    // reads on.
    return EBADMSG;
}

int QueryLink(const std::string& name, LinkInfo* link) {
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) return errno;
    // The counter is shared by all queries, so successive requests carry distinct sequence
    // numbers, starting at 1.
    static uint32_t lastSequence = 0;
    uint32_t sequence = ++lastSequence;
    std::vector<uint8_t> request = LinkRequest(name, sequence);
    // A zeroed address, whose nl_pid is 0, is the kernel.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    int result = EBADMSG;
    if (sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
        result = errno;
    } else {
        std::vector<uint8_t> answer(32768);
        pollfd waitFor{fd, POLLIN, 0};
        for (;;) {
            int ready = poll(&waitFor, 1, kAnswerWaitMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                // A poll that times out gives ETIMEDOUT.
                result = ready == 0 ? ETIMEDOUT : errno;
                break;
            }
            sockaddr_nl from{};
            iovec part{answer.data(), answer.size()};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            ssize_t got = recvmsg(fd, &message, 0);
            if (got < 0) {
                // EAGAIN after a readable poll sends the loop back to poll.
                if (errno == EINTR || errno == EAGAIN) continue;
                result = errno;
                break;
            }
            // A datagram larger than the 32768-byte buffer cannot be parsed whole.
            if ((message.msg_flags & MSG_TRUNC) != 0) {
                result = EMSGSIZE;
                break;
            }
            if (from.nl_pid != 0) continue;  // only the kernel answers
            result = ParseLinkReply(answer.data(), static_cast<size_t>(got), sequence, link);
            // Only EBADMSG waits for another datagram; success or any errno ends the query.
            if (result != EBADMSG) break;
        }
    }
    close(fd);
    return result;
}

}  // namespace tavrin::nican
