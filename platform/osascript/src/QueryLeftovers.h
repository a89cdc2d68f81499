#pragma once

#include <string>

namespace platform::detail {

// What a query's program leaves running (a daemon it forked, even one in a session of its own)
// ends with the query. This process becomes the subreaper of its descendants, so such orphans
// come to it instead of to init, and each query's program runs with a mark of that query in its
// environment, which its descendants inherit: orphans are then told apart from any other child
// of the process (which are left alone) by the mark in /proc/PID/environ.
//
// Once per process; the first call also ends every marked orphan at exit and quick_exit.
void becomeSubreaperOfQueries();

// The variable to put in a new query's environment ("NAME=VALUE"), unique to that query.
std::string newQueryMark();

// Ends (SIGKILL, then reaps) every orphan that carries `mark`, with its descendants; with an
// empty mark, those of every query.
void endLeftoversOf(const std::string& mark);

}  // namespace platform::detail
