#pragma once

#include <functional>

#include "database/file/SystemCalls.h"

namespace folianto {

// The real system calls, except that another program takes its turn at chosen moments: before
// each look at a file's status (stat) and before each new temporary file, so that a test
// decides exactly what changes between two looks.
class TurnTakingCalls : public SystemCalls {
public:
    enum Moment { Look, NewFile };

    explicit TurnTakingCalls(std::function<void(Moment)> turn);

    int stat(const std::string& path, struct stat& status) override;
    int createTemporary(std::string& pathTemplate) override;

private:
    std::function<void(Moment)> turn;
};

}  // namespace folianto
