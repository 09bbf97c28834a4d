// DeathTest: runs a statement in a death test with the console's standard output sent to the captured
// error stream, so that the expected message can be matched.
#pragma once

#include <unistd.h>

#define RUNNER_EXPECT_EXIT(statement, status, regex)                              \
    EXPECT_EXIT(                                                                   \
        {                                                                          \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                    \
            statement;                                                             \
        },                                                                         \
        testing::ExitedWithCode(status), regex)
