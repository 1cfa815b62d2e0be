#pragma once
// X errors on the framework's own display connection stay with us. A host that destroys a
// window's parent before closing the plug-in's window, or a window taken away under us, leaves the
// framework's requests for it failing; Xlib's default error handler (and many hosts' own) would
// then end the host's process. Errors on every other connection go on to the handler that was in
// place. Xlib has one handler for the whole process: ours stands in front while this library is
// loaded and steps back, if still in front, when the library is unloaded.

namespace border
{
/** Puts the handler in front, once; call on the message thread when a window of ours has been
    made (the framework's connection then exists). */
void keepOwnXErrors();
} // namespace border
