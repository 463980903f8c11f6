#include "platform/thread/fair_lock.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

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

#ifdef TAVRIN_TSAN_LOCK
// ThreadSanitizer stops following a child of fork of a multi-threaded process
// (its mutexes as the fork left them): the lock's notes there would be read
// against that stale state, so a child goes without them.
bool NoteToTsan = true;
void NoteCreate(void* lock) { if (NoteToTsan) __tsan_mutex_create(lock, 0); }
void NoteDestroy(void* lock) { if (NoteToTsan) __tsan_mutex_destroy(lock, 0); }
void NotePreLock(void* lock) { if (NoteToTsan) __tsan_mutex_pre_lock(lock, 0); }
void NotePostLock(void* lock) { if (NoteToTsan) __tsan_mutex_post_lock(lock, 0, 0); }
void NotePreUnlock(void* lock) { if (NoteToTsan) __tsan_mutex_pre_unlock(lock, 0); }
void NotePostUnlock(void* lock) { if (NoteToTsan) __tsan_mutex_post_unlock(lock, 0); }
void StopNotesInForkChild() { NoteToTsan = false; }
#else
void NoteCreate(void*) {}
void NoteDestroy(void*) {}
void NotePreLock(void*) {}
void NotePostLock(void*) {}
void NotePreUnlock(void*) {}
void NotePostUnlock(void*) {}
void StopNotesInForkChild() {}
#endif

// The bits of the lock word.
constexpr uint32_t kLocked = 1;  // someone holds the lock (or it is being handed over)
constexpr uint32_t kQueued = 2;  // the queue of sleepers is not empty
constexpr uint32_t kWoken = 4;   // a sleeper was woken and has not yet taken the lock or slept again
constexpr uint32_t kHandOverWanted = 8;  // a sleeper past the bound waits awake to be handed the lock
constexpr uint32_t kReserved = 16;  // with kLocked: kept for a woken sleeper that has yet to come
constexpr uint32_t kWatched = 32;   // a caller sleeps until the kept lock is taken or lapses

// About a few microseconds of polling before a caller goes to sleep: enough to
// catch a critical section of a few hundred nanoseconds ending, far too short
// to matter beside a wait of the engine's.
constexpr int kSpins = 100;

// How long a sleeper that waits for a hand-over polls before it sleeps: long
// enough for the hold of a request to end, short beside a wait of the engine's.
constexpr int kHandOverSpins = 2 * kSpins;

// How long a woken sleeper may take to come and compete before the next
// unlock wakes the sleeper after it too. A woken thread usually runs within
// some microseconds, but the kernel may leave it queued behind a busy CPU's
// thread for milliseconds; the others must not wait for it that long.
constexpr int64_t kWakeGraceNs = 30'000;

// How long the lock is kept for a woken sleeper that has not come; then the
// first caller that finds it so takes it. As long as the longest hold of the
// last 100 ms took (a caller that takes over may hold it that long too, and
// keep the sleeper out for it), but at least 1 ms: long beside a thread's
// usual wake-up after a long sleep, short beside the kernel leaving it behind
// a busy CPU's thread. At most 100 ms, so that a sleeper the kernel does not
// run keeps nobody out for long.
constexpr int64_t kMinReservationNs = 1'000'000;
constexpr int64_t kMaxReservationNs = 100'000'000;

// What a sleeper's word says.
constexpr uint32_t kAsleep = 0;
constexpr uint32_t kCompete = 1;   // woken: the lock was let go, try for it again
constexpr uint32_t kHandedOver = 2;  // the lock is yours
constexpr uint32_t kAwaiting = 3;  // awake, polling for a hand-over
constexpr uint32_t kReservedForYou = 4;  // woken: the lock is reserved for you, take it

// Sleeps while *word still holds `seen`, for `timeout` at most (none: no
// limit); returns at once when it no longer does, on a wake-up and on a
// signal.
void FutexWait(std::atomic<uint32_t>* word, uint32_t seen, const timespec* timeout = nullptr) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, seen, timeout,
            nullptr, 0);
}

