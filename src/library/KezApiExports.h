// The seven entry points of the licence manager's client API, as the library exports them.
#pragma once
#include <cstdint>

extern "C" {
// CKezAPIImpl::load casts looked-up addresses to these types unchecked: a signature that differs
// from the library's still loads, and fails only when called.
typedef uint32_t (*KezGlobalInitFn)();
typedef uint32_t (*KezGlobalCleanupFn)(uint32_t arg);
// The session handle comes back through the pointer; KezLibrary passes a local copy and then
// stores it in sharedSession.
typedef uint32_t (*KezSessionInitFn)(uint32_t* session, uint32_t timeout);
typedef uint32_t (*KezSessionCleanupFn)(uint32_t session, uint32_t arg);
typedef uint32_t (*KezAbortTaskFn)(uint32_t session);
typedef uint32_t (*KezExecFn)(uint32_t session, const char16_t* document, const char16_t** answer);
typedef uint32_t (*KezExecCleanupFn)(uint32_t session);
}

#ifdef KEZ_API_EXPORTS
// C linkage keeps the names unmangled for the lookup by plain name; default visibility exports
// them even under -fvisibility=hidden.
#define KEZ_API extern "C" __attribute__((visibility("default")))
KEZ_API uint32_t KezGlobalInit();
KEZ_API uint32_t KezGlobalCleanup(uint32_t arg);
KEZ_API uint32_t KezSessionInit(uint32_t* session, uint32_t timeout);
KEZ_API uint32_t KezSessionCleanup(uint32_t session, uint32_t arg);
KEZ_API uint32_t KezAbortTask(uint32_t session);
KEZ_API uint32_t KezExec(uint32_t session, const char16_t* document, const char16_t** answer);
KEZ_API uint32_t KezExecCleanup(uint32_t session);
#endif
