// PLAY_SOUND: plays a sound file beside the script, waiting for its end
// (WAIT, the default) or not (NOWAIT); STOP ends our sound.
#pragma once

#include "interpreter/Cmd.h"

namespace calvex {

class TPlaySoundCmd final : public TCmd {
public:
    // A null file name is the STOP form.
    TPlaySoundCmd(TInterpreter* interpreter, ExpressionPtr fileName, bool wait);

protected:
    bool ExecuteOne(int quiet) override;

private:
    ExpressionPtr fileName_;
    bool wait_;
};

}  // namespace calvex
