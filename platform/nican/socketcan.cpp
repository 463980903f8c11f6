/*
 * Runs one of the driver's interfaces over a raw SocketCAN socket of the kernel. Open checks the
 * name and the link type through rtnetlink, then binds a non-blocking socket that passes no data
 * frames and only the error classes of kErrorClasses; Listen later sets the identifiers that pass.
 * Drain moves up to kDrainLimit frames into inbox_ and turns bus-off and restart notices into
 * busOff_, which Transmit checks before each send. Receive hands the frames in inbox_ to the
 * caller and polls until its predicate holds or the time-out runs out. Each bus has one static
 * transport, reached through SocketCanOf.
 */
#include "platform/nican/socketcan.h"

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/nican/socketcan_link.h"
#include "platform/nican/socketcan_rules.h"

namespace tavrin::nican {

namespace {

// Frames taken off the socket in one go; the rest waits in the kernel's queue.
constexpr size_t kDrainLimit = 1024;

// Uses the monotonic clock so that changes to the wall clock cannot move Receive's deadline; for
// example, 5 s and 250000000 ns give 5250.
int64_t MonotonicNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// An empty vector installs zero filters, and the raw socket then lets no data frame through; error
// frames are governed separately by CAN_RAW_ERR_FILTER.
bool SetFilters(int fd, const std::vector<can_filter>& filters) {
    const void* data = filters.empty() ? nullptr : filters.data();
    auto size = static_cast<socklen_t>(filters.size() * sizeof(can_filter));
    return setsockopt(fd, SOL_CAN_RAW, CAN_RAW_FILTER, data, size) == 0;
}

// Indexed 0 to kBusCount - 1; the socket is closed by the destructor at program exit.
SocketCanTransport socketBuses[kBusCount];

}  // namespace

SocketCanTransport::~SocketCanTransport() {
    Close();
}

uint32_t SocketCanTransport::Open() {
    // Closing first means that a reopen releases the previous socket and drops the old bus-off
    // state and any frames still queued.
    Close();
    if (!ValidInterfaceName(name_)) return kStatusBadInterfaceName;
    LinkInfo link;
    if (int error = QueryLink(name_, &link); error != 0) return OpenErrorStatus(error);
    // An existing interface of another hardware type, such as an Ethernet device, gets the same
    // status as a missing name.
    if (link.Type != ARPHRD_CAN) return kStatusBadInterfaceName;

    int fd = socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0) return OpenErrorStatus(errno);
    can_err_mask_t errors = kErrorClasses;
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = link.Index;
    // The filters are set before bind, so the bound socket passes only error notices until Listen
    // names identifiers.
    if (!SetFilters(fd, {}) ||
        setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before close, which may overwrite it.
        int error = errno;
        close(fd);
        return OpenErrorStatus(error);
    }
    fd_ = fd;
    // A virtual interface reports no state, so it starts as on the bus.
    busOff_ = link.HasState && link.State == kCanStateBusOff;
    return kStatusSuccess;
}

uint32_t SocketCanTransport::CheckBitRate(uint32_t bitsPerSecond) {
    LinkInfo link;
    if (int error = QueryLink(name_, &link); error != 0) return OpenErrorStatus(error);
    // A reported rate of 0 accepts any request; for example, asking for 500000 on a link at 250000
    // fails.
    if (link.BitRate != 0 && link.BitRate != bitsPerSecond) return kStatusBadParameter;
    return kStatusSuccess;
}

void SocketCanTransport::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    busOff_ = false;
    // Frames that were drained but never delivered are lost.
    inbox_.clear();
}

void SocketCanTransport::Listen(const std::vector<uint32_t>& identifiers) {
    // Before Open, or after an Open that failed, there is no socket to filter.
    if (fd_ < 0) return;
    // More objects than the kernel takes filters: every standard data frame
    // passes, and the driver drops those no object holds.
    if (!SetFilters(fd_, ReceiveFilters(identifiers))) {
        // Identifier 0 under a mask of only the EFF and RTR bits matches every identifier whose
        // two bits are clear.
        SetFilters(fd_, {can_filter{0, CAN_EFF_FLAG | CAN_RTR_FLAG}});
    }
}

