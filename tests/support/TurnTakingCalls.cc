/*
 * Runs the callback and then forwards to the inherited call, so that whatever the callback has
 * changed by its return is there for that call to meet.
 */
#include "tests/support/TurnTakingCalls.h"

namespace folianto {

TurnTakingCalls::TurnTakingCalls(std::function<void(Moment)> turn) : turn(std::move(turn)) {}

int TurnTakingCalls::stat(const std::string& path, struct stat& status) {
    turn(Look);
    return SystemCalls::stat(path, status);
}

int TurnTakingCalls::createTemporary(std::string& pathTemplate) {
    turn(NewFile);
    return SystemCalls::createTemporary(pathTemplate);
}

}  // namespace folianto
