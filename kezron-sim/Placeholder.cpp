// Temporary entry points until the stand-in is written.
#include "library/KezApiExports.h"
uint32_t KezGlobalInit() { return 0; }
uint32_t KezGlobalCleanup(uint32_t) { return 0; }
uint32_t KezSessionInit(uint32_t* s, uint32_t) { *s = 1; return 0; }
uint32_t KezSessionCleanup(uint32_t, uint32_t) { return 0; }
uint32_t KezAbortTask(uint32_t) { return 0; }
uint32_t KezExec(uint32_t, const char16_t*, const char16_t** a) { *a = u"<?xml version=\"1.0\"?><x_result><result ERRORCODE=\"0\" TEXT=\"OK\"/></x_result>"; return 0; }
uint32_t KezExecCleanup(uint32_t) { return 0; }
