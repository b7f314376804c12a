#pragma once

#include <functional>
#include <string>

#include "support/form_rig.h"

namespace brondel {

using RigStep = std::function<void(FakeRig&)>;
// Sees each run: the rig after the action, the clean run's rig, and the
// name of the call made to fail ("" for the clean run itself).
using RigCheck =
    std::function<void(FakeRig& rig, FakeRig& clean, const std::string& failed)>;

// Runs `setup` then `action` once with nothing failing, to count the
// fallible calls the action makes, then once more for each of them with
// that call failing. Every run must not throw and must pass `check`.
// Returns the number of calls failed in turn.
int FailEachCallInTurn(const char* what, const RigStep& setup, const RigStep& action,
                       const RigCheck& check);

}  // namespace brondel
