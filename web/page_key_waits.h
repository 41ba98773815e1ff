#pragma once

// The test page's waits between keys: window.locusTest.waitAfterNextKey(S)
// puts a wait of S seconds of virtual time right after the next key typed,
// with the meaning a key script's {wait S} has, so that a test can type a
// key into the middle of an animation at a time it chooses. Only builds with
// LOCUS_TEST_HOOKS have it (the test page's test_hooks.js asks for the
// waits); elsewhere there is nothing to wrap with, and what is handed out
// contains none of it.

#include <memory>

#include "runtime/backend.h"

namespace web {

// A backend that forwards to the page's and holds the keys after a test's
// wait back until it is over, or null in a build without the hook. The
// inner backend must outlive it.
#ifdef LOCUS_TEST_HOOKS
std::unique_ptr<runtime::Backend> page_key_waits(runtime::Backend& inner);
#else
inline std::unique_ptr<runtime::Backend> page_key_waits(runtime::Backend&) { return nullptr; }
#endif

}  // namespace web
