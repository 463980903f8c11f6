#include "platform/thread/fair_lock.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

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

// About a few microseconds of polling before a caller goes to sleep: enough to
// catch a critical section of a few hundred nanoseconds ending, far too short
// to matter beside a wait of the engine's.
constexpr int kSpins = 100;

// What a sleeper's word says when it is woken.
constexpr uint32_t kAsleep = 0;
constexpr uint32_t kCompete = 1;   // the lock was let go: try for it again
constexpr uint32_t kHandedOver = 2;  // the lock is yours

// Sleeps while *word still holds `seen`; returns at once when it no longer
// does, on a wake-up and on a signal.
void FutexWait(std::atomic<uint32_t>* word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, seen, nullptr,
            nullptr, 0);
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
    std::atomic<uint32_t> word{kAsleep};  // futex word: kAsleep until woken
    int64_t sinceNs = 0;                  // when its thread first had to sleep
    Sleeper* next = nullptr;
};

FairLock::FairLock(std::chrono::nanoseconds serveInTurnAfter)
    : boundNs_(serveInTurnAfter.count()) {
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
        LockContended();
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    NotePostLock(this);
}

// Spins briefly, then sleeps in the queue until an unlock wakes this thread to
// compete again or hands it the lock.
void FairLock::LockContended() {
    bool woken = false;  // woken from the queue: the kWoken bit is this thread's to clear
    int64_t sinceNs = 0;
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
            CpuRelax();
        }

        Sleeper me;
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
            headSinceNs_.store(head_->sinceNs, std::memory_order_relaxed);
            queued_.fetch_add(1, std::memory_order_relaxed);
            woken = false;
        }
        uint32_t word;
        while ((word = me.word.load(std::memory_order_acquire)) == kAsleep) {
            FutexWait(&me.word, kAsleep);
        }
        if (word == kHandedOver) return;
        woken = true;
    }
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

// Hands the lock to the head sleeper once it has waited past the bound; else
// lets go, waking the head unless a woken sleeper is already on its way.
void FairLock::UnlockContended(uint32_t s) {
    const int64_t now = NowNs();
    for (;;) {
        const bool queued = (s & kQueued) != 0;
        const bool handOver = queued && HeadWaitedPastBound(now);
        if (handOver || (queued && (s & kWoken) == 0)) break;
        if (state_.compare_exchange_weak(s, s & ~kLocked, std::memory_order_release,
                                         std::memory_order_relaxed)) {
            return;
        }
    }
    Sleeper* next = nullptr;
    {
        // Only the holder takes sleepers off the queue, so it is not empty.
        const std::lock_guard<std::mutex> queue(queueMutex_);
        const bool handOver = HeadWaitedPastBound(now);
        next = PopHead();
        s = state_.load(std::memory_order_relaxed);
        uint32_t after = 0;
        do {
            after = head_ != nullptr ? s : s & ~kQueued;
            if (!handOver) after = (after & ~kLocked) | kWoken;
        } while (!state_.compare_exchange_weak(s, after, std::memory_order_release,
                                               std::memory_order_relaxed));
        next->word.store(handOver ? kHandedOver : kCompete, std::memory_order_release);
    }
    FutexWakeOne(&next->word);
}

bool FairLock::HeadWaitedPastBound(int64_t nowNs) const {
    const int64_t since = headSinceNs_.load(std::memory_order_relaxed);
    return since != 0 && nowNs - since > boundNs_;
}

FairLock::Sleeper* FairLock::PopHead() {
    Sleeper* first = head_;
    head_ = first->next;
    if (head_ == nullptr) tail_ = nullptr;
    headSinceNs_.store(head_ != nullptr ? head_->sinceNs : 0, std::memory_order_relaxed);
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
// is emptied. The locked bit stays as it was: a lock the forking thread holds
// it goes on holding; one that another thread held, or was being handed to,
// stays held.
void FairLock::AfterForkInChild() {
    for (FairLock* l = FirstLock; l != nullptr; l = l->nextLock_) {
        l->head_ = l->tail_ = nullptr;
        l->queued_.store(0, std::memory_order_relaxed);
        l->headSinceNs_.store(0, std::memory_order_relaxed);
        l->state_.store(l->state_.load(std::memory_order_relaxed) & kLocked,
                        std::memory_order_relaxed);
        l->queueMutex_.unlock();
    }
    LocksMutex.unlock();
    StopNotesInForkChild();
}

}  // namespace tavrin::platform
