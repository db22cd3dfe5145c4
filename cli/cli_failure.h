// How a run of gridlet-cli fails: its exit codes, and the failure that
// carries one of them with the one line that says why, up to run_cli.
#pragma once

#include <string>
#include <utility>

namespace gridlet::cli {

inline constexpr int exit_ok = 0;
inline constexpr int exit_does_not_fit = 1;
inline constexpr int exit_bad_usage = 2;
inline constexpr int exit_check_failed = 3;

// A failure on its way out of run_cli: the exit code and the one line that says why.
struct Failure {
    int code;
    std::string message;
    bool usage_hint = false;
};

inline Failure usage_error(std::string message) { return {exit_bad_usage, std::move(message), true}; }

}  // namespace gridlet::cli
