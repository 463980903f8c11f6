#include "platform/thread/fair_lock.h"

#include <linux/futex.h>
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
    // Both sides read the other's word after changing their own (seq_cst), so
    // a waiter either sees its turn come or its unlocker sees it queued.
    const uint32_t ticket = nextTicket_.fetch_add(1);
    for (uint32_t turn = serving_.load(); turn != ticket; turn = serving_.load()) {
        FutexWait(&serving_, turn);
    }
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
    const uint32_t next = serving_.fetch_add(1) + 1;
    // Every waiter wakes and checks its ticket; the one whose turn it is goes
    // on, the others sleep again.
    if (nextTicket_.load() != next) FutexWakeAll(&serving_);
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
