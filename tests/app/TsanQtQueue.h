// The hand-over of Qt's posted-event queue made visible to ThreadSanitizer
// (TsanQtQueue.cpp, in a sanitizer build only).
#pragma once

// Called before each delivery of an event.
void TsanQueueTaken();