void SocketCanTransport::Drain() {
    // The cap keeps a busy bus from holding the caller here; the loop also stops once no socket is
    // open.
    for (size_t n = 0; fd_ >= 0 && n < kDrainLimit; ++n) {
        can_frame kernel{};
        ssize_t got = recv(fd_, &kernel, sizeof kernel, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        // Nothing more, or an error the socket reports once (interface down).
        if (got < 0) return;
        // A read shorter than a whole can_frame is skipped.
        if (got != static_cast<ssize_t>(sizeof kernel)) continue;
        // Error frames only update busOff_ and are never delivered; FromKernelFrame drops extended
        // and over-long frames.
        switch (ErrorFrameChange(kernel)) {
            case BusChange::Off:
                busOff_ = true;
                continue;
            case BusChange::On:
                busOff_ = false;
                continue;
            case BusChange::None:
                break;
        }
        CanFrame frame;
        if (FromKernelFrame(kernel, &frame)) inbox_.push_back(frame);
    }
}

// A notice of the restart may have been lost in a full queue: where the
// interface reports its state, it has the last word.
bool SocketCanTransport::StillBusOff() {
    LinkInfo link;
    // The link is asked only when the query succeeds and reports a state; otherwise the last error
    // frame seen decides.
    if (QueryLink(name_, &link) == 0 && link.HasState) {
        busOff_ = link.State == kCanStateBusOff;
    }
    return busOff_;
}

uint32_t SocketCanTransport::Transmit(const CanFrame& frame) {
    if (fd_ < 0) return kStatusDriverError;
    // The link is queried only while busOff_ is set, so an ordinary write costs no rtnetlink round
    // trip.
    if (busOff_ && StillBusOff()) return kStatusBusOff;
    can_frame kernel = ToKernelFrame(frame);
    for (;;) {
        ssize_t sent = send(fd_, &kernel, sizeof kernel, MSG_DONTWAIT);
        if (sent == static_cast<ssize_t>(sizeof kernel)) return kStatusSuccess;
        if (sent < 0 && errno == EINTR) continue;
        // A partial send counts as a driver error; for example, ENOBUFS maps to
        // kStatusWriteQueueFull.
        return sent < 0 ? WriteErrorStatus(errno) : kStatusDriverError;
    }
}

void SocketCanTransport::Receive(uint32_t timeoutMs, const Deliver& deliver,
                                 const std::function<bool()>& done) {
    auto handOut = [&] {
        Drain();
        std::vector<CanFrame> frames;
        // Swapping leaves inbox_ empty, so a Drain reached from within deliver appends to it
        // rather than to the list being iterated.
        frames.swap(inbox_);
        for (const CanFrame& frame : frames) deliver(frame);
    };
    // Frames already waiting are handed out even with a zero time-out or no predicate.
    handOut();
    if (!done || timeoutMs == 0 || fd_ < 0) return;
    const int64_t deadline = MonotonicNowMs() + timeoutMs;
    while (!done()) {
        int64_t remaining = deadline - MonotonicNowMs();
        if (remaining <= 0) return;
        pollfd readable{fd_, POLLIN, 0};
        // Poll waits only for the time still left; for example, 400 ms into a 1000 ms wait it
        // waits at most 600. After an interrupted poll the loop checks the predicate and the
        // deadline again.
        int ready = poll(&readable, 1, static_cast<int>(remaining));
        if (ready < 0 && errno != EINTR) return;
        handOut();
    }
}

// There is no bounds check, so bus must lie between 0 and kBusCount - 1.
SocketCanTransport& SocketCanOf(int bus) {
    return socketBuses[bus];
}

}  // namespace tavrin::nican
