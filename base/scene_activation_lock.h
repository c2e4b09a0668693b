#pragma once
// The one lock under which scenes change their activation state: the project's step that
// deactivates every scene and activates one, and the canvas thread's completion of a scene
// change. Each happens whole before or after the other, so that exactly one scene ends active
// however fast activations follow each other. Where the canvas lock is held too, it is taken
// first; while this one is held only a canvas's own lock may be taken.
#include "base/auto_lock.h"

inline CriticalSection& SceneActivationLock() {
    static CriticalSection lock;
    return lock;
}
