#include "platform/thread/fair_lock.h"

#include <linux/futex.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

// ThreadSanitizer sees the atomics; the annotations also make it treat the
// lock as a mutex (lock-order and double-unlock reports).
#if defined(__SANITIZE_THREAD__)
#define TAVRIN_TSAN_LOCK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVRIN_TSAN_LOCK 1
#endif
#endif
#ifdef TAVRIN_TSAN_LOCK
#include <sanitizer/tsan_interface.h>
#endif

namespace tavrin::platform {
namespace {

// Sleeps while *word still holds `seen`; returns at once when it no longer
// does, on a wake-up and on a signal.
void FutexWait(std::atomic<uint32_t>* word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// With one thread in the process nobody else can hold the lock or wait for it,
// so the tickets move without locked instructions (as the C library's own
// mutexes do); a thread created later sees the words as they were left.
bool OnlyThread() {
    return __libc_single_threaded != 0;
}

// Takes the next ticket and sleeps until it is served.
void WaitForTurn(std::atomic<uint32_t>& nextTicket, std::atomic<uint32_t>& serving) {
    if (OnlyThread()) {
        nextTicket.store(nextTicket.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
        return;
    }
    // Both sides read the other's word after changing their own (seq_cst), so
    // a waiter either sees its turn come or its unlocker sees it queued.
    const uint32_t ticket = nextTicket.fetch_add(1);
    for (uint32_t turn = serving.load(); turn != ticket; turn = serving.load()) {
        FutexWait(&serving, turn);
    }
}

// Serves the next ticket, waking the waiters if one has been taken.
void ServeNextTicket(const std::atomic<uint32_t>& nextTicket, std::atomic<uint32_t>& serving) {
    if (OnlyThread()) {
        serving.store(serving.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return;
    }
    const uint32_t next = serving.fetch_add(1) + 1;
    // Every waiter wakes and checks its ticket; the one whose turn it is goes
    // on, the others sleep again.
    if (nextTicket.load() != next) FutexWakeAll(&serving);
}

}  // namespace

FairLock::FairLock() {
#ifdef TAVRIN_TSAN_LOCK
    __tsan_mutex_create(this, 0);
#endif
}

FairLock::~FairLock() {
#ifdef TAVRIN_TSAN_LOCK
    __tsan_mutex_destroy(this, 0);
#endif
}

void FairLock::lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread ever stores its own id here, so reading it back means
    // that this thread holds the lock.
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
#ifdef TAVRIN_TSAN_LOCK
    __tsan_mutex_pre_lock(this, 0);
#endif
    WaitForTurn(nextTicket_, serving_);
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
#ifdef TAVRIN_TSAN_LOCK
    __tsan_mutex_post_lock(this, 0, 0);
#endif
}

void FairLock::unlock() {
    if (--depth_ != 0) return;
#ifdef TAVRIN_TSAN_LOCK
    __tsan_mutex_pre_unlock(this, 0);
#endif
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    ServeNextTicket(nextTicket_, serving_);
#ifdef TAVRIN_TSAN_LOCK
    __tsan_mutex_post_unlock(this, 0);
#endif
}

uint32_t FairLock::Waiters() const {
    const uint32_t served = serving_.load();  // first: a ticket is taken before it is served
    const uint32_t queued = nextTicket_.load() - served;
    return queued > 0 ? queued - 1 : 0;
}

}  // namespace tavrin::platform
