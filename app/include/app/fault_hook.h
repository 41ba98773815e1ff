#pragma once

// The test builds' fault at a chosen key: with LOCUS_TEST_FAULT_AT_KEY set
// to one character (the page sets it from ?fault-at=), typing that
// character raises a fault that nothing handles, so that the fatal error
// report can be seen as a pupil would see it. Only builds with
// LOCUS_TEST_HOOKS have it; elsewhere there is nothing to wrap with, and
// what is handed out contains none of it.

#include <memory>

#include "runtime/backend.h"

namespace app {

// A backend that forwards to the inner one and faults at the key, or null
// when the variable is not set to one character (or in a build without the
// hook). The inner backend must outlive it.
#ifdef LOCUS_TEST_HOOKS
std::unique_ptr<runtime::Backend> fault_hook(runtime::Backend& inner);
#else
inline std::unique_ptr<runtime::Backend> fault_hook(runtime::Backend&) { return nullptr; }
#endif

}  // namespace app
