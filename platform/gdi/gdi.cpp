/*
 * Keeps the windowing state in process-wide globals (registered classes, window records indexed by
 * handle, a slot table of pens, brushes and fonts, and the message queues) and passes native work
 * to one back end, made at its first use. Each public call looks its window up, updates the record
 * here, then calls the back end through BackendHolder, which guards the call against SIGPIPE while
 * the back end is connected. The back end reports display events through the single Sink, which
 * turns them into queue entries or invalid flags. PeekMessage drains these in a fixed priority and
 * makes paint messages from the flags. Switching back ends first resets all state.
 */
#include "platform/gdi/gdi.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/backend.h"

namespace tavrin::platform::gdi {
namespace {

using detail::Backend;
using detail::DrawState;
using detail::FontDesc;
using detail::PenDesc;

struct ClassRec {
    std::string Name;
    WindowProc Proc;
    Rgb Background;
};

// One record per handle ever issued; a destroyed window keeps its record with Alive false, so
// handles stay stable indexes.
struct WindowRec {
    bool Alive = false;
    size_t Class = 0;
    // Set by invalidation or exposure and cleared only by BeginPaint, so PeekMessage keeps making
    // a paint message until the window is painted.
    bool Invalid = false;
    bool Erase = false;
    // Set while the Destroy message runs, so a procedure that calls DestroyWindow on its own
    // window does not recurse.
    bool Destroying = false;
    DrawState State{};
};

enum class ObjectKind : uint8_t { Free, Pen, Brush, Font };
struct ObjectRec {
    ObjectKind Kind = ObjectKind::Free;
    PenDesc Pen{};
    Rgb Brush{};
    FontDesc Font{};
};

std::vector<ClassRec> Classes;
std::vector<WindowRec> Windows;  // handle = index + 1, never reused
std::vector<ObjectRec> Objects;  // handle = index + 1; freed slots are reused
std::deque<Message> Posted;
std::deque<Message> Inputs;
// Input handed out one message per idle spell: FeedNext is the next index, and FeedSawEmpty
// records that the queue was found empty once since the last fed message.
std::vector<Message> Feed;
size_t FeedNext = 0;
bool FeedSawEmpty = false;
bool QuitPending = false;
int32_t QuitCode = 0;
std::vector<std::string> Log;

// Handles are 1-based, so 0 and anything past the end give null; a dead window's record is still
// returned.
WindowRec* Find(WindowHandle window) {
    if (window == 0 || window > Windows.size()) return nullptr;
    return &Windows[window - 1];
}

WindowRec* FindAlive(WindowHandle window) {
    WindowRec* w = Find(window);
    return w && w->Alive ? w : nullptr;
}

class Sink final : public detail::EventSink {
  public:
    // Input for a window that is unknown or dead is dropped here, whether it comes from the back
    // end or from QueueInput.
    void Input(const Message& message) override {
        if (FindAlive(message.Window)) Inputs.push_back(message);
    }
    void Exposed(WindowHandle window) override {
        if (WindowRec* w = FindAlive(window)) w->Invalid = true;
    }
    void CloseRequested(WindowHandle window) override {
        if (FindAlive(window)) Posted.push_back({window, MessageKind::Close});
    }
    // Every window dies at once and pending messages are discarded; the fed input is kept, but
    // PeekMessage skips it because its windows are dead.
    void DisplayLost() override {
        for (WindowRec& w : Windows) w.Alive = false;
        Inputs.clear();
        Posted.clear();
    }
};

Sink TheSink;
bool Recording = false;

// Writing to a connection whose other end has gone (a display server killed)
// raises SIGPIPE, which would end the process. Every call into a back end
// that is connected runs with the signal held back on this thread, and one
// raised meanwhile is taken away: the failed write itself tells the back end
// the connection is lost. The guard costs system calls, so a back end without
// a connection (the recording one, a display that is gone) goes without.
class PipeSignalHeld {
  public:
    // wasPending_ records a SIGPIPE that was pending before the call, so the destructor removes
    // only one raised during the call.
    explicit PipeSignalHeld(bool active) : active_(active) {
        if (!active_) return;
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
        wasPending_ = Pending();
    }
    ~PipeSignalHeld() {
        if (!active_) return;
        // A zero timeout makes sigtimedwait take the pending signal without waiting; the mask is
        // restored afterwards, so the taken signal is never delivered.
        if (!wasPending_ && Pending()) {
            const timespec none{};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    static bool Pending() {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, SIGPIPE) == 1;
    }
    bool active_;
    bool wasPending_ = false;
    sigset_t pipe_{}, saved_{};
};

// One call into the back end: `Back()->Poll()` holds SIGPIPE back, while the
// back end is connected, until the end of the statement.
class BackendCall {
  public:
    // The guard is set up before the call is made and, as a temporary, lasts until the end of the
    // full expression that holds it.
    explicit BackendCall(Backend* backend)
        : held_(backend != nullptr && backend->Connected()), backend_(backend) {}
    Backend* operator->() const { return backend_; }
    explicit operator bool() const { return backend_ != nullptr; }

