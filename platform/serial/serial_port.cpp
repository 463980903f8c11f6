#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tavrin::platform {

namespace {

// One open port: its descriptor (the handle), the timer that bounds each
// transfer, and the device's settings at the open.
struct OpenPort {
    int Fd = -1;
    int Timer = -1;
    bool HaveSaved = false;
    termios Saved{};
};

// Two ports of each of two nodes at most are open at once; the rest is slack.
constexpr int kOpenPortSlots = 8;
OpenPort Ports[kOpenPortSlots];

constexpr int kFirstFreeFd = 3;  // above the standard descriptors

OpenPort* Find(SerialHandle handle) {
    if (handle <= 0) return nullptr;
    for (OpenPort& p : Ports) {
        if (p.Fd == handle) return &p;
    }
    return nullptr;
}

OpenPort* FreeSlot() {
    for (OpenPort& p : Ports) {
        if (p.Fd < 0) return &p;
    }
    return nullptr;
}

// The same descriptor moved above 0-2, so it can never read as "not open" nor
// catch output meant for the standard streams of a process that closed them.
int AboveStandard(int fd) {
    if (fd < 0 || fd >= kFirstFreeFd) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFreeFd);
    close(fd);
    return moved;
}

bool SpeedOf(int32_t baud, speed_t* speed) {
    static constexpr struct {
        int32_t Baud;
        speed_t Speed;
    } kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& s : kSpeeds) {
        if (s.Baud == baud) {
            *speed = s.Speed;
            return true;
        }
    }
    return false;
}

// Starts the port's timer for one transfer of at most ms milliseconds.
bool ArmTimer(const OpenPort& port, int32_t ms) {
    itimerspec t{};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return timerfd_settime(port.Timer, 0, &t, nullptr) == 0;
}

// Waits for the device to be ready for `events` and then runs `step`, which
// gives Done, TimedOut (meaning "not yet": the device had nothing to give or
// take) or Failed. The whole transfer ends at the time-out, whatever wakes the
// wait in between (signals, spurious readiness); the deadline is the kernel's
// timer, so no clock is read here.
template <typename Step>
SerialResult Transfer(const OpenPort& port, short events, int32_t timeoutMs, Step step) {
    const bool timed = timeoutMs > 0;
    if (timed && !ArmTimer(port, timeoutMs)) return SerialResult::Failed;
    for (;;) {
        pollfd fds[2] = {{port.Fd, events, 0}, {port.Timer, POLLIN, 0}};
        int n = poll(fds, timed ? 2 : 1, timed ? -1 : 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SerialResult::Failed;
        }
        const short got = fds[0].revents;
        if (got != 0) {
            SerialResult r = step();
            if (r != SerialResult::TimedOut) return r;
            // Nothing moved although the device woke the wait: gone or broken.
            if ((got & (POLLHUP | POLLERR | POLLNVAL)) != 0) return SerialResult::Failed;
        }
        if (!timed || (fds[1].revents & POLLIN) != 0) return SerialResult::TimedOut;
    }
}

}  // namespace

const char* SerialPortPath(int port) {
    if (port < 0 || port >= kSerialPortCount) return nullptr;
    const char* set = std::getenv(kSerialPortVariable[port]);
    // Only an unset variable falls back to the machine's port: an empty one (a
    // variable meant to be set whose value went missing) names no device.
    return set != nullptr ? set : kSerialPortDefault[port];
}

SerialHandle SerialOpen(int port) {
    const char* path = SerialPortPath(port);
    OpenPort* slot = FreeSlot();
    if (path == nullptr || slot == nullptr) return 0;
    int fd = AboveStandard(open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) return 0;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return 0;
    }
    ioctl(fd, TIOCEXCL);  // refused by devices that are no terminal; the lock still holds
    int timer = AboveStandard(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (timer < 0) {
        ioctl(fd, TIOCNXCL);
        close(fd);
        return 0;
    }
    slot->Fd = fd;
    slot->Timer = timer;
    slot->HaveSaved = tcgetattr(fd, &slot->Saved) == 0;
    return fd;
}

bool SerialConfigure(SerialHandle handle, int32_t baud) {
    OpenPort* port = Find(handle);
    speed_t speed = 0;
    if (port == nullptr || !SpeedOf(baud, &speed)) return false;
    termios t{};
    if (tcgetattr(port->Fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // Reads return what is there; the waiting is done with poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    return tcsetattr(port->Fd, TCSANOW, &t) == 0;
}

SerialResult SerialWriteByte(SerialHandle handle, uint8_t byte, int32_t timeoutMs) {
    const OpenPort* port = Find(handle);
    if (port == nullptr) return SerialResult::Failed;
    return Transfer(*port, POLLOUT, timeoutMs, [port, byte] {
        ssize_t n = write(port->Fd, &byte, 1);
        if (n == 1) return SerialResult::Done;
        if (n == 0 || errno == EAGAIN || errno == EINTR) return SerialResult::TimedOut;
        return SerialResult::Failed;
    });
}

SerialResult SerialReadByte(SerialHandle handle, uint8_t* byte, int32_t timeoutMs) {
    const OpenPort* port = Find(handle);
    if (port == nullptr) return SerialResult::Failed;
    return Transfer(*port, POLLIN, timeoutMs, [port, byte] {
        uint8_t b = 0;
        ssize_t n = read(port->Fd, &b, 1);
        if (n == 1) {
            *byte = b;
            return SerialResult::Done;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return SerialResult::TimedOut;
        return SerialResult::Failed;  // an error, or the end of the file
    });
}

bool SerialGone(SerialHandle handle) {
    const OpenPort* port = Find(handle);
    if (port == nullptr) return false;
    // A hang-up is reported whatever events are asked for.
    pollfd p{port->Fd, 0, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0) return true;
    termios t{};
    if (tcgetattr(port->Fd, &t) == 0) return false;
    // ENOTTY and the like: a live device that is no terminal.
    return errno == EIO || errno == ENXIO || errno == ENODEV;
}

bool SerialRestore(SerialHandle handle) {
    const OpenPort* port = Find(handle);
    if (port == nullptr) return false;
    // Bytes still going out are sent at the settings they were written with.
    return !port->HaveSaved || tcsetattr(port->Fd, TCSADRAIN, &port->Saved) == 0;
}

void SerialClose(SerialHandle handle) {
    OpenPort* port = Find(handle);
    if (port == nullptr) return;
    ioctl(port->Fd, TIOCNXCL);
    close(port->Timer);
    close(port->Fd);  // releases the lock
    *port = OpenPort{};
}

void ResetSerialPorts() {
    for (OpenPort& p : Ports) {
        if (p.Fd < 0) continue;
        SerialRestore(p.Fd);
        SerialClose(p.Fd);
    }
}

}  // namespace tavrin::platform