void FutexWaitFor(std::atomic<uint32_t>* word, uint32_t seen, int64_t ns) {
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                           static_cast<long>(ns % 1'000'000'000)};
    FutexWait(word, seen, &timeout);
}

// Sleeps until the sleeper's word is no longer kAsleep; returns it.
uint32_t SleepUntilWoken(std::atomic<uint32_t>& word) {
    uint32_t now;
    while ((now = word.load(std::memory_order_acquire)) == kAsleep) FutexWait(&word, kAsleep);
    return now;
}

// Wakes the one thread sleeping on *word. The sleeper may already have seen
// its word change and returned, so this can reach a later sleeper that reuses
// the address on its stack; every wait here rechecks its word, so such a
// wake-up only costs that sleeper one more look.
void FutexWakeOne(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

// With one thread in the process nobody else can take the lock or wait for it
// meanwhile, so a free lock is taken and let go without locked instructions
// (as the C library's own mutexes do); a thread created later sees the word
// as it was left.
bool OnlyThread() {
    return __libc_single_threaded != 0;
}

// The waiting bound is real time, whatever clock the engine runs on, and
// finer than the bound: the coarse clock's few milliseconds would make a
// 1 ms bound several. It is read only when a caller has to sleep and when an
// unlock finds sleepers.
int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The calling thread's number: given once, never to another thread of the
// process, not even after this one has ended (a std::thread::id is handed on
// to the next thread the C library starts). 0 is nobody. A child of fork
// goes on counting where its parent was. Every lock reads it: in the static
// TLS block it is one load (the C library keeps room there for the few bytes
// of libraries that are loaded later, such as this one through the bridge).
std::atomic<uint64_t> LastThreadNumber{0};
[[gnu::tls_model("initial-exec")]] thread_local uint64_t ThisThreadNumber = 0;

uint64_t ThisThread() {
    uint64_t mine = ThisThreadNumber;
    if (mine == 0) {
        mine = LastThreadNumber.fetch_add(1, std::memory_order_relaxed) + 1;
        ThisThreadNumber = mine;
    }
    return mine;
}

// Every FairLock of the process, for the fork handlers, registered once.
std::mutex LocksMutex;
FairLock* FirstLock = nullptr;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

struct FairLock::Sleeper {
    std::atomic<uint32_t> word{kAsleep};  // the futex word
    uint64_t thread = 0;                  // its thread's number
    int64_t sinceNs = 0;                  // when its thread first had to sleep
    Sleeper* next = nullptr;
};

FairLock::FairLock() {
    NoteCreate(this);
    static const int forkHandlers =
        pthread_atfork(&FairLock::BeforeFork, &FairLock::AfterForkInParent,
                       &FairLock::AfterForkInChild);
    (void)forkHandlers;  // only fails without memory; the locks then work as before, fork aside
    const std::lock_guard<std::mutex> locks(LocksMutex);
    nextLock_ = FirstLock;
    if (FirstLock != nullptr) FirstLock->prevLock_ = this;
    FirstLock = this;
}

FairLock::~FairLock() {
    {
        const std::lock_guard<std::mutex> locks(LocksMutex);
        (prevLock_ != nullptr ? prevLock_->nextLock_ : FirstLock) = nextLock_;
        if (nextLock_ != nullptr) nextLock_->prevLock_ = prevLock_;
    }
    NoteDestroy(this);
}

void FairLock::lock() {
    const uint64_t self = ThisThread();
    // Only this thread ever stores its own number here, so reading it back
    // means that this thread holds the lock.
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    NotePreLock(this);
    uint32_t s = state_.load(std::memory_order_relaxed);
    if ((s & kLocked) == 0 && OnlyThread()) {
        state_.store(s | kLocked, std::memory_order_relaxed);
    } else if ((s & kLocked) != 0 ||
               !state_.compare_exchange_strong(s, s | kLocked, std::memory_order_acquire,
                                               std::memory_order_relaxed)) {
        // Also a lock that a thread which is gone held: it stays held (the
        // child of a fork).
        LockContended(self);
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    NotePostLock(this);
}

// Spins briefly, then sleeps in the queue until an unlock wakes this thread to
// compete again or reserves the lock for it; once woken past the bound, waits
// for the lock to be handed over.
void FairLock::LockContended(uint64_t self) {
    bool woken = false;  // woken from the queue: the kWoken bit is this thread's to clear
    int64_t sinceNs = 0;  // when this thread first went to sleep
    for (;;) {
        for (int spin = 0; spin < kSpins; ++spin) {
            uint32_t s = state_.load(std::memory_order_relaxed);
            if ((s & kLocked) == 0) {
                const uint32_t taken = (s | kLocked) & ~(woken ? kWoken : 0u);
                if (state_.compare_exchange_weak(s, taken, std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
                    return;
                }
                continue;
            }
            if ((s & kReserved) != 0 && TakeLapsedReservation()) {
                if (woken) state_.fetch_and(~kWoken, std::memory_order_relaxed);
                return;
            }
            CpuRelax();
        }
        if (woken && NowNs() - sinceNs > kServeInTurnAfterNs && AwaitHandOver()) return;
        if (WatchReservation()) continue;

        Sleeper me;
        me.thread = self;
        {
            const std::lock_guard<std::mutex> queue(queueMutex_);
            uint32_t s = state_.load(std::memory_order_relaxed);
            bool queued = false;
            while ((s & kLocked) != 0) {
                const uint32_t marked = (s | kQueued) & ~(woken ? kWoken : 0u);
                if (state_.compare_exchange_weak(s, marked, std::memory_order_relaxed,
                                                 std::memory_order_relaxed)) {
                    queued = true;
                    break;
                }
            }
            if (!queued) continue;  // let go meanwhile: try for it again
            if (sinceNs == 0) sinceNs = NowNs();
            me.sinceNs = sinceNs;
            if (woken) {
                // It was the oldest sleeper when it was woken: back to the front.
                me.next = head_;
                head_ = &me;
                if (tail_ == nullptr) tail_ = &me;
            } else {
                (tail_ != nullptr ? tail_->next : head_) = &me;
                tail_ = &me;
            }
            queued_.fetch_add(1, std::memory_order_relaxed);
            woken = false;
        }
        if (SleepUntilWoken(me.word) == kReservedForYou && TakeReservation(self)) return;
        woken = true;
    }
}

// The lock is held for the thread `reservedFor_` names; whoever clears that
// name takes it: the woken sleeper itself, or after the lapse any caller.
bool FairLock::TakeReservation(uint64_t expected) {
    if (!reservedFor_.compare_exchange_strong(expected, 0, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
        return false;
    }
    // The reserved sleeper was on its way: it has come, unless another took
    // its place.
    const uint32_t cleared = kReserved | kWatched | (expected == ThisThread() ? kWoken : 0u);
    // Acquire: the hold that ended before the lock was kept is seen whole.
    const uint32_t s = state_.fetch_and(~cleared, std::memory_order_acquire);
    if ((s & kWatched) != 0) {
        reservationEnded_.fetch_add(1, std::memory_order_release);
        FutexWakeOne(&reservationEnded_);
    }
    return true;
}

bool FairLock::TakeLapsedReservation() {
    std::atomic_thread_fence(std::memory_order_acquire);  // the deadline set with the bit
    if (NowNs() <= reservedUntilNs_.load(std::memory_order_relaxed)) return false;
    const uint64_t reserved = reservedFor_.load(std::memory_order_relaxed);
    return reserved != 0 && TakeReservation(reserved);
}

// While the lock is reserved for a woken sleeper, one caller that would go to
// sleep watches instead: it sleeps until the reservation is taken or lapses,
// so that a lock reserved for a thread the kernel is slow to run does not sit
// idle with every caller asleep behind it. True when it watched: the caller
// tries again.
bool FairLock::WatchReservation() {
    uint32_t s = state_.load(std::memory_order_relaxed);
    const uint32_t ended = reservationEnded_.load(std::memory_order_acquire);
    do {
        if ((s & (kReserved | kWatched)) != kReserved) return false;
    } while (!state_.compare_exchange_weak(s, s | kWatched, std::memory_order_acquire,
                                           std::memory_order_relaxed));
    const int64_t leftNs = reservedUntilNs_.load(std::memory_order_relaxed) - NowNs();
    if (leftNs > 0) FutexWaitFor(&reservationEnded_, ended, leftNs + 1000);
    return true;
}

// Takes the one place of a sleeper that waits for a hand-over, and waits
// there for the next unlock: polling, then asleep. False, without waiting,
// when another sleeper has the place or the lock was let go meanwhile.
bool FairLock::AwaitHandOver() {
    Sleeper me;
    me.word.store(kAwaiting, std::memory_order_relaxed);
    Sleeper* none = nullptr;
    if (!awaitingHandOver_.compare_exchange_strong(none, &me, std::memory_order_relaxed,
                                                   std::memory_order_relaxed)) {
        return false;
    }
    // Once the bit is set the holder's unlock sees it and hands over; it can
    // be set only while the lock is held, or nobody would unlock.
    uint32_t s = state_.load(std::memory_order_relaxed);
    do {
        if ((s & kLocked) == 0) {
            awaitingHandOver_.store(nullptr, std::memory_order_relaxed);
            return false;
        }
    } while (!state_.compare_exchange_weak(s, (s | kHandOverWanted) & ~kWoken,
                                           std::memory_order_release, std::memory_order_relaxed));
    for (int spin = 0; spin < kHandOverSpins; ++spin) {
        if (me.word.load(std::memory_order_acquire) == kHandedOver) return true;
        CpuRelax();
    }
    uint32_t awaiting = kAwaiting;
    if (me.word.compare_exchange_strong(awaiting, kAsleep, std::memory_order_acquire,
                                        std::memory_order_acquire)) {
        SleepUntilWoken(me.word);
    }
    return true;
}

void FairLock::unlock() {
    if (--depth_ != 0) return;
    NotePreUnlock(this);
    owner_.store(0, std::memory_order_relaxed);
    if (OnlyThread()) {
        state_.store(state_.load(std::memory_order_relaxed) & ~kLocked, std::memory_order_relaxed);
    } else {
        uint32_t s = kLocked;
        if (!state_.compare_exchange_strong(s, 0, std::memory_order_release,
                                            std::memory_order_relaxed)) {
            UnlockContended(s);
        }
    }
    NotePostUnlock(this);
}

// Hands the lock to the sleeper that waits for it awake, if there is one.
// Else wakes the head sleeper, unless one woken a moment ago is still on its
// way, and keeps the lock for it if it has waited past the bound; else lets go.
void FairLock::UnlockContended(uint32_t s) {
    int64_t now = 0;
    for (;;) {
        if ((s & kHandOverWanted) != 0) {
            // Acquire: the waiting sleeper set its place before the bit.
            if (state_.compare_exchange_weak(s, s & ~kHandOverWanted, std::memory_order_acq_rel,
                                             std::memory_order_relaxed)) {
                HandOver();
                return;
            }
            continue;
        }
        if ((s & kQueued) != 0) {
            if ((s & kWoken) == 0) break;
            if (now == 0) now = NowNs();
            if (now - wokenAtNs_.load(std::memory_order_relaxed) > kWakeGraceNs) break;
        }
        if (state_.compare_exchange_weak(s, s & ~kLocked, std::memory_order_release,
                                         std::memory_order_relaxed)) {
            return;
        }
    }
    Sleeper* next = nullptr;
    bool handOver = false;  // a sleeper came to wait for the lock meanwhile
    {
        // Only the holder takes sleepers off the queue, so it is not empty.
        const std::lock_guard<std::mutex> queue(queueMutex_);
        next = PopHead();
        s = state_.load(std::memory_order_relaxed);
        uint32_t after = 0;
        if (now == 0) now = NowNs();
        NoteHold(now, next->sinceNs);
        const bool reserve = now - next->sinceNs > kServeInTurnAfterNs;
        if (reserve) {
            reservedUntilNs_.store(
                now + std::clamp(longestHoldNs_, kMinReservationNs, kMaxReservationNs),
                std::memory_order_relaxed);
            reservedFor_.store(next->thread, std::memory_order_relaxed);
        }
        do {
            after = (head_ != nullptr ? s : s & ~kQueued) | kWoken;
            handOver = (s & kHandOverWanted) != 0;
            if (handOver) {
                after &= ~kHandOverWanted;
            } else if (reserve) {
                after |= kReserved;
            } else {
                after &= ~kLocked;
            }
        } while (!state_.compare_exchange_weak(s, after, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
        if (handOver && reserve) reservedFor_.store(0, std::memory_order_relaxed);
        wokenAtNs_.store(now, std::memory_order_relaxed);
        next->word.store(reserve && !handOver ? kReservedForYou : kCompete,
                         std::memory_order_release);
    }
    FutexWakeOne(&next->word);
    if (handOver) HandOver();
}

// While sleepers wait, each unlock wakes one (a moment after another at the
// earliest), so the hold that just ended began about at the last wake-up or
// when the head went to sleep, whichever came later. Keeps the longest of the
// holds that ended in the last kMaxReservationNs.
void FairLock::NoteHold(int64_t nowNs, int64_t headSinceNs) {
    const int64_t hold = nowNs - std::max(wokenAtNs_.load(std::memory_order_relaxed), headSinceNs);
    if (hold >= longestHoldNs_ || nowNs - longestHoldAtNs_ > kMaxReservationNs) {
        longestHoldNs_ = hold;
        longestHoldAtNs_ = nowNs;
    }
}

// With the locked bit kept: the lock passes to the sleeper that waits for it.
// Its Sleeper lives on its stack and may be gone once the word says so; a
// wake-up that then reaches another sleeper only costs it one more look.
void FairLock::HandOver() {
    Sleeper* to = awaitingHandOver_.load(std::memory_order_relaxed);
    awaitingHandOver_.store(nullptr, std::memory_order_relaxed);
    if (to->word.exchange(kHandedOver, std::memory_order_release) == kAsleep) {
        FutexWakeOne(&to->word);
    }
}

FairLock::Sleeper* FairLock::PopHead() {
    Sleeper* first = head_;
    head_ = first->next;
    if (head_ == nullptr) tail_ = nullptr;
    queued_.fetch_sub(1, std::memory_order_relaxed);
    return first;
}

bool FairLock::HeldByThisThread() const {
    return owner_.load(std::memory_order_relaxed) == ThisThread();
}

uint32_t FairLock::Waiters() const {
    return queued_.load(std::memory_order_relaxed);
}

void FairLock::BeforeFork() {
    LocksMutex.lock();
    for (FairLock* l = FirstLock; l != nullptr; l = l->nextLock_) l->queueMutex_.lock();
}

void FairLock::AfterForkInParent() {
    for (FairLock* l = FirstLock; l != nullptr; l = l->nextLock_) l->queueMutex_.unlock();
    LocksMutex.unlock();
}

// The sleepers' threads, and a woken sleeper on its way, are gone: the queue
// is emptied, and a lock kept for a woken sleeper is free. Otherwise the
// locked bit stays as it was: a lock the forking thread holds it goes on
// holding; one that another thread held, or was being handed to, stays held.
void FairLock::AfterForkInChild() {
    for (FairLock* l = FirstLock; l != nullptr; l = l->nextLock_) {
        l->head_ = l->tail_ = nullptr;
        l->queued_.store(0, std::memory_order_relaxed);
        l->awaitingHandOver_.store(nullptr, std::memory_order_relaxed);
        l->reservedFor_.store(0, std::memory_order_relaxed);
        const uint32_t s = l->state_.load(std::memory_order_relaxed);
        l->state_.store((s & kReserved) != 0 ? 0 : s & kLocked, std::memory_order_relaxed);
        l->queueMutex_.unlock();
    }
    LocksMutex.unlock();
    StopNotesInForkChild();
}

}  // namespace tavrin::platform
