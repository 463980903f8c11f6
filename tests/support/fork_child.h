// A check run in a child of fork, for tests of what a child inherits: only
// the thread that forked lives on in it.
#pragma once

#include <functional>

namespace tavrin::test {

// The calling thread forks; the child runs `check` and ends. The result: 0
// when the check returned true, 1 when false, -1 when the child had not ended
// after 5 s (it hung, and is killed), -2 when fork failed.
int ResultInForkChild(const std::function<bool()>& check);

}  // namespace tavrin::test