  private:
    PipeSignalHeld held_;
    Backend* backend_;
};

// The chosen back end, made at its first use. It is reached only through
// Call and CallIfMade, and destroyed only by Drop (its destructor closes a
// connection), so no call into it runs without the guard.
class BackendHolder {
  public:
    ~BackendHolder() { Drop(); }
    // Making the back end may open a display connection, and this happens before any guard exists;
    // the kind made follows Recording at the time of the first call.
    BackendCall Call() {
        if (!backend_)
            backend_ = Recording ? detail::MakeRecordingBackend(Log, TheSink)
                                 : detail::MakeX11Backend(TheSink);
        return BackendCall(backend_.get());
    }
    // Null when none has been made yet.
    BackendCall CallIfMade() { return BackendCall(backend_.get()); }
    void Drop() {
        // The guard covers the back end's destructor, which may write to a connection that is
        // already gone.
        const PipeSignalHeld held(backend_ && backend_->Connected());
        backend_.reset();
    }

  private:
    std::unique_ptr<Backend> backend_;
};

BackendHolder Active;

BackendCall Back() {
    return Active.Call();
}

// ResetGdi runs first so the old back end's Reset happens before it is destroyed; the new kind is
// made only by the next call that needs a back end.
void SwitchBackend(bool recording) {
    ResetGdi();
    Active.Drop();
    Recording = recording;
}

// Drops queued input of windows that are gone, as their messages go with them.
template <typename Queue>
bool PopLive(Queue& queue, Message* out) {
    while (!queue.empty()) {
        Message m = queue.front();
        queue.pop_front();
        if (FindAlive(m.Window)) {
            *out = m;
            return true;
        }
    }
    return false;
}

// Takes the lowest free slot: with objects 1, 2 and 3, deleting 2 makes the next MakePen return 2
// again.
ObjectHandle MakeObject(const ObjectRec& rec) {
    for (size_t i = 0; i < Objects.size(); ++i) {
        if (Objects[i].Kind == ObjectKind::Free) {
            Objects[i] = rec;
            return static_cast<ObjectHandle>(i + 1);
        }
    }
    Objects.push_back(rec);
    return static_cast<ObjectHandle>(Objects.size());
}

}  // namespace

bool RegisterWindowClass(const char* name, WindowProc proc, Rgb background) {
    if (!name || !proc) return false;
    for (const ClassRec& c : Classes)
        if (c.Name == name) return false;
    Classes.push_back({name, proc, background});
    return true;
}

WindowHandle CreateWindow(const char* className, const char* title, int32_t x, int32_t y,
                          int32_t width, int32_t height) {
    if (!className) return 0;
    // Classes.size() stands for not found; class names are unique, so at most one entry matches.
    size_t cls = Classes.size();
    for (size_t i = 0; i < Classes.size(); ++i)
        if (Classes[i].Name == className) cls = i;
    if (cls == Classes.size()) return 0;
    // The handle is chosen before the record exists; when the native window fails nothing is
    // appended, and the next attempt reuses the same number.
    auto handle = static_cast<WindowHandle>(Windows.size() + 1);
    if (!Back()->CreateNativeWindow(handle, className, title ? title : "", x, y, width, height,
                                    Classes[cls].Background))
        return 0;
    WindowRec rec;
    rec.Alive = true;
    rec.Class = cls;
    Windows.push_back(rec);
    return handle;
}

bool WindowAlive(WindowHandle window) {
    return FindAlive(window) != nullptr;
}

void ShowWindow(WindowHandle window, ShowMode mode) {
    if (!FindAlive(window)) return;
    // A shown window needs its first paint, as on any desktop.
    if (mode != ShowMode::Hidden) InvalidateWindow(window, true);
    Back()->Show(window, mode);
}

void MinimiseWindow(WindowHandle window) {
    if (FindAlive(window)) Back()->Minimise(window);
}

void DestroyWindow(WindowHandle window) {
    WindowRec* w = FindAlive(window);
    if (!w || w->Destroying) return;
    w->Destroying = true;
    // The procedure is called with the window still alive, as the Destroy message promises.
    WindowProc proc = Classes[w->Class].Proc;
    proc({window, MessageKind::Destroy});
    // The procedure may create windows, which can reallocate Windows and leave the earlier pointer
    // dangling, so the record is looked up again.
    w = Find(window);  // the procedure may have created windows
    w->Alive = false;
    w->Destroying = false;
    Back()->DestroyNativeWindow(window);
}

void InvalidateWindow(WindowHandle window, bool erase) {
    WindowRec* w = FindAlive(window);
    if (!w) return;
    w->Invalid = true;
    if (erase) w->Erase = true;
}

bool PeekMessage(Message* out) {
    if (!out) return false;
    // Poll first, so events the display has reported since the last call are queued before the
    // priority order below is applied.
    Back()->Poll();
    if (PopLive(Posted, out)) return true;
    if (QuitPending) {
        QuitPending = false;
        *out = {0, MessageKind::Quit, QuitCode};
        return true;
    }
    if (PopLive(Inputs, out)) return true;
    // Paint messages come from the Invalid flags, not from a queue, lowest handle first;
    // PeekMessage does not clear the flag.
    for (size_t i = 0; i < Windows.size(); ++i) {
        if (Windows[i].Alive && Windows[i].Invalid) {
            *out = {static_cast<WindowHandle>(i + 1), MessageKind::Paint};
            return true;
        }
    }
    // Fed input comes one message per idle spell.
    while (FeedNext < Feed.size()) {
        if (!FeedSawEmpty) {
            FeedSawEmpty = true;
            return false;
        }
        FeedSawEmpty = false;
        const Message m = Feed[FeedNext++];
        if (FindAlive(m.Window)) {
            *out = m;
            return true;
        }
    }
    return false;
}

int64_t DispatchMessage(const Message& message) {
    // Quit and None carry no window, so no procedure is called and 0 is returned.
    if (message.Kind == MessageKind::Quit || message.Kind == MessageKind::None) return 0;
    WindowRec* w = FindAlive(message.Window);
    if (!w) return 0;
    WindowProc proc = Classes[w->Class].Proc;
    return proc(message);
}

int64_t DefaultWindowProc(const Message& message) {
    switch (message.Kind) {
        case MessageKind::Paint:
            // A paint message taken while the window was invalid may arrive after the window has
            // been painted; then nothing is drawn.
            if (WindowRec* w = FindAlive(message.Window); w && w->Invalid) {
                BeginPaint(message.Window);
                EndPaint(message.Window);
            }
            return 0;
        case MessageKind::Close:
            DestroyWindow(message.Window);
            return 0;
        default:
            return 0;
    }
}

void PostQuit(int32_t code) {
    QuitPending = true;
    QuitCode = code;
}

void WaitForMessage(int32_t maxMs) {
    // Anything PeekMessage would hand out without the display makes this return at once instead of
    // waiting on the back end.
    if (!Posted.empty() || QuitPending || !Inputs.empty()) return;
    for (const WindowRec& w : Windows)
        if (w.Alive && w.Invalid) return;  // its paint message is waiting
    Back()->Wait(maxMs);
}

ObjectHandle MakePen(PenStyle style, int32_t width, Rgb colour) {
    ObjectRec rec;
    rec.Kind = ObjectKind::Pen;
    rec.Pen = {style, width, colour};
    return MakeObject(rec);
}

ObjectHandle MakeBrush(Rgb colour) {
    ObjectRec rec;
    rec.Kind = ObjectKind::Brush;
    rec.Brush = colour;
    return MakeObject(rec);
}

ObjectHandle MakeFont(int32_t height, int32_t width, const char* face) {
    ObjectRec rec;
    rec.Kind = ObjectKind::Font;
    rec.Font = {height, width, face ? face : ""};
    return MakeObject(rec);
}

void DeleteObject(ObjectHandle object) {
    if (object == 0 || object > Objects.size()) return;
    ObjectRec& rec = Objects[object - 1];
    // CallIfMade avoids making a back end (and opening a display) only to tell it about a font it
    // never saw.
    if (rec.Kind == ObjectKind::Font)
        if (BackendCall back = Active.CallIfMade()) back->FontDeleted(object);
    // The slot becomes Free, so SelectObject ignores the handle until MakeObject reuses it.
    rec = ObjectRec{};
}

void BeginPaint(WindowHandle window) {
    WindowRec* w = FindAlive(window);
    if (!w) return;
    // The flags are taken before any back end call, so an exposure reported during the paint sets
    // Invalid again.
    w->Invalid = false;
    bool erase = w->Erase;
    w->Erase = false;
    // Resets to the defaults gdi.h lists for BeginPaint, so nothing selected in an earlier paint
    // carries over.
    w->State = DrawState{};
    Back()->BeginPaint(window);
    // The erase comes after the back end has begun painting, using the class background.
    if (erase) Back()->Erase(window, Classes[w->Class].Background);
}

void EndPaint(WindowHandle window) {
    if (FindAlive(window)) Back()->EndPaint(window);
}

void SelectObject(WindowHandle window, ObjectHandle object) {
    WindowRec* w = FindAlive(window);
    if (!w || object == 0 || object > Objects.size()) return;
    const ObjectRec& rec = Objects[object - 1];
    switch (rec.Kind) {
        case ObjectKind::Pen:
            w->State.Pen = rec.Pen;
            Back()->SelectPen(window, rec.Pen);
            break;
        case ObjectKind::Brush:
            w->State.Brush = rec.Brush;
            Back()->SelectBrush(window, rec.Brush);
            break;
        case ObjectKind::Font:
            // The handle is kept beside the description so the state names which font object is
            // selected; 0 means the default font.
            w->State.Font = object;
            w->State.FontInfo = rec.Font;
            Back()->SelectFont(window, rec.Font);
            break;
        // A deleted object's slot is Free, which makes selecting it do nothing.
        case ObjectKind::Free:
            break;
    }
}

void SetTransparentBackground(WindowHandle window) {
    if (WindowRec* w = FindAlive(window)) {
        w->State.Transparent = true;
        Back()->SetTransparent(window);
    }
}

void SetTextColour(WindowHandle window, Rgb colour) {
    if (WindowRec* w = FindAlive(window)) {
        w->State.Text = colour;
        Back()->SetTextColour(window, colour);
    }
}

void Rectangle(WindowHandle window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (WindowRec* w = FindAlive(window))
        Back()->Rectangle(window, w->State, left, top, right, bottom);
}

void Polygon(WindowHandle window, const Point* points, int count) {
    // A polygon needs at least two points; a null or shorter list draws nothing and reaches no
    // back end.
    if (!points || count < 2) return;
    if (WindowRec* w = FindAlive(window)) Back()->Polygon(window, w->State, points, count);
}

void MoveTo(WindowHandle window, int32_t x, int32_t y) {
    if (WindowRec* w = FindAlive(window)) {
        w->State.CurX = x;
        w->State.CurY = y;
        Back()->MoveTo(window, x, y);
    }
}

void LineTo(WindowHandle window, int32_t x, int32_t y) {
    if (WindowRec* w = FindAlive(window)) {
        // The back end draws from the old current position in the state, so the position is
        // updated only after the call.
        Back()->LineTo(window, w->State, x, y);
        w->State.CurX = x;
        w->State.CurY = y;
    }
}

void Arc(WindowHandle window, int32_t left, int32_t top, int32_t right, int32_t bottom,
         int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
    if (WindowRec* w = FindAlive(window))
        Back()->Arc(window, w->State, false, left, top, right, bottom, startX, startY, endX, endY);
}

void Pie(WindowHandle window, int32_t left, int32_t top, int32_t right, int32_t bottom,
         int32_t startX, int32_t startY, int32_t endX, int32_t endY) {
    if (WindowRec* w = FindAlive(window))
        Back()->Arc(window, w->State, true, left, top, right, bottom, startX, startY, endX, endY);
}

void TextOut(WindowHandle window, int32_t x, int32_t y, const char* text, int32_t length) {
    // Empty or null text is dropped before the back end is made or called.
    if (!text || length <= 0) return;
    if (WindowRec* w = FindAlive(window)) Back()->Text(window, w->State, x, y, text, length);
}

void ResetGdi() {
    // The back end drops its native windows before the records are cleared; Log is emptied last,
    // so the log starts empty afterwards.
    if (BackendCall back = Active.CallIfMade()) back->Reset();
    Classes.clear();
    Windows.clear();
    Objects.clear();
    Posted.clear();
    Inputs.clear();
    Feed.clear();
    FeedNext = 0;
    FeedSawEmpty = false;
    QuitPending = false;
    QuitCode = 0;
    Log.clear();
}

void UseX11Backend() {
    SwitchBackend(false);
}

void UseRecordingBackend() {
    SwitchBackend(true);
}

bool RecordingBackendActive() {
    return Recording;
}

const std::vector<std::string>& RecordedCalls() {
    return Log;
}

void ClearRecordedCalls() {
    Log.clear();
}

void QueueInput(const Message& message) {
    // Goes through the same sink as display input, so input for a dead window is dropped at once.
    TheSink.Input(message);
}

void QueueInputs(const std::vector<Message>& messages) {
    for (const Message& m : messages) TheSink.Input(m);
}

void QueueInputDuringPaints(const std::vector<std::vector<Message>>& batches) {
    // Back is used rather than CallIfMade, so calling this first makes the back end; only the
    // recording kind does anything with the batches.
    Back()->InputDuringPaints(batches);
}

void FeedInputWhenIdle(const std::vector<Message>& messages) {
    // Replaces any earlier feed and restarts it, so the first fed message still waits for one
    // empty spell.
    Feed = messages;
    FeedNext = 0;
    FeedSawEmpty = false;
}

void RequestClose(WindowHandle window) {
    TheSink.CloseRequested(window);
}

unsigned long NativeWindowId(WindowHandle window) {
    // A dead or unknown window gives 0 without making or calling the back end.
    return FindAlive(window) ? Back()->NativeId(window) : 0;
}

void SyncDisplay() {
    Back()->Sync();
}

}  // namespace tavrin::platform::gdi
