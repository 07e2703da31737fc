// The process-wide objects that live as long as the loaded module.
#pragma once
#include "library/KezLibrary.h"

#include <memory>

extern std::unique_ptr<KezLibrary> gLibrary;

// Starts the XML library and creates the process-wide objects; registers their deletion at exit.
void createModuleGlobals();
// Deletes the process-wide objects and terminates the XML library.
void destroyModuleGlobals();
