// The engine's debug callback, a plain function, and the editor frame it
// reports to. The reference is guarded: a report after the frame is gone
// is dropped.
#pragma once

class TfrScriptEditor;

// The owner sets the frame when it creates it.
void SetScriptDebugTarget(TfrScriptEditor* frame);
TfrScriptEditor* ScriptDebugTarget();

// Called on the GUI thread from inside the engine's window procedure.
void ScriptDebugFn(const char16_t* file, int line, int state);
