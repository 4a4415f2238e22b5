/*
 * Holds the frame that engine debug reports go to in a static QPointer, which turns null once the
 * frame is destroyed, so ScriptDebugFn drops reports then; a null file arrives as a null QString.
 */
#include "editor/ScriptDebugCallback.h"

#include <QPointer>
#include <QString>

#include "editor/ScriptEditorFrame.h"

namespace {

QPointer<TfrScriptEditor>& Target() {
    static QPointer<TfrScriptEditor> target;
    return target;
}

}  // namespace

void SetScriptDebugTarget(TfrScriptEditor* frame) { Target() = frame; }

TfrScriptEditor* ScriptDebugTarget() { return Target().data(); }

void ScriptDebugFn(const char16_t* file, int line, int state) {
    TfrScriptEditor* frame = Target().data();
    if (frame == nullptr) return;
    frame->DebugNotify(file == nullptr ? QString() : QString::fromUtf16(file), line, state);
}
