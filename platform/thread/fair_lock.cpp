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
void NoteCreate(void* lock) {
    if (NoteToTsan) __tsan_mutex_create(lock, 0);
}
void NoteDestroy(void* lock) {
    if (NoteToTsan) __tsan_mutex_destroy(lock, 0);
}
void NotePreLock(void* lock) {
    if (NoteToTsan) __tsan_mutex_pre_lock(lock, 0);
}
void NotePostLock(void* lock) {
    if (NoteToTsan) __tsan_mutex_post_lock(lock, 0, 0);
}
void NotePreUnlock(void* lock) {
    if (NoteToTsan) __tsan_mutex_pre_unlock(lock, 0);
}
void NotePostUnlock(void* lock) {
    if (NoteToTsan) __tsan_mutex_post_unlock(lock, 0);
}
void StopNotesInForkChild() {
    NoteToTsan = false;
}
#else
void NoteCreate(void*) {}
void NoteDestroy(void*) {}
void NotePreLock(void*) {}
void NotePostLock(void*) {}
void NotePreUnlock(void*) {}
void NotePostUnlock(void*) {}
void StopNotesInForkChild() {}
#endif

// The bits of the lock word; the kept lock's stamp is above them.
constexpr uint64_t kLocked = 1;    // someone holds the lock, or it is kept for a sleeper
constexpr uint64_t kQueued = 2;    // the queue of sleepers is not empty
constexpr uint64_t kWoken = 4;     // a woken sleeper has not yet taken the lock or slept again
constexpr uint64_t kKept = 8;      // with kLocked: kept for a woken sleeper that has yet to come
constexpr uint64_t kWatched = 16;  // a caller sleeps until a kept lock lapses or is let go
constexpr int kStampShift = 8;
constexpr uint64_t kFlags = (uint64_t{1} << kStampShift) - 1;

// The polling before a caller goes to sleep, once a call: a few microseconds,
// enough to catch a critical section of a few hundred nanoseconds ending, far
// too short to matter beside a wait of the engine's.
constexpr int kSpins = 100;

// How long a woken sleeper may take to come and try before the next unlock
// wakes the sleeper after it too. A woken thread usually runs within some
// microseconds, but the kernel may leave it queued behind a busy CPU's thread
// for milliseconds; the others must not wait for it that long.
constexpr int64_t kWakeGraceNs = 30'000;

// How long the lock is kept for a woken sleeper: as long as the hold that
// ended took (a caller that takes over may hold it that long too, and keep
// the sleeper out for it), but at least 1 ms, long beside a thread's usual
// wake-up, short beside the kernel leaving it behind a busy CPU's thread; at
// most 100 ms, so that a sleeper the kernel does not run keeps nobody out for
// long.
constexpr int64_t kMinKeptNs = 1'000'000;
constexpr int64_t kMaxKeptNs = 100'000'000;

// What a sleeper's word says.
constexpr uint32_t kAsleep = 0;
constexpr uint32_t kTryAgain = 1;    // woken: the lock was let go, try for it again
constexpr uint32_t kKeptForYou = 2;  // woken: the lock is kept for you (Sleeper::stamp)

