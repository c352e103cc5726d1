/*
 * One ProgramState for the whole program, created on first call.
 */
#include "viewer/core/ProgramState.h"

namespace tractview::core {

ProgramState& programState() {
    static ProgramState state;
    return state;
}

}  // namespace tractview::core