// The kernel's futex calls work on 32-bit words.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// Sleeps while *word still holds `seen`, for `timeoutNs` at most (negative:
// no limit); returns at once when it no longer does, on a wake-up and on a
// signal.
void FutexWait(std::atomic<uint32_t>* word, uint32_t seen, int64_t timeoutNs = -1) {
    timespec timeout{static_cast<time_t>(timeoutNs / 1'000'000'000),
                     static_cast<long>(timeoutNs % 1'000'000'000)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, seen,
            timeoutNs < 0 ? nullptr : &timeout, nullptr, 0);
}

// Wakes the one thread sleeping on *word. The sleeper may already have seen
// its word change and returned, so this can reach a later sleeper that reuses
// the address on its stack; every wait here rechecks its word, so such a
// wake-up only costs that sleeper one more look.
void FutexWakeOne(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
}

// With one thread in the process nobody else can take the lock or wait for it
// meanwhile, so a free lock is taken and let go without locked instructions
// (as the C library's own mutexes do); a thread created later sees the word
// as it was left.
bool OnlyThread() {
    return __libc_single_threaded != 0;
}

// The waiting bound is real time, whatever clock the engine runs on, and
// finer than the bound: the coarse clock's few milliseconds would make a
// 1 ms bound several. It is read only on the contended paths.
int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A kept lock's stamp is when it lapses, in microseconds of the clock above.
int64_t LapseNs(uint64_t word) {
    return static_cast<int64_t>(word >> kStampShift) * 1000;
}
bool Lapsed(uint64_t word) {
    return NowNs() > LapseNs(word);
}

// The calling thread's number: given once, never to another thread of the
// process, not even after this one has ended (a std::thread::id is handed on
// to the next thread the C library starts). 0 is nobody. A child of fork
// goes on counting where its parent was.
std::atomic<uint64_t> LastThreadNumber{0};
thread_local uint64_t ThisThreadNumber = 0;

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

void PauseForTest(FairLock::Pause where) {
    if (FairLock::TestPause != nullptr) FairLock::TestPause(where);
}

}  // namespace

void (*FairLock::TestPause)(Pause) = nullptr;

struct FairLock::Sleeper {
    std::atomic<uint32_t> word{kAsleep};  // the futex word
    int64_t sinceNs = 0;                  // when its thread first had to sleep
    int64_t queuedAtNs = 0;               // when it went to sleep this time
    uint64_t stamp = 0;                   // kKeptForYou: the kept lock's stamp
    Sleeper* next = nullptr;
};

FairLock::FairLock() {
    NoteCreate(this);
    static const int forkHandlers = pthread_atfork(
        &FairLock::BeforeFork, &FairLock::AfterForkInParent, &FairLock::AfterForkInChild);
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
    uint64_t w = word_.load(std::memory_order_relaxed);
    if ((w & kLocked) == 0 && OnlyThread()) {
        word_.store(w | kLocked, std::memory_order_relaxed);
        lockedAtNs_ = 0;
    } else if ((w & kLocked) == 0 &&
               word_.compare_exchange_strong(w, w | kLocked, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        lockedAtNs_ = 0;
    } else {
        // Also a lock that a thread which is gone held: it stays held (the
        // child of a fork).
        LockContended();
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    NotePostLock(this);
}

// Polls briefly, then sleeps in the queue until an unlock wakes this thread to
// try again or keeps the lock for it.
void FairLock::LockContended() {
    int spinsLeft = kSpins;
    bool woken = false;   // woken from the queue: the kWoken bit is this thread's to clear
    int64_t sinceNs = 0;  // when this thread first went to sleep
    for (;;) {
        uint64_t w = word_.load(std::memory_order_relaxed);
        for (;;) {
            if ((w & kLocked) == 0) {
                const uint64_t taken = (w | kLocked) & ~(woken ? kWoken : 0);
                if (word_.compare_exchange_weak(w, taken, std::memory_order_acquire,
                                                std::memory_order_relaxed)) {
                    // Timed after a sleep only: a caller that has not slept
                    // took it right after an unlock (see HoldStartNs).
                    lockedAtNs_ = woken ? NowNs() : 0;
                    return;
                }
                continue;
            }
            if ((w & kKept) != 0 && Lapsed(w)) {
                PauseForTest(Pause::LapseSeen);
                if (TakeKeptLock(w >> kStampShift, woken)) return;
                w = word_.load(std::memory_order_relaxed);
                continue;
            }
            if (spinsLeft == 0) break;
            --spinsLeft;
            CpuRelax();
            w = word_.load(std::memory_order_relaxed);
        }
        if (WatchKeptLock(w)) continue;

        Sleeper me;
        {
            const std::lock_guard<std::mutex> queue(queueMutex_);
            w = word_.load(std::memory_order_relaxed);
            bool queued = false;
            while ((w & kLocked) != 0 && ((w & kKept) == 0 || !Lapsed(w))) {
                const uint64_t marked = (w | kQueued) & ~(woken ? kWoken : 0);
                if (word_.compare_exchange_weak(w, marked, std::memory_order_relaxed,
                                                std::memory_order_relaxed)) {
                    queued = true;
                    break;
                }
            }
            if (!queued) continue;  // let go or lapsed meanwhile: try for it again
            me.queuedAtNs = NowNs();
            if (sinceNs == 0) sinceNs = me.queuedAtNs;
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
        uint32_t said;
        while ((said = me.word.load(std::memory_order_acquire)) == kAsleep) {
            FutexWait(&me.word, kAsleep);
        }
        woken = true;
        if (said == kKeptForYou) {
            PauseForTest(Pause::KeptLockWoken);
            if (TakeKeptLock(me.stamp, true)) return;
        }
    }
}

// Takes the kept lock whose stamp is `stamp` if it is still kept, in one
// compare-and-swap of the whole word: one kept since is another stamp. The
// sleeper it was kept for takes it so, and after its lapse any caller.
bool FairLock::TakeKeptLock(uint64_t stamp, bool woken) {
    uint64_t w = word_.load(std::memory_order_relaxed);
    uint64_t taken = 0;
    do {
        if ((w & kKept) == 0 || (w >> kStampShift) != stamp) return false;
        taken = w & kFlags & ~(kKept | (woken ? kWoken : 0));
        // Acquire: the hold that ended before the lock was kept is seen whole.
    } while (!word_.compare_exchange_weak(w, taken, std::memory_order_acquire,
                                          std::memory_order_relaxed));
    lockedAtNs_ = NowNs();
    return true;
}

// While the lock is kept for a woken sleeper, one caller that would go to
// sleep watches instead: it sleeps until the kept lock lapses, or until an
// unlock lets the lock go, so that a lock kept for a thread the kernel is slow
// to run does not sit idle with every caller asleep behind it. The lock kept
// again for the next sleeper it watches on: that one lapses no earlier. True
// when it watched: the caller tries again, and no longer owns the bit.
bool FairLock::WatchKeptLock(uint64_t seen) {
    const uint32_t ended = keptLockEnded_.load(std::memory_order_relaxed);
    uint64_t w = seen;
    do {
        if ((w & (kKept | kWatched)) != kKept) return false;
    } while (!word_.compare_exchange_weak(w, w | kWatched, std::memory_order_relaxed,
                                          std::memory_order_relaxed));
    const int64_t leftNs = LapseNs(w) - NowNs();
    if (leftNs > 0) FutexWait(&keptLockEnded_, ended, leftNs + 1000);
    // Not woken by an unlock (which clears the bit): the bit is still this
    // caller's, since nobody else sets it while it is set.
    if (keptLockEnded_.load(std::memory_order_relaxed) == ended) {
        word_.fetch_and(~kWatched, std::memory_order_relaxed);
    }
    return true;
}

// An unlock that lets the lock go wakes the watcher, which may take it now.
void FairLock::WakeWatcher() {
    keptLockEnded_.fetch_add(1, std::memory_order_relaxed);
    FutexWakeOne(&keptLockEnded_);
}

void FairLock::unlock() {
    if (--depth_ != 0) return;
    NotePreUnlock(this);
    owner_.store(0, std::memory_order_relaxed);
    if (OnlyThread()) {
        word_.store(word_.load(std::memory_order_relaxed) & ~kLocked, std::memory_order_relaxed);
    } else {
        uint64_t w = kLocked;
        if (!word_.compare_exchange_strong(w, 0, std::memory_order_release,
                                           std::memory_order_relaxed)) {
            UnlockContended(w);
        }
    }
    NotePostUnlock(this);
}

// Wakes the head sleeper, unless one woken a moment ago is still on its way,
// and keeps the lock for it if it has waited past the bound; else lets go.
void FairLock::UnlockContended(uint64_t w) {
    // The clock is read only with sleepers queued: then the next holder is
    // timed from this unlock (HoldStartNs), and a sleeper may be woken.
    int64_t now = 0;
    const int64_t releasedBeforeNs = releasedAtNs_.load(std::memory_order_relaxed);
    for (;;) {
        if ((w & kQueued) != 0) {
            if (now == 0) {
                now = NowNs();
                releasedAtNs_.store(now, std::memory_order_relaxed);
            }
            if ((w & kWoken) == 0) break;
            if (now - wokenAtNs_.load(std::memory_order_relaxed) > kWakeGraceNs) break;
        }
        if (word_.compare_exchange_weak(w, w & ~(kLocked | kWatched), std::memory_order_release,
                                        std::memory_order_relaxed)) {
            if ((w & kWatched) != 0) WakeWatcher();
            return;
        }
    }
    Sleeper* next = nullptr;
    bool wakeWatcher = false;
    {
        // Only the holder takes sleepers off the queue, so it is not empty.
        const std::lock_guard<std::mutex> queue(queueMutex_);
        next = PopHead();
        const bool keep = now - next->sinceNs > kServeInTurnAfter.count();
        const uint64_t stamp =
            keep ? KeptLockStamp(now, HoldStartNs(releasedBeforeNs, next->queuedAtNs)) : 0;
        w = word_.load(std::memory_order_relaxed);
        uint64_t after = 0;
        do {
            after = (head_ != nullptr ? w : w & ~kQueued) | kWoken;
            after = keep ? (after & kFlags) | kKept | (stamp << kStampShift)
                         : after & ~(kLocked | kWatched);
        } while (!word_.compare_exchange_weak(w, after, std::memory_order_release,
                                              std::memory_order_relaxed));
        wakeWatcher = !keep && (w & kWatched) != 0;
        wokenAtNs_.store(now, std::memory_order_relaxed);
        next->stamp = stamp;
        next->word.store(keep ? kKeptForYou : kTryAgain, std::memory_order_release);
    }
    FutexWakeOne(&next->word);
    if (wakeWatcher) WakeWatcher();
}

// The stamp of a lock kept now: it lapses after as long as the hold that ends
// took, and never before the kept lock before it, nor at the same microsecond.
// So the kept locks of the short holds handed on after a long one last as
// long as the long one's, and a caller that read an older kept lock can never
// take a newer one.
uint64_t FairLock::KeptLockStamp(int64_t nowNs, int64_t holdStartNs) {
    const int64_t lapseNs = nowNs + std::clamp(nowNs - holdStartNs, kMinKeptNs, kMaxKeptNs);
    lastStamp_ = std::max(static_cast<uint64_t>(lapseNs / 1000 + 1), lastStamp_ + 1);
    return lastStamp_;
}

// When the hold that ends began: timed when it was taken after a sleep or on
// a kept lock. Else about at the unlock before it, which was timed if the
// taker saw sleepers then; if it saw none, the head went to sleep during the
// hold, which so began no later than that.
int64_t FairLock::HoldStartNs(int64_t releasedBeforeNs, int64_t headQueuedAtNs) const {
    return lockedAtNs_ != 0 ? lockedAtNs_ : std::max(releasedBeforeNs, headQueuedAtNs);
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
// holding; one that another thread held stays held.
void FairLock::AfterForkInChild() {
    for (FairLock* l = FirstLock; l != nullptr; l = l->nextLock_) {
        l->head_ = l->tail_ = nullptr;
        l->queued_.store(0, std::memory_order_relaxed);
        const uint64_t w = l->word_.load(std::memory_order_relaxed);
        l->word_.store((w & kKept) != 0 ? 0 : w & kLocked, std::memory_order_relaxed);
        l->queueMutex_.unlock();
    }
    LocksMutex.unlock();
    StopNotesInForkChild();
}

}  // namespace tavrin::platform
